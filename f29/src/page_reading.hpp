#pragma once
// What one page of a document gives on its own: the identity it shows, its
// code lists and payment block, the lines its tables lost, its type line and
// what a Carpeta says on it. The declarations are assembled from these.

#include "code_lists.hpp"
#include "f29/declaration.hpp"
#include "mupdf_support.hpp"
#include "page_notes.hpp"
#include "text_lines.hpp"

#include <optional>
#include <vector>

namespace dalmiro::f29 {

struct PageReading {
    int number = 0;  // 1-based
    // The first page's by the staged search; a later page's only from the
    // identity box.
    std::optional<Identity> identity;
    // The first page's identity failure: its kind, reason and MuPDF's words
    // (the message, which names the file, is made by the assembly).
    std::optional<ReadFailure> identity_failure;
    Sections lists;
    bool holds_code_list = false;  // a group of its tables or a header of its text
    std::vector<LostLine> lost;
    std::optional<Filing> filing;
    PageNotes notes;
    // The page could not be loaded or read: nothing above was read.
    std::optional<ReadFailure> failure;
};

// Everything but the identity, from the page's objects.
void read_page_content(const PageContent& content, bool find_lost_lines, PageReading& reading);

// A later page: loaded, read, and identified by its identity box.
PageReading read_later_page(const PdfDocument& doc, int index, bool find_lost_lines);

// The first page (already loaded): its objects and the corner's text from one
// interpretation where its coordinates allow, then the staged identity search.
PageReading read_first_page(const PdfPage& page, bool find_lost_lines);

}  // namespace dalmiro::f29
