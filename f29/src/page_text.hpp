#pragma once
// Plain text of a PDF page as MuPDF's structured text gives it, printed line by
// line in extraction order, whole or restricted to a clip rectangle.

#include "mupdf_support.hpp"

#include <string>

namespace dalmiro::f29 {

// Where the form prints its identity: the right 35 % of the first page's
// width and the top 20 % of its height, from its bounds.
fz_rect metadata_area(const fz_rect& bounds);

// UTF-8 text of `page`; `clip` (page space, top-left origin) or nullptr for the
// whole page. A character is kept only when its whole box (ascender to
// descender, origin to advance) lies inside the clip; each line that kept a
// character ends in "\n". A rotated page is read as if unrotated, while the
// clip keeps the coordinates given. Throws MupdfError.
std::string page_text(const PdfPage& page, const fz_rect* clip);

// The same text, collected by a device that another interpretation of the
// page feeds (see page_objects.hpp): device() receives the page in page space
// (contents, then annotations and widgets), finish() gives the text. Both
// throw MupdfError.
class PageTextCapture {
public:
    PageTextCapture(const PdfPage& page, const fz_rect& clip);
    ~PageTextCapture();
    PageTextCapture(const PageTextCapture&) = delete;
    PageTextCapture& operator=(const PageTextCapture&) = delete;

    fz_device* device() const { return dev_; }
    // Runs the page's annotations and widgets, which follow its contents.
    void run_annotations(const PdfPage& page);
    std::string finish();

private:
    fz_context* ctx_;
    fz_stext_page* text_ = nullptr;
    fz_device* dev_ = nullptr;
};

}  // namespace dalmiro::f29
