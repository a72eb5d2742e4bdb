// The reading of a whole document: opening it, reading its pages (a long
// one's on several threads, each on the document opened with its own MuPDF
// context), and assembling its declarations.

#include "document_assembly.hpp"
#include "f29/declaration.hpp"
#include "file_kind.hpp"
#include "image_document.hpp"
#include "mupdf_support.hpp"
#include "page_reading.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace dalmiro::f29 {
namespace {

// A thread is worth its opening of the document only for a few pages.
constexpr int kPagesPerThread = 2;

// What the pages of a document gave, or why none could be read.
struct PagesRead {
    std::optional<ReadFailure> unopened;  // the file's failure before any page was read
    bool no_pages = false;
    std::vector<PageReading> pages;
    bool repaired = false;
};

// A failure of `kind`, with MuPDF's or the system's words when they gave some.
ReadFailure failure_of(ReadFailureKind kind, std::string words = {}) {
    ReadFailure f;
    f.kind = kind;
    f.mupdf_message = std::move(words);
    return f;
}

// Every page of [begin, end) failed as `failure` says.
void fail_range(int begin, int end, const ReadFailure& failure, std::vector<PageReading>& pages) {
    for (int i = begin; i < end; ++i) {
        pages[i].number = i + 1;
        pages[i].failure = failure;
        pages[i].failure->page = i + 1;
    }
}

// Pages [begin, end), none of them the first, on a document opened here on
// the calling thread's context.
void read_range(const std::string& path, int begin, int end, bool find_lost_lines, std::vector<PageReading>& pages,
                bool& repaired) {
    try {
        const PdfDocument doc(thread_context(), path, PagesNeeded::may_be_none);
        for (int i = begin; i < end; ++i) pages[i] = read_later_page(doc, i, find_lost_lines);
        repaired = doc.repaired();
    } catch (const MupdfError& e) {
        fail_range(begin, end, failure_of(ReadFailureKind::tables_unreadable, e.mupdf_message), pages);
    }
}

// The first page on the calling thread, then the others, split into ranges
// read by up to `threads` threads: the calling thread reads the first range
// on `doc`, each other thread its own range.
void read_pages(const std::string& path, const PdfDocument& doc, const PdfPage& first_page, const ReadOptions& options,
                PagesRead& read) {
    const int count = doc.page_count();
    read.pages.resize(static_cast<std::size_t>(count));
    const int wanted = static_cast<int>(std::max(1u, options.threads));
    const int threads = std::clamp((count + kPagesPerThread - 1) / kPagesPerThread, 1, wanted);
    const auto range_end = [&](int t) { return static_cast<int>(static_cast<long long>(count) * (t + 1) / threads); };

    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
    std::vector<char> repaired(static_cast<std::size_t>(threads), 0);
    {
        std::vector<std::jthread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back([&, t] {
                try {
                    bool was = false;
                    read_range(path, range_end(t - 1), range_end(t), options.find_lost_lines, read.pages, was);
                    repaired[t] = was;
                } catch (...) {
                    errors[t] = std::current_exception();
                }
            });
        try {
            read.pages[0] = read_first_page(first_page, options.find_lost_lines);
            for (int i = 1; i < range_end(0); ++i) read.pages[i] = read_later_page(doc, i, options.find_lost_lines);
        } catch (...) {
            errors[0] = std::current_exception();
        }
    }  // the workers are joined here
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
    read.repaired = doc.repaired() || std::any_of(repaired.begin(), repaired.end(), [](char r) { return r != 0; });
}

PagesRead read_all_pages(const std::string& path, const ReadOptions& options) {
    PagesRead read;
    std::unique_ptr<PdfDocument> doc;
    try {
        doc = std::make_unique<PdfDocument>(thread_context(), path, PagesNeeded::may_be_none);
    } catch (const MupdfError& e) {
        read.unopened = failure_of(e.kind, e.mupdf_message);
        return read;
    }
    if (doc->page_count() == 0) {
        read.no_pages = true;
        read.unopened = failure_of(kind_by_content(path));
        return read;
    }
    std::unique_ptr<PdfPage> first_page;
    try {
        first_page = std::make_unique<PdfPage>(*doc, 0);
    } catch (const MupdfError& e) {
        read.unopened = failure_of(kind_by_content(path), e.mupdf_message);
        read.repaired = doc->repaired();
        return read;
    }
    read_pages(path, *doc, *first_page, options, read);
    return read;
}

}  // namespace

Document read_document(const std::string& path, const ReadOptions& options) {
    const PagesRead read = read_all_pages(path, options);
    Document doc = assemble_document(read.pages);
    if (read.unopened) doc.failure = *read.unopened;
    if (read.repaired) doc.failure = failure_of(ReadFailureKind::damaged);
    // A page without text is a scan: read by OCR where the language data is given.
    if (doc.failure && doc.failure->kind == ReadFailureKind::no_text_layer && !options.tessdata_dir.empty())
        return read_image_document(path, options);
    return doc;
}

Declaration read_declaration(const std::string& path) {
    const PagesRead read = read_all_pages(path, {});
    Declaration d;
    if (read.unopened) {
        // Nothing of the file can be read: both parts fail alike, but for a
        // document without pages, which has no code rows to fail.
        d.identity_failure = *read.unopened;
        if (read.no_pages)
            d.sections = Sections{};
        else
            d.tables_failure = *read.unopened;
    } else {
        Document doc = assemble_document(read.pages);
        d = doc.declarations.empty() ? whole_document_declaration(read.pages) : std::move(doc.declarations.front());
    }
    if (read.repaired) d.identity_failure = failure_of(ReadFailureKind::damaged);
    return d;
}

}  // namespace dalmiro::f29
