#include "page_reading.hpp"

#include "file_kind.hpp"
#include "filing.hpp"
#include "identity_search.hpp"
#include "lost_lines.hpp"
#include "page_objects.hpp"
#include "page_text.hpp"

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace dalmiro::f29 {
namespace {

// The first page's text holds no identity: what the page is instead.
ReadFailureKind kind_without_identity(const std::string& whole_page) {
    if (comparable_text(whole_page).empty()) return ReadFailureKind::no_text_layer;
    if (is_error_page(whole_page)) return ReadFailureKind::download_error_page;
    return ReadFailureKind::no_declaration;
}

// A failure of `kind`, with MuPDF's or the system's words when they gave some.
ReadFailure failure_of(ReadFailureKind kind, std::string words = {}) {
    ReadFailure f;
    f.kind = kind;
    f.mupdf_message = std::move(words);
    return f;
}

// The page's text as lines, for the identity box.
std::string joined_text(const std::vector<TextLine>& lines) {
    std::string text;
    for (const TextLine& line : lines) text += line_text(line) + "\n";
    return text;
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
    } catch (const std::exception&) {
        objects.reset();
    }
}

void identify_first_page(const PdfPage& page, std::optional<std::string> corner, PageReading& reading) {
    std::optional<std::string> whole_page;
    try {
        const fz_rect area = metadata_area(page.bounds());
        if (!corner) corner = page_text(page, &area);
        // The whole page is read only when the corner leaves a field missing.
        const IdentityFields fields = search_identity(*corner, [&] {
            whole_page = page_text(page, nullptr);
            return *whole_page;
        });
        if (fields.complete())
            reading.identity = complete_identity(fields);
        else
            reading.identity_failure = failure_of(kind_without_identity(whole_page.value_or(std::string())));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const MupdfError& e) {
        reading.identity_failure = failure_of(ReadFailureKind::first_page_unreadable, e.mupdf_message);
    } catch (const std::exception& e) {
        reading.identity_failure = failure_of(ReadFailureKind::first_page_unreadable, e.what());
    }
}

void fail_page(const std::exception& e, PageReading& reading) {
    reading.failure = failure_of(ReadFailureKind::tables_unreadable, e.what());
    reading.failure->page = reading.number;
}

}  // namespace

void read_page_content(const PageContent& content, bool find_lost_lines, PageReading& reading) {
    const std::vector<TextLine> lines = text_lines(content.objects, {0, 0, content.width, content.height});
    PageLists lists = read_page_lists(content);
    reading.holds_code_list = !lists.groups.empty() || holds_header(lines);
    if (find_lost_lines) reading.lost = lost_lines(lines, lists, reading.number);
    reading.lists = Sections{std::move(lists.right), std::move(lists.left), std::move(lists.payment)};
    reading.filing = read_filing(lines);
    reading.notes = read_page_notes(lines);
    if (reading.number > 1) {
        const IdentityFields box = search_identity_box(joined_text(lines));
        if (box.complete()) reading.identity = complete_identity(box);
    }
}

PageReading read_later_page(const PdfDocument& doc, int index, bool find_lost_lines) {
    PageReading reading;
    reading.number = index + 1;
    try {
        read_page_content(read_page_objects(PdfPage(doc, index)), find_lost_lines, reading);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        fail_page(e, reading);
    }
    return reading;
}

PageReading read_first_page(const PdfPage& page, bool find_lost_lines) {
    PageReading reading;
    reading.number = 1;
    std::optional<std::string> corner;
    std::optional<PageContent> objects;
    try {
        read_first_page_together(page, metadata_area(page.bounds()), corner, objects);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {}
    identify_first_page(page, std::move(corner), reading);
    try {
        if (!objects) objects = read_page_objects(page);
        read_page_content(*objects, find_lost_lines, reading);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        fail_page(e, reading);
    }
    return reading;
}

}  // namespace dalmiro::f29
