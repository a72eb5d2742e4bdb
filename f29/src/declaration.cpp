#include "f29/declaration.hpp"

#include <exception>
#include <memory>
#include <utility>

#include "f29/identity_search.hpp"
#include "mupdf_support.hpp"
#include "page_objects.hpp"
#include "page_text.hpp"
#include "section_reader.hpp"

namespace dalmiro {
namespace {

// The corner's text and the first page's objects from one interpretation of
// the page, when its coordinates allow. Leaves either empty when that way does
// not apply or fails; each is then read on its own, as it would be alone.
void read_first_page_together(const mupdf::Page& page, const fz_rect& area, std::optional<std::string>& corner,
                              std::optional<tables::PageContent>& objects) {
    if (!tables::objects_in_page_space(page)) return;
    try {
        PageTextCapture capture(page, area);
        objects = tables::read_page_objects(page, capture.device());
        capture.run_annotations(page);
        corner = capture.finish();
    } catch (const std::exception&) {}
}

// Both halves of every page; the first page's objects may already be read.
void read_tables(const mupdf::Document& doc, const mupdf::Page& first_page, std::optional<tables::PageContent> first,
                 Declaration& d) {
    try {
        Sections sections;
        if (!first) first = tables::read_page_objects(first_page);
        append_page_sections(*first, sections);
        first.reset();
        for (int i = 1; i < doc.page_count(); ++i)
            append_page_sections(tables::read_page_objects(mupdf::Page(doc, i)), sections);
        d.sections = std::move(sections);
    } catch (const std::exception& e) {
        d.tables_error = e.what();
    }
}

OpenFailure open_failure_of(const std::string& reason) {
    for (const auto& [text, failure] :
         {std::pair{mupdf::kMissing, OpenFailure::missing}, std::pair{mupdf::kFolder, OpenFailure::folder},
          std::pair{mupdf::kEmptyFile, OpenFailure::empty_file},
          std::pair{mupdf::kNeedsPassword, OpenFailure::needs_password}})
        if (reason == text) return failure;
    return OpenFailure::unreadable;
}

}  // namespace

const Identity& Declaration::identity_or_throw() const {
    if (!identity) throw PdfError(identity_error);
    return *identity;
}

const Sections& Declaration::sections_or_throw() const {
    identity_or_throw();
    if (!sections) throw PdfError(tables_error);
    return *sections;
}

Declaration read_declaration(const std::string& path) {
    Declaration d;
    std::unique_ptr<mupdf::Document> doc;
    try {
        doc = std::make_unique<mupdf::Document>(mupdf::thread_context(), path, mupdf::Pages::may_be_none);
    } catch (const std::exception& e) {
        d.identity_error = failure_in(path, e.what());
        d.tables_error = e.what();
        d.open_failure = open_failure_of(e.what());
        return d;
    }
    if (doc->page_count() == 0) {
        d.identity_error = failure_in(path, mupdf::kNoPages);
        d.sections = Sections{};
        d.open_failure = OpenFailure::no_pages;
        return d;
    }
    std::unique_ptr<mupdf::Page> first_page;
    try {
        first_page = std::make_unique<mupdf::Page>(*doc, 0);
    } catch (const std::exception& e) {
        d.identity_error = failure_in(path, e.what());
        d.tables_error = e.what();
        d.open_failure = OpenFailure::unreadable;
        return d;
    }

    std::optional<std::string> corner;
    std::optional<std::string> whole_page;
    std::optional<tables::PageContent> first_objects;
    try {
        const fz_rect area = metadata_area(first_page->bounds());
        read_first_page_together(*first_page, area, corner, first_objects);
        if (!corner) corner = page_text(*first_page, &area);
        d.identity = complete_identity(search_identity(*corner, [&] {
            whole_page = page_text(*first_page, nullptr);
            return *whole_page;
        }));
    } catch (const std::exception& e) {
        d.identity_error = failure_in(path, e.what());
        d.first_page_text = std::move(whole_page);
    }
    read_tables(*doc, *first_page, std::move(first_objects), d);
    return d;
}

}  // namespace dalmiro
