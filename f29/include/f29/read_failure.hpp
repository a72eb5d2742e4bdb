#pragma once
// Why a PDF could not be read, as a kind a caller can tell apart without
// reading a message, and the reason shown for it.

#include <stdexcept>
#include <string>

namespace dalmiro::f29 {

// What went wrong in a reading. The kinds follow what the reader finds, so
// that a caller can say what to do about each.
enum class ReadFailureKind {
    empty_file,  // zero bytes
    folder,  // a folder whose name ends in .pdf
    not_pdf,  // bytes that are not a PDF; a file gone since it was listed
    not_regular,  // a pipe or a device: not opened, so never waited on
    no_permission,  // the file cannot be opened for lack of permission
    password,  // needs a password to be opened
    download_error_page,  // the tax office's page for a failed download, as a PDF or as a page saved under .pdf
    unreadable,  // a PDF that does not open, has no pages or whose first page does not load
    first_page_unreadable,  // the first page loads, but its text cannot be read
    no_text_layer,  // no text on the first page: a scan
    no_declaration,  // text, but no folio, RUT and period on the first page
    tables_unreadable,  // the code tables cannot be read
    damaged,  // MuPDF had to repair the file to read it: cut short or damaged
    lost_lines,  // code lines of the page's text that no table gave
};

struct ReadFailure {
    ReadFailureKind kind;
    // Why, in plain Spanish, with the library's own words in parentheses
    // where it gave some: "el PDF está dañado o incompleto (xref ...)".
    std::string reason;
    // As shown: "Fallo en <file name>: <reason>" for the identity, whose
    // failure is the file's; the reason alone for the tables.
    std::string message;
};

// A failure of the PDF reading: its kind, and its message in what().
struct PdfError : std::runtime_error {
    explicit PdfError(const std::string& message, ReadFailureKind of_kind = ReadFailureKind::unreadable)
        : std::runtime_error(message), kind(of_kind) {}
    ReadFailureKind kind;
};

}  // namespace dalmiro::f29
