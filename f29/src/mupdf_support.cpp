#include "mupdf_support.hpp"

#include "text/utf8_path.hpp"

#include <array>
#include <filesystem>
#include <memory>
#include <string_view>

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

struct KnownReason {
    std::string_view mupdf_words;  // found anywhere in MuPDF's message
    const char* plain;
};

// First match wins. Found by opening real broken files: text and other
// non-PDF files, PDFs cut short or overwritten in places, pipes, unreadable
// files, unknown encryption, broken page trees.
constexpr std::array kKnownReasons{
    KnownReason{"no objects found", "el archivo no es un PDF"},
    KnownReason{"Illegal seek", "es una tubería, no un archivo común"},
    KnownReason{"cannot seek", "no es un archivo común"},
    KnownReason{"cannot tell", "no es un archivo común"},
    KnownReason{"Permission denied", "no hay permiso para leer el archivo"},
    KnownReason{"cannot open file", "no se pudo abrir el archivo"},
    KnownReason{"cannot read", "no se pudo leer el archivo"},
    KnownReason{"crypt", "el PDF usa un cifrado que no se puede leer"},
    KnownReason{"page tree", "las páginas del PDF están dañadas"},
    KnownReason{"cannot find page", "las páginas del PDF están dañadas"},
    KnownReason{"malloc", "no hay memoria suficiente para leer el PDF"},
    KnownReason{"out of memory", "no hay memoria suficiente para leer el PDF"},
    // The file's structure: cut short or overwritten in places.
    KnownReason{"xref", "el PDF está dañado o incompleto"},
    KnownReason{"not closed", "el PDF está dañado o incompleto"},
    KnownReason{"invalid key", "el PDF está dañado o incompleto"},
    KnownReason{"expected", "el PDF está dañado o incompleto"},
    KnownReason{"cannot parse", "el PDF está dañado o incompleto"},
    KnownReason{"out of range", "el PDF está dañado o incompleto"},
    KnownReason{"corrupt", "el PDF está dañado o incompleto"},
    KnownReason{"unknown keyword", "el PDF está dañado o incompleto"},
    KnownReason{"truncated", "el PDF está dañado o incompleto"},
};

// Plain reasons for the common cases MuPDF words cryptically ("cannot tell
// in file" for an empty file or a folder). Only regular files are opened: a
// pipe without a writer would block the opening for ever, and a device such as
// /dev/zero would keep MuPDF reading.
Refusal refusal_before_opening(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = text::path_from_utf8(path);
    const auto status = fs::status(file, ec);
    switch (status.type()) {
        case fs::file_type::not_found: return Refusal::missing;
        case fs::file_type::directory: return Refusal::folder;
        case fs::file_type::fifo: return Refusal::pipe;
        case fs::file_type::regular: return fs::file_size(file, ec) == 0 && !ec ? Refusal::empty_file : Refusal::none;
        case fs::file_type::none:
        case fs::file_type::unknown: return Refusal::none;  // unknown here: MuPDF says why it cannot open it
        default: return Refusal::not_regular;
    }
}

const char* refusal_text(Refusal refusal) {
    switch (refusal) {
        case Refusal::none: break;
        case Refusal::missing: return kMissing;
        case Refusal::folder: return kFolder;
        case Refusal::empty_file: return kEmptyFile;
        case Refusal::pipe: return kPipe;
        case Refusal::not_regular: return kNotRegular;
        case Refusal::needs_password: return kNeedsPassword;
        case Refusal::no_pages: return kNoPages;
    }
    return "";
}

[[noreturn]] void refuse(Refusal refusal) { throw MupdfError(refusal_text(refusal), refusal); }

}  // namespace

std::string plain_reason(const std::string& mupdf_message, const std::string& fallback) {
    for (const KnownReason& known : kKnownReasons)
        if (mupdf_message.find(known.mupdf_words) != std::string::npos)
            return std::string(known.plain) + " (" + mupdf_message + ")";
    return fallback + " (" + mupdf_message + ")";
}

std::string caught_message(fz_context* ctx) {
    const char* message = fz_caught_message(ctx);
    return (message && *message) ? message : "error desconocido de MuPDF";
}

MupdfContext::MupdfContext() {
    ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx_) throw MupdfError("no se pudo crear el contexto de MuPDF");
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
    if (slot == FLS_OUT_OF_INDEXES) throw MupdfError("no se pudo crear el contexto de MuPDF");
    if (const auto* context = static_cast<const MupdfContext*>(FlsGetValue(slot))) return *context;
    auto context = std::make_unique<MupdfContext>();
    if (!FlsSetValue(slot, context.get())) throw MupdfError("no se pudo crear el contexto de MuPDF");
    return *context.release();
}
#else
const MupdfContext& thread_context() {
    thread_local const MupdfContext context;
    return context;
}
#endif

PdfDocument::PdfDocument(const MupdfContext& ctx, const std::string& path, PagesNeeded pages) : ctx_(ctx.get()) {
    if (const Refusal refusal = refusal_before_opening(path); refusal != Refusal::none) refuse(refusal);
    fz_document* doc = nullptr;
    bool needs_password = false;
    int count = 0;
    try {
        mupdf_call(ctx_, [&] {
            doc = fz_open_document(ctx_, path.c_str());
            // Never authenticate: a document that needs a password is refused
            // before anything is read (MuPDF would otherwise yield empty text).
            needs_password = fz_needs_password(ctx_, doc);
            if (!needs_password) count = fz_count_pages(ctx_, doc);
        });
    } catch (const MupdfError& e) {
        fz_drop_document(ctx_, doc);
        throw MupdfError(plain_reason(e.what()));
    }
    const Refusal refusal = needs_password                                ? Refusal::needs_password
                            : count < 1 && pages == PagesNeeded::required ? Refusal::no_pages
                                                                          : Refusal::none;
    if (refusal != Refusal::none) {
        fz_drop_document(ctx_, doc);
        refuse(refusal);
    }
    doc_ = doc;
    page_count_ = count;
}

PdfDocument::~PdfDocument() { fz_drop_document(ctx_, doc_); }

PdfPage::PdfPage(const PdfDocument& doc, int number) : ctx_(doc.ctx()) {
    try {
        mupdf_call(ctx_, [&] { page_ = fz_load_page(ctx_, doc.get(), number); });
    } catch (const MupdfError& e) {
        throw MupdfError(plain_reason(e.what(), "no se puede leer la página " + std::to_string(number + 1)));
    }
}

PdfPage::~PdfPage() { fz_drop_page(ctx_, page_); }

fz_rect PdfPage::bounds() const {
    fz_rect r = fz_empty_rect;
    mupdf_call(ctx_, [&] { r = fz_bound_page(ctx_, page_); });
    return r;
}

}  // namespace dalmiro::f29
