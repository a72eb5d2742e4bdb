/*
 * Gives each kind of read failure a fixed text code and builds the exception text of PdfError from
 * that code and the failure's own words.
 */
#include "f29/read_failure.hpp"

#include <utility>

namespace dalmiro::f29 {

// The switch has no default, so a compiler can warn when a new kind lacks a case. The return after
// it covers values outside the enumeration.
const char* read_failure_code(ReadFailureKind kind) {
    switch (kind) {
        case ReadFailureKind::empty_file: return "empty_file";
        case ReadFailureKind::folder: return "folder";
        case ReadFailureKind::missing: return "missing";
        case ReadFailureKind::not_pdf: return "not_pdf";
        case ReadFailureKind::not_regular: return "not_regular";
        case ReadFailureKind::no_permission: return "no_permission";
        case ReadFailureKind::password: return "password";
        case ReadFailureKind::download_error_page: return "download_error_page";
        case ReadFailureKind::damaged: return "damaged";
        case ReadFailureKind::unreadable: return "unreadable";
        case ReadFailureKind::first_page_unreadable: return "first_page_unreadable";
        case ReadFailureKind::no_text_layer: return "no_text_layer";
        case ReadFailureKind::not_form_image: return "not_form_image";
        case ReadFailureKind::no_declaration: return "no_declaration";
        case ReadFailureKind::tables_unreadable: return "tables_unreadable";
        case ReadFailureKind::image_table_unreadable: return "image_table_unreadable";
        case ReadFailureKind::lost_lines: return "lost_lines";
    }
    return "unreadable";
}

namespace {

// A damaged file gives "PDF reading failed: damaged", followed by the failure's message in
// parentheses when there is one.
std::string developer_text(const ReadFailure& f) {
    std::string text = std::string("PDF reading failed: ") + read_failure_code(f.kind);
    if (!f.mupdf_message.empty()) text += " (" + f.mupdf_message + ")";
    return text;
}

}  // namespace

// The base class is initialised before the member, so the text is built from f before f is moved
// into failure. Callers can read the kind from that member instead of parsing what().
PdfError::PdfError(ReadFailure f) : std::runtime_error(developer_text(f)), failure(std::move(f)) {}

}  // namespace dalmiro::f29
