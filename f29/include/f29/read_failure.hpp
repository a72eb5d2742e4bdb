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
    missing,  // no file there: gone since its folder was listed
    not_pdf,  // bytes that are not a PDF
    not_regular,  // a pipe or a device: never opened, so never waited on
    no_permission,  // the system refuses to let the file be read
    password,  // needs a password to be opened
    download_error_page,  // the tax office's page for a failed download, as a PDF or as a page saved under .pdf
    damaged,  // a PDF that MuPDF had to repair, or could not open although it starts as one: cut short or damaged
    unreadable,  // a PDF that does not open, has no pages or whose first page does not load
    first_page_unreadable,  // the first page loads, but its text cannot be read
    no_text_layer,  // no text on the first page: a scan, where no OCR reads it
    not_form_image,  // no text, and its image is no F29's (a photo, a blank page)
    no_declaration,  // text, but no folio, RUT and period on the first page
    tables_unreadable,  // the code tables cannot be read
    image_table_unreadable,  // a scanned page shows a code table whose heading cannot be read
    lost_lines,  // code lines the page's text shows that no table gave
};

// One code line of a page's text that no table gave.
struct LostLine {
    int page = 0;  // 1-based page of the document
    std::string codigo;
    std::string valor;  // the amount as printed
    bool operator==(const LostLine&) const = default;
};

// What a reading found wrong. The words shown for it are the caller's, made
// from these fields.
struct ReadFailure {
    ReadFailureKind kind = ReadFailureKind::unreadable;
    // MuPDF's own words, or the system's, when the failure came from them.
    std::string mupdf_message;
    // The 1-based page the failure belongs to; 0 when it is the whole file's.
    int page = 0;
    // For lost_lines: every line lost, in page order.
    std::vector<LostLine> lost_lines;
};

// A stable name of each kind ("damaged", "lost_lines", ...).
const char* read_failure_code(ReadFailureKind kind);

// Carries a reading's failure to a caller that asked for what failed to be
// read; what() is for developers: the kind's code and MuPDF's words.
struct PdfError : std::runtime_error {
    explicit PdfError(ReadFailure f);
    ReadFailure failure;
};

}  // namespace dalmiro::f29
