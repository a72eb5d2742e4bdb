#include "mupdf_support.hpp"

#include "file_kind.hpp"

#include <memory>
#include <optional>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

// MuPDF's PDF reader; its headers leave it undeclared (MuPDF's own
// document-all.c declares it the same way).
extern "C" fz_document_handler pdf_document_handler;

namespace dalmiro::f29 {
namespace {

void ignore_message(void*, const char*) {}

constexpr const char* kNoContext = "cannot create a MuPDF context";

// MuPDF could not open the file: what it is, by fz_caught's code and the
// file's own bytes. A file that starts as a PDF was damaged past repair
// (MuPDF tries to repair every PDF it cannot open), unless it names an
// encryption MuPDF does not know.
MupdfError opening_failure(const std::string& path, const MupdfError& e) {
    if (e.code == FZ_ERROR_MEMORY) return MupdfError(ReadFailureKind::unreadable, e.mupdf_message, e.code);
    const std::string start = file_start(path, 64 * 1024);
    if (!starts_as_pdf(start)) {
        const ReadFailureKind kind =
            is_error_page(start) ? ReadFailureKind::download_error_page : ReadFailureKind::not_pdf;
        return MupdfError(kind, e.mupdf_message, e.code);
    }
    if (names_encryption(path)) return MupdfError(ReadFailureKind::unreadable, e.mupdf_message, e.code);
    return MupdfError(ReadFailureKind::damaged, e.mupdf_message, e.code);
}

// The page tree failed: counting or loading pages.
MupdfError pages_failure(const MupdfError& e) {
    return MupdfError(ReadFailureKind::unreadable, e.mupdf_message, e.code);
}

}  // namespace

std::string caught_message(fz_context* ctx) {
    const char* message = fz_caught_message(ctx);
    return (message && *message) ? message : "unknown MuPDF error";
}

MupdfContext::MupdfContext() {
    ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx_) throw MupdfError(ReadFailureKind::unreadable, kNoContext);
    fz_set_warning_callback(ctx_, ignore_message, nullptr);
    fz_set_error_callback(ctx_, ignore_message, nullptr);
    try {
        // Only the PDF reader. fz_open_document picks a reader by the file
        // name's extension alone, so every "*.pdf" reaches this one anyway;
        // fz_register_document_handlers would link every other reader (HTML and
        // EPUB with HarfBuzz, XPS, SVG, images) and their libraries for nothing.
        mupdf_call(ctx_, [&] { fz_register_document_handler(ctx_, &pdf_document_handler); });
    } catch (const MupdfError&) {
        fz_drop_context(ctx_);
        throw;
    }
}

MupdfContext::~MupdfContext() { fz_drop_context(ctx_); }

#ifdef _WIN32
// MinGW frees a thread_local object's storage before its destructor runs at
// thread exit (emutls; GCC bug 80816), so a thread_local Context crashed every
// reading thread as it ended. A fiber-local slot holds the context instead:
// Windows calls its callback when the thread ends.
namespace {

void WINAPI drop_thread_context(void* context) { delete static_cast<MupdfContext*>(context); }

}  // namespace

const MupdfContext& thread_context() {
    static const DWORD slot = FlsAlloc(drop_thread_context);
    if (slot == FLS_OUT_OF_INDEXES) throw MupdfError(ReadFailureKind::unreadable, kNoContext);
    if (const auto* context = static_cast<const MupdfContext*>(FlsGetValue(slot))) return *context;
    auto context = std::make_unique<MupdfContext>();
    if (!FlsSetValue(slot, context.get())) throw MupdfError(ReadFailureKind::unreadable, kNoContext);
    return *context.release();
}
#else
const MupdfContext& thread_context() {
    thread_local const MupdfContext context;
    return context;
}
#endif

PdfDocument::PdfDocument(const MupdfContext& ctx, const std::string& path, PagesNeeded pages) : ctx_(ctx.get()) {
    if (const std::optional<Refusal> refusal = refusal_before_opening(path))
        throw MupdfError(refusal->kind, refusal->words);
    fz_document* doc = nullptr;
    bool needs_password = false;
    try {
        mupdf_call(ctx_, [&] {
            doc = fz_open_document(ctx_, path.c_str());
            // Never authenticate: a document that needs a password is refused
            // before anything is read (MuPDF would otherwise yield empty text).
            needs_password = fz_needs_password(ctx_, doc);
        });
    } catch (const MupdfError& e) {
        fz_drop_document(ctx_, doc);
        throw opening_failure(path, e);
    }
    if (needs_password) {
        fz_drop_document(ctx_, doc);
        throw MupdfError(ReadFailureKind::password);
    }
    int count = 0;
    try {
        mupdf_call(ctx_, [&] { count = fz_count_pages(ctx_, doc); });
    } catch (const MupdfError& e) {
        fz_drop_document(ctx_, doc);
        throw pages_failure(e);
    }
    if (count < 1 && pages == PagesNeeded::required) {
        fz_drop_document(ctx_, doc);
        throw MupdfError(kind_by_content(path));
    }
    doc_ = doc;
    page_count_ = count;
}

PdfDocument::~PdfDocument() { fz_drop_document(ctx_, doc_); }

bool PdfDocument::repaired() const {
    bool was = false;
    try {
        mupdf_call(ctx_, [&] {
            pdf_document* pdf = pdf_specifics(ctx_, doc_);
            was = pdf && pdf_was_repaired(ctx_, pdf);
        });
    } catch (const MupdfError&) {
        return false;
    }
    return was;
}

PdfPage::PdfPage(const PdfDocument& doc, int number) : ctx_(doc.ctx()) {
    try {
        mupdf_call(ctx_, [&] { page_ = fz_load_page(ctx_, doc.get(), number); });
    } catch (const MupdfError& e) {
        throw pages_failure(e);
    }
}

PdfPage::~PdfPage() { fz_drop_page(ctx_, page_); }

fz_rect PdfPage::bounds() const {
    fz_rect r = fz_empty_rect;
    mupdf_call(ctx_, [&] { r = fz_bound_page(ctx_, page_); });
    return r;
}

}  // namespace dalmiro::f29
