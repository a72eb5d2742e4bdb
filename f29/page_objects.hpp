#pragma once
// The objects a ruling-line table finder works on, collected from every page
// of a PDF with MuPDF: characters with text-extractor boxes (advance width by
// one font size, from the font's descent), straight lines, axis-parallel
// rectangles and other paths.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table_finder.hpp"

namespace dalmiro::tables {

struct PageContent {
    double width = 0;   // from the MediaBox (swapped for a quarter-turn /Rotate)
    double height = 0;
    PageObjects objects;  // x from the MediaBox's left edge, top from its top edge
};

// Opens the PDF, collects the objects of each page in document order and
// closes it on every path. Throws dalmiro::PdfError with MuPDF's message when
// the file cannot be opened or read, and when it needs a password. A document
// without pages gives an empty list.
std::vector<PageContent> read_page_objects(const std::string& path);

// Descent (ems, <= 0) that a text extractor uses for a font given only its
// /BaseFont name, or nullopt when the name is not one of the standard fonts.
std::optional<double> standard_font_descent(std::string_view base_font);

}  // namespace dalmiro::tables
