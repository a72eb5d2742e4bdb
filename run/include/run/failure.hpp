#pragma once
// What stops a run at a file, or the writing of its workbook: a kind that
// travels with its details from where it happens to where it is shown, so
// that nothing learns a kind back from a message.

#include "f29/read_failure.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dalmiro::run {

// The kinds, for the run and the folder check alike. The codes
// (failure_code) are stable: check --json prints them.
enum class FailureKind {
    empty_file,  // zero bytes
    not_pdf,  // its bytes are not a PDF
    password,  // needs a password to be read
    no_text_layer,  // no text on its first page: a scan
    download_error_page,  // the tax office's page for a failed download
    no_declaration,  // text, but no folio, RUT and period
    unreadable,  // a damaged PDF, or tables that cannot be read
    other_taxpayer,  // a RUT other than that of the folder's declarations
    bad_period,  // a period that cannot name a sheet
    bad_text,  // a text that a workbook cannot hold
    duplicate_period,  // a period already declared by another file
    workbook_write,  // the workbook could not be written
};

const char* failure_code(FailureKind kind);

// The kind of a run's failure when the reading of a file failed.
FailureKind failure_kind(f29::ReadFailureKind kind);

struct Failure {
    // Empty for what is no file's nor the workbook's: a folder that cannot be
    // listed, memory that runs out.
    std::optional<FailureKind> kind;
    std::string file;  // the file at fault, by name; empty when none
    std::string other_file;  // the file it clashes with: the one that declared the period first
    std::string periodo;  // the period at fault
    std::vector<std::string> folios;  // of the file, then of other_file
    std::vector<std::string> ruts;  // of the file, then the folder's or other_file's
    std::string reason;  // the reading's or the workbook's own words, when they gave some
    std::string text;  // what is shown (Spanish)
};

// A file whose reading failed, shown as `text`.
Failure reading_failure(const std::string& file, const f29::ReadFailure& failure, std::string text);

// Carries a failure from where it happens to the run's top; what() is its text.
struct FailureError : std::runtime_error {
    explicit FailureError(Failure f) : std::runtime_error(f.text), failure(std::move(f)) {}
    Failure failure;
};

}  // namespace dalmiro::run
