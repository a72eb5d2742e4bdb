#pragma once
// Every ruled table of a PDF, for diagnosing a new layout of the form.

#include "f29/table_finder.hpp"

#include <string>
#include <vector>

namespace dalmiro::f29 {

// Every ruled table of every page, one list per page, found on the whole page
// from all of its objects (also those reaching past its edges), with the same
// rules as the halves. For diagnosing a new layout or a PDF from a new writer.
// Throws PdfError like the section readers.
std::vector<std::vector<Table>> extract_page_tables(const std::string& path);

}  // namespace dalmiro::f29
