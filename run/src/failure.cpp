/*
 * Turns what the reader reported about a PDF into the Failure record, and gives each kind a fixed
 * text code. A document's record is built from the reader's failure when there is one, with the
 * kind translated on the way, and the document's own facts are added last. FailureError carries
 * the finished record up the call stack.
 */
#include "run/failure.hpp"

#include "run/messages.hpp"

#include <algorithm>
#include <utility>

namespace dalmiro::run {

const char* failure_code(FailureKind kind) {
    switch (kind) {
        case FailureKind::empty_file: return "empty_file";
        case FailureKind::missing: return "missing";
        case FailureKind::not_pdf: return "not_pdf";
        case FailureKind::no_permission: return "no_permission";
        case FailureKind::password: return "password";
        case FailureKind::no_text_layer: return "no_text_layer";
        case FailureKind::not_form_image: return "not_form_image";
        case FailureKind::ocr_doubt: return "ocr_doubt";
        case FailureKind::download_error_page: return "download_error_page";
        case FailureKind::no_declaration: return "no_declaration";
        case FailureKind::unreadable: return "unreadable";
        case FailureKind::damaged: return "damaged";
        case FailureKind::lost_lines: return "lost_lines";
        case FailureKind::other_taxpayer: return "other_taxpayer";
        case FailureKind::other_emitter: return "other_emitter";
        case FailureKind::bad_period: return "bad_period";
        case FailureKind::bad_text: return "bad_text";
        case FailureKind::duplicate_period: return "duplicate_period";
        case FailureKind::workbook_write: return "workbook_write";
        case FailureKind::folder_unreadable: return "folder_unreadable";
        case FailureKind::folder_not_writable: return "folder_not_writable";
        case FailureKind::out_of_memory: return "out_of_memory";
        case FailureKind::unexpected: return "unexpected";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unexpected";
}

// Several reader kinds share one kind here: a folder or another non-regular entry becomes not_pdf.
// reading_failure() keeps the reader's own kind in `reading`, so the finer cause stays available.
FailureKind failure_kind(f29::ReadFailureKind kind) {
    using f29::ReadFailureKind;
    switch (kind) {
        case ReadFailureKind::empty_file: return FailureKind::empty_file;
        case ReadFailureKind::missing: return FailureKind::missing;
        case ReadFailureKind::folder:
        case ReadFailureKind::not_regular:
        case ReadFailureKind::not_pdf: return FailureKind::not_pdf;
        case ReadFailureKind::no_permission: return FailureKind::no_permission;
        case ReadFailureKind::password: return FailureKind::password;
        case ReadFailureKind::download_error_page: return FailureKind::download_error_page;
        case ReadFailureKind::no_text_layer: return FailureKind::no_text_layer;
        case ReadFailureKind::not_form_image: return FailureKind::not_form_image;
        case ReadFailureKind::no_declaration: return FailureKind::no_declaration;
        case ReadFailureKind::damaged: return FailureKind::damaged;
        case ReadFailureKind::lost_lines: return FailureKind::lost_lines;
        case ReadFailureKind::unreadable:
        case ReadFailureKind::first_page_unreadable:
        case ReadFailureKind::tables_unreadable:
        case ReadFailureKind::image_table_unreadable: break;
    }
    // The kinds that break out of the switch end here. Without a default label, a compiler can
    // warn of a reader kind left unhandled.
    return FailureKind::unreadable;
}

Failure reading_failure(const Source& source, const f29::ReadFailure& failure) {
    Failure f{
        .kind = failure_kind(failure.kind), .source = source, .reading = failure.kind, .detail = failure.mupdf_message};
    // Every lost line gives its code, repeats included, but each page is listed once: lines on
    // pages 2, 2 and 3 give three codes and the pages 2, 3. The two lists do not match by
    // position.
    for (const f29::LostLine& line : failure.lost_lines) {
        f.codes.push_back(line.codigo);
        if (std::find(f.code_pages.begin(), f.code_pages.end(), line.page) == f.code_pages.end())
            f.code_pages.push_back(line.page);
    }
    return f;
}

Failure document_failure(const std::string& file, const f29::Document& document) {
    Failure f{.kind = FailureKind::no_declaration, .source = Source{file, 0}};
    // Replaces the whole record, so pages and dossier must be set after it.
    if (document.failure) f = reading_failure(Source{file, 0}, *document.failure);
    f.pages = document.page_count;
    f.dossier = document.dossier;
    return f;
}

// The base class is initialised before the member, so describe() reads f before it is moved from.
FailureError::FailureError(Failure f) : std::runtime_error(describe(f)), failure(std::move(f)) {}

}  // namespace dalmiro::run
