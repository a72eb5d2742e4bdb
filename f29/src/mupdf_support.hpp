#pragma once
// MuPDF plumbing shared by the PDF readers: a quiet context per operation and
// documents and pages that are dropped on every path.
//
// MuPDF reports errors with setjmp/longjmp. Every function here keeps its
// fz_try blocks free of C++ objects with destructors and turns a MuPDF error
// into a C++ exception only after the fz_try construct has ended. Callers that
// write their own fz_try code follow the same rules.

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <stdexcept>
#include <string>

namespace dalmiro::f29 {

// Which of our refusals below a failure is; none for a failure of MuPDF.
enum class Refusal { none, missing, folder, empty_file, pipe, not_regular, needs_password, no_pages };

// A failure of MuPDF (its own message) or one of our refusals below, which
// says which in `refusal`.
struct MupdfError : std::runtime_error {
    explicit MupdfError(const std::string& message, Refusal which = Refusal::none)
        : std::runtime_error(message), refusal(which) {}
    Refusal refusal;
};

// Runs `work` inside fz_try and throws Error with MuPDF's message once the
// fz_try construct has ended. `work` makes MuPDF calls only: nothing in it may
// throw a C++ exception or own an object with a destructor.
template <typename Work>
void mupdf_call(fz_context* ctx, Work&& work);

// Refusals worded by us.
inline constexpr const char* kNeedsPassword = "el PDF está protegido con contraseña";
inline constexpr const char* kNoPages = "el PDF no tiene páginas";
inline constexpr const char* kMissing = "el archivo no existe";
inline constexpr const char* kFolder = "es una carpeta, no un archivo PDF";
inline constexpr const char* kEmptyFile = "el archivo está vacío";
inline constexpr const char* kPipe = "es una tubería, no un archivo común";
inline constexpr const char* kNotRegular = "no es un archivo común";
// Followed by MuPDF's own reason in parentheses when no plainer one fits.
inline constexpr const char* kUnreadable = "no se puede leer como PDF";

// MuPDF's reason for failing to open a document or load a page, put in plain
// Spanish for the common cases, MuPDF's own words following in parentheses:
// "el archivo no es un PDF (no objects found)". Any other reason becomes
// "<fallback> (<MuPDF's words>)".
std::string plain_reason(const std::string& mupdf_message, const std::string& fallback = kUnreadable);

// One MuPDF context with the document handlers registered and MuPDF's warning
// and error lines silenced. A context belongs to one thread.
class MupdfContext {
public:
    MupdfContext();
    ~MupdfContext();
    MupdfContext(const MupdfContext&) = delete;
    MupdfContext& operator=(const MupdfContext&) = delete;
    fz_context* get() const { return ctx_; }

private:
    fz_context* ctx_ = nullptr;
};

// The context of the calling thread, made on first use and kept until the
// thread ends: what MuPDF caches across documents (the standard fonts above
// all) then survives from one PDF to the next.
const MupdfContext& thread_context();

enum class PagesNeeded { may_be_none, required };

// An open document. Opening never supplies a password: a document that needs
// one is refused with kNeedsPassword; with PagesNeeded::required a document without
// pages is refused with kNoPages. Other failures carry MuPDF's message.
class PdfDocument {
public:
    PdfDocument(const MupdfContext& ctx, const std::string& path, PagesNeeded pages = PagesNeeded::required);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;
    fz_context* ctx() const { return ctx_; }
    fz_document* get() const { return doc_; }
    int page_count() const { return page_count_; }

private:
    fz_context* ctx_;
    fz_document* doc_ = nullptr;
    int page_count_ = 0;
};

// One loaded page (number counted from 0). A page that cannot be loaded is
// refused with plain_reason's wording.
class PdfPage {
public:
    PdfPage(const PdfDocument& doc, int number);
    ~PdfPage();
    PdfPage(const PdfPage&) = delete;
    PdfPage& operator=(const PdfPage&) = delete;
    fz_context* ctx() const { return ctx_; }
    fz_page* get() const { return page_; }
    // The page's bounds in page space (origin top-left, y down, rotation applied).
    fz_rect bounds() const;

private:
    fz_context* ctx_;
    fz_page* page_ = nullptr;
};

std::string caught_message(fz_context* ctx);

template <typename Work>
void mupdf_call(fz_context* ctx, Work&& work) {
    std::string error;
    int failed = 0;
    fz_var(failed);
    fz_try(ctx) { work(); }
    fz_catch(ctx) {
        failed = 1;
        error = caught_message(ctx);
    }
    if (failed) throw MupdfError(error);
}

}  // namespace dalmiro::f29
