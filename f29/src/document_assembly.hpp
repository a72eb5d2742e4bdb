#pragma once
// The declarations of a document, assembled from what each of its pages gave
// on its own. Pure: the same readings give the same document, however the
// pages were read.

#include "f29/declaration.hpp"
#include "page_reading.hpp"

#include <string>
#include <vector>

namespace dalmiro::f29 {

// `pages` in page order, one per page of the document. The declarations:
// - when no page after the first shows an identity box (other than the
//   first page's identity), one over all pages, identified by the first page
//   (or, when that fails, none: the document's failure is the first page's);
// - otherwise one from each page that shows an identity (the first page by
//   its staged search, the others by their box), continued by each following
//   page that holds a code list and shows no box, or shows the same identity.
//   A page that could not be read at all goes with the declaration before it,
//   or the next one.
// Each declaration's code lists are its pages' right lists, then their left
// lists, then their payment blocks; its type is its first page's that prints
// one. A page that could not be read fails its declaration's tables; lines
// lost on its pages fail them as lost_lines. The months without declaration
// take the period of the last month header before them.
Document assemble_document(const std::vector<PageReading>& pages);

// One declaration over all the pages, identified by the first page's
// identity or carrying its failure: the reading of a document as one form.
Declaration whole_document_declaration(const std::vector<PageReading>& pages);

}  // namespace dalmiro::f29
