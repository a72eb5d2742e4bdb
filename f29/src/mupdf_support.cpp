#include "mupdf_support.hpp"

#include "file_kind.hpp"
#include "thread_owned.hpp"

#include <memory>
#include <optional>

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

const MupdfContext& thread_context() {
    std::unique_ptr<MupdfContext>* context = thread_owned<MupdfContext>();
    if (context == nullptr) throw MupdfError(ReadFailureKind::unreadable, kNoContext);
    if (!*context) *context = std::make_unique<MupdfContext>();
    return **context;
}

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
