#pragma once
// What stops a run at a declaration, at a file or at the writing of its
// workbook: a kind that travels with its fields from where it happens to
// where it is shown. Its text is made in one place (run/messages.hpp), from
// those fields; nothing learns a kind back from a message.

#include "f29/declaration.hpp"
#include "f29/read_failure.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace dalmiro::run {

// The kinds, for the run and the folder check alike. The codes
// (failure_code) are stable: check --json prints them.
enum class FailureKind {
    empty_file,  // zero bytes
    missing,  // gone since the folder was listed
    not_pdf,  // its bytes are not a PDF (or it is a folder, a pipe, a device)
    no_permission,  // the system refuses to let it be read
    password,  // needs a password to be read
    no_text_layer,  // no text on its first page: a scan, where no OCR reads it
    not_form_image,  // no text, and its image is no F29's
    ocr_doubt,  // read from an image, with amounts OCR is not sure of
    download_error_page,  // the tax office's page for a failed download
    no_declaration,  // text, but no F29 in it
    unreadable,  // a PDF that cannot be read, or tables that cannot be read
    damaged,  // a PDF that had to be repaired to be read: cut short or damaged
    lost_lines,  // code lines of the form's text that no table gave
    other_taxpayer,  // a RUT other than the folder's
    other_emitter,  // a declaration of a Carpeta Tributaria of another RUT than the Carpeta's
    bad_period,  // a period that cannot name a sheet
    bad_text,  // a text that a workbook cannot hold
    duplicate_period,  // a period already declared by another declaration
    workbook_write,  // the workbook could not be written
    folder_unreadable,  // the folder itself cannot be listed
    folder_not_writable,  // no workbook can be written in the folder
    out_of_memory,  // the machine ran out of memory
    unexpected,  // anything else: a fault of the program
};

const char* failure_code(FailureKind kind);

// The kind of a run's failure when the reading of a file failed.
FailureKind failure_kind(f29::ReadFailureKind kind);

// Where a declaration stands: a file and, in a PDF of several declarations,
// its page (0 for the file as a whole).
struct Source {
    Source() = default;
    explicit Source(std::string file_name, int page_number = 0) : file(std::move(file_name)), page(page_number) {}

    std::string file;
    int page = 0;
    bool empty() const { return file.empty(); }
    bool operator==(const Source&) const = default;
};

// What the forms of two declarations of one period say of each other.
enum class Amendment {
    unknown,  // neither names the other under "Corrige a Folio(s)"
    source_corrects_other,
    other_corrects_source,
};

struct Failure {
    FailureKind kind = FailureKind::unexpected;
    Source source{};  // the declaration or file at fault; empty when none is
    Source other{};  // the declaration it clashes with
    std::string periodo;  // the period at fault
    std::vector<std::string> folios;  // of source, then of other
    std::vector<std::string> ruts;  // of source, then the folder's, the Carpeta's or other's
    std::optional<f29::ReadFailureKind> reading;  // the reading's own kind, when a reading failed
    std::vector<std::string> codes;  // lost_lines: the codes no table gave; ocr_doubt: the codes to verify
    std::vector<std::string> values;  // ocr_doubt: amounts read that no line holds
    bool identity_unsure = false;  // ocr_doubt: folio, RUT or period not read with certainty
    std::vector<int> code_pages;  // lost_lines: the pages they stand on, each once
    int pages = 0;  // no_declaration: the pages looked at
    bool dossier = false;  // no_declaration: the file is a Carpeta Tributaria
    bool tie = false;  // other_taxpayer: no RUT outnumbers the folder's
    Amendment amendment = Amendment::unknown;  // duplicate_period: what the forms say of the two
    std::string folder;  // folder_unreadable, folder_not_writable: the folder
    std::string detail;  // the library's or the system's own words, when they gave some
    std::error_code system_error;  // folder_unreadable: why the system would not list it
    bool operator==(const Failure&) const = default;
};

// A file or declaration whose reading failed.
Failure reading_failure(const Source& source, const f29::ReadFailure& failure);

// A document that stops a run as a whole: its reading failed, or it holds no
// declaration.
Failure document_failure(const std::string& file, const f29::Document& document);

// Carries a failure from where it happens to the run's top; what() is its
// text (describe()).
struct FailureError : std::runtime_error {
    explicit FailureError(Failure f);
    Failure failure;
};

}  // namespace dalmiro::run
