#include "run/failure.hpp"

namespace dalmiro::run {

const char* failure_code(FailureKind kind) {
    switch (kind) {
        case FailureKind::empty_file: return "empty_file";
        case FailureKind::not_pdf: return "not_pdf";
        case FailureKind::password: return "password";
        case FailureKind::no_text_layer: return "no_text_layer";
        case FailureKind::download_error_page: return "download_error_page";
        case FailureKind::no_declaration: return "no_declaration";
        case FailureKind::unreadable: return "unreadable";
        case FailureKind::other_taxpayer: return "other_taxpayer";
        case FailureKind::bad_period: return "bad_period";
        case FailureKind::bad_text: return "bad_text";
        case FailureKind::duplicate_period: return "duplicate_period";
        case FailureKind::workbook_write: return "workbook_write";
    }
    return "unknown";
}

FailureKind failure_kind(f29::ReadFailureKind kind) {
    switch (kind) {
        case f29::ReadFailureKind::empty_file: return FailureKind::empty_file;
        case f29::ReadFailureKind::folder:
        case f29::ReadFailureKind::no_permission:
        case f29::ReadFailureKind::not_pdf: return FailureKind::not_pdf;
        case f29::ReadFailureKind::password: return FailureKind::password;
        case f29::ReadFailureKind::download_error_page: return FailureKind::download_error_page;
        case f29::ReadFailureKind::no_text_layer: return FailureKind::no_text_layer;
        case f29::ReadFailureKind::no_declaration: return FailureKind::no_declaration;
        case f29::ReadFailureKind::damaged:
        case f29::ReadFailureKind::lost_lines:
        case f29::ReadFailureKind::unreadable:
        case f29::ReadFailureKind::first_page_unreadable:
        case f29::ReadFailureKind::tables_unreadable: break;
    }
    return FailureKind::unreadable;
}

Failure reading_failure(const std::string& file, const f29::ReadFailure& failure, std::string text) {
    return Failure{.kind = failure_kind(failure.kind), .file = file, .reason = failure.reason, .text = std::move(text)};
}

}  // namespace dalmiro::run
