#pragma once
// The objects a ruling-line table finder works on, collected from every page
// of a PDF with MuPDF: characters with text-extractor boxes (advance width by
// one font size, from the font's descent), straight lines, axis-parallel
// rectangles and other paths.

#include "mupdf_support.hpp"
#include "table_finder.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro::f29 {

struct PageContent {
    double width = 0;  // from the MediaBox (swapped for a quarter-turn /Rotate)
    double height = 0;
    PageObjects objects;  // x from the MediaBox's left edge, top from its top edge
};

// Opens the PDF, collects the objects of each page in document order and
// closes it on every path. Throws dalmiro::f29::PdfError with MuPDF's message when
// the file cannot be opened or read, and when it needs a password. A document
// without pages gives an empty list.
std::vector<PageContent> read_page_objects(const std::string& path);

// The objects of one loaded page. When `also` is given, the same
// interpretation of the page contents feeds that device too, with the
// objects' coordinates (see objects_in_page_space). Throws dalmiro::f29::PdfError
// with MuPDF's message.
PageContent read_page_objects(const PdfPage& page, fz_device* also = nullptr);

// True when the objects of `page` come in MuPDF's unrotated page space (no
// /Rotate, MediaBox and CropBox share their top-left corner): a device fed
// beside the collector then sees what a run of the page on its own shows it.
bool objects_in_page_space(const PdfPage& page);

// Descent (ems, <= 0) that a text extractor uses for a font given only its
// /BaseFont name, or nullopt when the name is not one of the standard fonts.
std::optional<double> standard_font_descent(std::string_view base_font);

}  // namespace dalmiro::f29
