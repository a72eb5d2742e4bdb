#pragma once
// Every ruled table of a PDF, for diagnosing a new layout of the form.

#include <optional>
#include <string>
#include <vector>

namespace dalmiro::f29 {

// What the table finder delivers: an entry is no cell (nullopt), empty text
// for a cell without characters, or the cell's text.
using Entry = std::optional<std::string>;
using Row = std::vector<Entry>;
using Table = std::vector<Row>;

// Every ruled table of every page, one list per page, found on the whole page
// from all of its objects (also those reaching past its edges), with the same
// rules as the code lists. For diagnosing a new layout or a PDF from a new
// writer. Throws PdfError like the reading of a declaration.
std::vector<std::vector<Table>> extract_page_tables(const std::string& path);

}  // namespace dalmiro::f29
