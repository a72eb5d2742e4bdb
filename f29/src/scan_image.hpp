#pragma once
// A page without text as an image: its one full-page image taken as it is,
// or the page rendered by MuPDF, in grey; straightened; its ruling lines
// found as boxes in points and erased, so that what is left in each cell is
// its text.

#include "leptonica_support.hpp"
#include "mupdf_support.hpp"
#include "table_finder.hpp"

#include <vector>

namespace dalmiro::f29 {

// The resolution a page is rendered at when it is not one image already.
inline constexpr double kRenderDpi = 300;

struct PageImage {
    PixHandle grey;  // 8 bpp, covering the page's bounds
    PixHandle ink;  // 1 bpp, the dark pixels of grey without specks
    double scale = 0;  // pixels per point
    double width = 0, height = 0;  // the page's size in points
    double skew_degrees = 0;  // the page's clockwise turn, measured and undone
    double scanned_dpi = 0;  // of the scan, before a coarse one is enlarged
    double dpi() const { return scale * 72; }
};

// The page as a grey image (straightened, specks removed). Throws
// MupdfError when MuPDF cannot draw the page.
PageImage page_image(const PdfPage& page);

// The same from an image already in memory (8 bpp), `scale` pixels per
// point, for tests and benchmarks.
PageImage page_image(PixHandle grey, double scale);

struct Rulings {
    std::vector<Box> horizontal;  // in points: top == bottom
    std::vector<Box> vertical;  // x0 == x1
    PixHandle mask;  // the pixels of the rulings, 1 bpp
};

// Long thin straight runs of ink, horizontal and vertical: the ruling lines
// of the page's tables.
Rulings find_rulings(const PageImage& image);

// Whitens the rulings' pixels and their blurred edges, in the grey image and
// in the ink.
void erase_rulings(PageImage& image, const Rulings& rulings);

// A rectangle of the image in pixels.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

// The pixels of a box in points, clipped to the image.
PixelRect pixel_rect(const PageImage& image, const Box& box);

// The boxes of the blobs of ink in `rect` (specks removed), in image pixels.
std::vector<PixelRect> ink_blobs(const PageImage& image, const PixelRect& rect);

// Whitens, inside a cell, the specks that are no part of its text: a dot, a
// comma or a degree sign follows a character closely, an accent stands over
// one; any other small blob is a speck.
void clear_specks_in(PageImage& image, const PixelRect& cell);

// The share of a blob's box that its ink covers.
double ink_share(const PageImage& image, const PixelRect& blob);

// A blob big enough to be a character or part of one: at least a minus
// sign's width in one direction (a dot alone is not a cell's text).
bool is_glyph(const PageImage& image, const PixelRect& blob);

}  // namespace dalmiro::f29
