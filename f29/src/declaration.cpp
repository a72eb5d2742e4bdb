#include "f29/declaration.hpp"

#include "file_kind.hpp"
#include "identity_search.hpp"
#include "mupdf_support.hpp"
#include "page_objects.hpp"
#include "page_text.hpp"
#include "section_reader.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <utility>

namespace dalmiro::f29 {
namespace {

constexpr const char* kRepaired = "el PDF está dañado o incompleto (se tuvo que reparar para leerlo)";

// The first page's text holds no identity: what the page is instead.
ReadFailureKind kind_without_identity(const std::string& whole_page) {
    if (comparable_text(whole_page).empty()) return ReadFailureKind::no_text_layer;
    if (is_error_page(whole_page)) return ReadFailureKind::download_error_page;
    return ReadFailureKind::no_declaration;
}

// The identity's failure, which is the file's: its message names the file.
ReadFailure file_failure(const std::string& path, ReadFailureKind kind, const std::string& reason) {
    return {kind, reason, failure_in(path, reason)};
}

// Nothing of the file can be read: both parts fail alike.
Declaration unread(const std::string& path, ReadFailureKind kind, const std::string& reason,
                   const std::string& mupdf_message = {}) {
    Declaration d;
    d.identity_failure = file_failure(path, kind, reason);
    d.identity_failure->mupdf_message = mupdf_message;
    d.tables_failure = ReadFailure{kind, reason, reason, mupdf_message};
    return d;
}

Declaration unread(const std::string& path, const MupdfError& e) {
    return unread(path, e.kind, e.what(), e.mupdf_message);
}

// MuPDF had to repair the file to read it: whatever was read, the file is at
// fault, before anything else.
void mark_damaged(const std::string& path, Declaration& d) {
    d.identity_failure = file_failure(path, ReadFailureKind::damaged, kRepaired);
}

// The corner's text and the first page's objects from one interpretation of
// the page, when its coordinates allow. Leaves either empty when that way does
// not apply or fails; each is then read on its own, as it would be alone.
void read_first_page_together(const PdfPage& page, const fz_rect& area, std::optional<std::string>& corner,
                              std::optional<PageContent>& objects) {
    if (!objects_in_page_space(page)) return;
    try {
        PageTextCapture capture(page, area);
        objects = read_page_objects(page, capture.device());
        capture.run_annotations(page);
        corner = capture.finish();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {}
}

// Both halves of every page; the first page's objects may already be read.
void read_tables(const PdfDocument& doc, const PdfPage& first_page, std::optional<PageContent> first, Declaration& d) {
    try {
        Sections sections;
        if (!first) first = read_page_objects(first_page);
        append_page_sections(*first, sections);
        first.reset();
        for (int i = 1; i < doc.page_count(); ++i) append_page_sections(read_page_objects(PdfPage(doc, i)), sections);
        d.sections = std::move(sections);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        d.tables_failure = ReadFailure{ReadFailureKind::tables_unreadable, e.what(), e.what()};
    }
}

}  // namespace

const ReadFailure* Declaration::failure() const {
    if (identity_failure) return &*identity_failure;
    if (tables_failure) return &*tables_failure;
    return nullptr;
}

const Identity& Declaration::identity_or_throw() const {
    if (!identity) {
        const ReadFailure& f = identity_failure.value();
        throw PdfError(f.message, f.kind);
    }
    return *identity;
}

const Sections& Declaration::sections_or_throw() const {
    identity_or_throw();
    if (!sections) {
        const ReadFailure& f = tables_failure.value();
        throw PdfError(f.message, f.kind);
    }
    return *sections;
}

Declaration read_declaration(const std::string& path) {
    std::unique_ptr<PdfDocument> doc;
    try {
        doc = std::make_unique<PdfDocument>(thread_context(), path, PagesNeeded::may_be_none);
    } catch (const MupdfError& e) {
        return unread(path, e);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return unread(path, kind_by_content(path), e.what());
    }
    if (doc->page_count() == 0) {
        Declaration d;
        d.identity_failure = file_failure(path, kind_by_content(path), kNoPages);
        d.sections = Sections{};
        return d;
    }
    std::unique_ptr<PdfPage> first_page;
    try {
        first_page = std::make_unique<PdfPage>(*doc, 0);
    } catch (const MupdfError& e) {
        return unread(path, kind_by_content(path), e.what(), e.mupdf_message);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return unread(path, kind_by_content(path), e.what());
    }

    Declaration d;
    std::optional<std::string> corner;
    std::optional<std::string> whole_page;
    std::optional<PageContent> first_objects;
    try {
        const fz_rect area = metadata_area(first_page->bounds());
        read_first_page_together(*first_page, area, corner, first_objects);
        if (!corner) corner = page_text(*first_page, &area);
        // The whole page is read only when the corner leaves a field missing.
        const IdentityFields fields = search_identity(*corner, [&] {
            whole_page = page_text(*first_page, nullptr);
            return *whole_page;
        });
        if (fields.complete())
            d.identity = complete_identity(fields);
        else
            d.identity_failure =
                file_failure(path, kind_without_identity(whole_page.value_or(std::string())), kNoIdentity);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        d.identity_failure = file_failure(path, ReadFailureKind::first_page_unreadable, e.what());
    }
    read_tables(*doc, *first_page, std::move(first_objects), d);
    if (doc->repaired()) mark_damaged(path, d);
    return d;
}

}  // namespace dalmiro::f29
