#pragma once
// MuPDF plumbing shared by the PDF readers: a quiet context per operation and
// documents and pages that are dropped on every path.
//
// MuPDF reports errors with setjmp/longjmp. Every function here keeps its
// fz_try blocks free of C++ objects with destructors and turns a MuPDF error
// into a C++ exception only after the fz_try construct has ended. Callers that
// write their own fz_try code follow the same rules.

#include "f29/read_failure.hpp"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace dalmiro::f29 {

// A failure of MuPDF, or a refusal of ours to hand it a file: its kind,
// MuPDF's own words (or the system's; empty for our refusals, which need
// none) and fz_caught's code. what() holds the words, for developers.
struct MupdfError : std::runtime_error {
    explicit MupdfError(ReadFailureKind of_kind, std::string words = {}, int error_code = 0)
        : std::runtime_error(words.empty() ? std::string(read_failure_code(of_kind)) : words),
          kind(of_kind),
          mupdf_message(std::move(words)),
          code(error_code) {}
    ReadFailureKind kind;
    std::string mupdf_message;
    int code;  // fz_caught() (FZ_ERROR_NONE for our refusals)
};

// Runs `work` inside fz_try and throws MupdfError with MuPDF's message as its
// reason once the fz_try construct has ended. `work` makes MuPDF calls only:
// nothing in it may throw a C++ exception or own an object with a destructor.
template <typename Work>
void mupdf_call(fz_context* ctx, Work&& work);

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

// An open document. Only regular files are handed to MuPDF (see
// refusal_before_opening). Opening never supplies a password: a document
// that needs one is refused as a password failure; with PagesNeeded::required
// a document without pages is refused by the kind of its bytes. A failure of MuPDF's gets
// its kind from fz_caught's code and the file's first bytes, never from
// MuPDF's words.
class PdfDocument {
public:
    PdfDocument(const MupdfContext& ctx, const std::string& path, PagesNeeded pages = PagesNeeded::required);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;
    fz_context* ctx() const { return ctx_; }
    fz_document* get() const { return doc_; }
    int page_count() const { return page_count_; }
    // Whether MuPDF had to repair the file's structure so far; it may repair
    // while pages load, so ask once they are read.
    bool repaired() const;

private:
    fz_context* ctx_;
    fz_document* doc_ = nullptr;
    int page_count_ = 0;
};

// One loaded page (number counted from 0). A page that cannot be loaded is
// refused as one whose page tree is damaged.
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
    int code = FZ_ERROR_NONE;
    fz_var(failed);
    fz_var(code);
    fz_try(ctx) { work(); }
    fz_catch(ctx) {
        failed = 1;
        code = fz_caught(ctx);
        error = caught_message(ctx);
    }
    if (failed) throw MupdfError(ReadFailureKind::unreadable, error, code);
}

}  // namespace dalmiro::f29
