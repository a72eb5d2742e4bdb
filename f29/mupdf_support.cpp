/*
 * Owns MuPDF's context, document and page handles in C++ objects and turns MuPDF's errors into
 * Error exceptions. A Context comes first, a Document opens on it and a Page loads from that
 * Document; the later two borrow the context's raw pointer, so they must be destroyed before it.
 * Failures are noted in a flag inside fz_catch and thrown only after it, because a C++ exception
 * leaving fz_try would skip the unwinding of MuPDF's own error stack.
 */
#include "f29/mupdf_support.hpp"

#include <filesystem>

namespace dalmiro::mupdf {
namespace {

void ignore_message(void*, const char*) {}

std::string caught(fz_context* ctx)
{
    const char* message = fz_caught_message(ctx);
    return (message && *message) ? message : "error desconocido de MuPDF";
}

// Plain reasons for the common cases MuPDF words cryptically ("cannot tell
// in file" for an empty file or a folder).
const char* refusal_before_opening(const std::string& path)
{
    // With an error code the file system calls do not throw; a status that cannot be determined
    // gives no refusal here, and the opening itself reports the problem.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return kMissing;
    if (status.type() == std::filesystem::file_type::directory) return kFolder;
    if (status.type() == std::filesystem::file_type::regular && std::filesystem::file_size(path, ec) == 0 && !ec)
        return kEmptyFile;
    return nullptr;
}

}  // namespace

Context::Context()
{
    ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx_) throw Error("no se pudo crear el contexto de MuPDF");
    // Silences MuPDF's printing to stderr; errors still arrive through fz_catch.
    fz_set_warning_callback(ctx_, ignore_message, nullptr);
    fz_set_error_callback(ctx_, ignore_message, nullptr);
    std::string error;
    int failed = 0;
    // Keeps the value set before a longjmp readable after it.
    fz_var(failed);
    fz_try(ctx_) { fz_register_document_handlers(ctx_); }
    fz_catch(ctx_) {
        failed = 1;
        error = caught(ctx_);
    }
    if (failed) {
        // A throwing constructor never gets its destructor run, so the handle is released here.
        fz_drop_context(ctx_);
        throw Error(error);
    }
}

Context::~Context() { fz_drop_context(ctx_); }

Document::Document(const Context& ctx, const std::string& path, Pages pages) : ctx_(ctx.get())
{
    fz_document* doc = nullptr;
    int count = 0;
    const char* refusal = refusal_before_opening(path);
    if (refusal) throw Error(refusal);
    std::string error;
    int failed = 0;
    fz_var(doc); fz_var(count); fz_var(refusal); fz_var(failed);
    fz_try(ctx_) {
        doc = fz_open_document(ctx_, path.c_str());
        // Never authenticate: a document that needs a password is refused
        // before anything is read (MuPDF would otherwise yield empty text).
        if (fz_needs_password(ctx_, doc))
            refusal = kNeedsPassword;
        else
            count = fz_count_pages(ctx_, doc);
    }
    fz_catch(ctx_) {
        failed = 1;
        error = std::string(kUnreadable) + " (" + caught(ctx_) + ")";
    }
    // A password refusal leaves count at 0; testing refusal first keeps that reason from being
    // replaced by kNoPages.
    if (!refusal && !failed && count < 1 && pages == Pages::required) refusal = kNoPages;
    if (failed || refusal) {
        fz_drop_document(ctx_, doc);
        throw Error(failed ? error : std::string(refusal));
    }
    doc_ = doc;
    page_count_ = count;
}

Document::~Document() { fz_drop_document(ctx_, doc_); }

// Pages count from 0: a document of 3 pages takes 0 to 2.
Page::Page(const Document& doc, int number) : ctx_(doc.ctx())
{
    fz_page* page = nullptr;
    std::string error;
    int failed = 0;
    fz_var(page); fz_var(failed);
    fz_try(ctx_) { page = fz_load_page(ctx_, doc.get(), number); }
    fz_catch(ctx_) {
        failed = 1;
        error = caught(ctx_);
    }
    if (failed) throw Error(error);
    page_ = page;
}

Page::~Page() { fz_drop_page(ctx_, page_); }

fz_rect Page::bounds() const
{
    fz_rect r = fz_empty_rect;
    std::string error;
    int failed = 0;
    fz_var(r); fz_var(failed);
    fz_try(ctx_) { r = fz_bound_page(ctx_, page_); }
    fz_catch(ctx_) {
        failed = 1;
        error = caught(ctx_);
    }
    if (failed) throw Error(error);
    return r;
}

}  // namespace dalmiro::mupdf
