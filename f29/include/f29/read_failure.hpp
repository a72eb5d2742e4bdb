#pragma once
// Why a PDF could not be read, as a kind a caller can tell apart without
// reading a message, with the fields a caller needs to word it.

#include <stdexcept>
#include <string>
#include <vector>

namespace dalmiro::f29 {

// What went wrong in a reading. The kinds follow what the reader finds, so
// that a caller can say what to do about each.
enum class ReadFailureKind {
    empty_file,  // zero bytes
    folder,  // a folder whose name ends in .pdf
    not_pdf,  // bytes that are not a PDF; a file gone since it was listed
    not_regular,  // a pipe or a device: never opened, so never waited on
    no_permission,  // the system refuses to let the file be read
    password,  // needs a password to be opened
    download_error_page,  // the tax office's page for a failed download, as a PDF or as a page saved under .pdf
    damaged,  // a PDF that MuPDF had to repair, or could not open although it starts as one: cut short or damaged
    unreadable,  // a PDF that does not open, has no pages or whose first page does not load
    first_page_unreadable,  // the first page loads, but its text cannot be read
    no_text_layer,  // no text on the first page: a scan
    no_declaration,  // text, but no folio, RUT and period on the first page
    tables_unreadable,  // the code tables cannot be read
    lost_lines,  // code lines the page's text shows that no table gave
};

// One code line of a page's text that no table gave.
struct LostLine {
    int page = 0;  // 1-based page of the document
    std::string codigo;
    std::string valor;  // the amount as printed
    bool operator==(const LostLine&) const = default;
};

struct ReadFailure {
    ReadFailureKind kind = ReadFailureKind::unreadable;
    // Why, in plain Spanish, with the library's own words in parentheses
    // where it gave some: "el PDF está dañado o incompleto (xref ...)".
    std::string reason;
    // As shown: "Fallo en <file name>: <reason>" for the identity, whose
    // failure is the file's; the reason alone for the tables.
    std::string message;
    // MuPDF's own words, when the failure came from it.
    std::string mupdf_message;
    // The 1-based page the failure belongs to; 0 when it is the whole file's.
    int page = 0;
    // For lost_lines: every line lost, in page order.
    std::vector<LostLine> lost_lines;
};

// A failure of the PDF reading: its kind, and its message in what().
struct PdfError : std::runtime_error {
    explicit PdfError(const std::string& message, ReadFailureKind of_kind = ReadFailureKind::unreadable)
        : std::runtime_error(message), kind(of_kind) {}
    ReadFailureKind kind;
};

}  // namespace dalmiro::f29
