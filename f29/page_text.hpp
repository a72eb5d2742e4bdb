#pragma once
// Plain text of a PDF page as MuPDF's structured text gives it, printed line by
// line in extraction order, whole or restricted to a clip rectangle.

#include <string>

#include "f29/mupdf_support.hpp"

namespace dalmiro {

// UTF-8 text of `page`; `clip` (page space, top-left origin) or nullptr for the
// whole page. A character is kept only when its whole box (ascender to
// descender, origin to advance) lies inside the clip; each line that kept a
// character ends in "\n". A rotated page is read as if unrotated, while the
// clip keeps the coordinates given. Throws mupdf::Error.
std::string page_text(const mupdf::Page& page, const fz_rect* clip);

}  // namespace dalmiro
