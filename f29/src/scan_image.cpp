#include "scan_image.hpp"

#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

// MuPDF reports errors with setjmp/longjmp: the MuPDF calls below run
// through mupdf_call (mupdf_support.hpp) and hold no C++ object with a
// destructor; what MuPDF hands out is owned by holders dropped outside it.

namespace dalmiro::f29 {
namespace {

// ---------------------------------------------------------------- the page's one image

// Counts what a page paints: a scan paints one image and nothing else.
// MuPDF allocates it zero-filled.
struct ImageProbe {
    fz_device super;
    int images;
    int other;  // paths, text, shadings, masks
    fz_image* image;  // the first image, kept
    fz_matrix ctm;
};

void probe_fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float, fz_color_params) {
    auto* probe = reinterpret_cast<ImageProbe*>(dev);
    if (probe->images++ == 0) {
        probe->image = fz_keep_image(ctx, image);
        probe->ctm = ctm;
    }
}

void probe_other_path(fz_context*, fz_device* dev, const fz_path*, int, fz_matrix, fz_colorspace*, const float*, float,
                      fz_color_params) {
    ++reinterpret_cast<ImageProbe*>(dev)->other;
}
void probe_stroke_path(fz_context*, fz_device* dev, const fz_path*, const fz_stroke_state*, fz_matrix, fz_colorspace*,
                       const float*, float, fz_color_params) {
    ++reinterpret_cast<ImageProbe*>(dev)->other;
}
void probe_fill_text(fz_context*, fz_device* dev, const fz_text*, fz_matrix, fz_colorspace*, const float*, float,
                     fz_color_params) {
    ++reinterpret_cast<ImageProbe*>(dev)->other;
}
void probe_stroke_text(fz_context*, fz_device* dev, const fz_text*, const fz_stroke_state*, fz_matrix, fz_colorspace*,
                       const float*, float, fz_color_params) {
    ++reinterpret_cast<ImageProbe*>(dev)->other;
}
void probe_fill_shade(fz_context*, fz_device* dev, fz_shade*, fz_matrix, float, fz_color_params) {
    ++reinterpret_cast<ImageProbe*>(dev)->other;
}
void probe_fill_image_mask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_colorspace*, const float*, float,
                           fz_color_params) {
    ++reinterpret_cast<ImageProbe*>(dev)->other;
}
void probe_drop(fz_context* ctx, fz_device* dev) {
    auto* probe = reinterpret_cast<ImageProbe*>(dev);
    fz_drop_image(ctx, probe->image);
    probe->image = nullptr;
}

class DeviceHolder {
public:
    DeviceHolder(fz_context* ctx, fz_device* dev) : ctx_(ctx), dev_(dev) {}
    ~DeviceHolder() { fz_drop_device(ctx_, dev_); }
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

private:
    fz_context* ctx_;
    fz_device* dev_;
};

class PixmapHolder {
public:
    PixmapHolder(fz_context* ctx, fz_pixmap* pixmap) : ctx_(ctx), pixmap_(pixmap) {}
    ~PixmapHolder() { fz_drop_pixmap(ctx_, pixmap_); }
    PixmapHolder(const PixmapHolder&) = delete;
    PixmapHolder& operator=(const PixmapHolder&) = delete;
    fz_pixmap* get() const { return pixmap_; }

private:
    fz_context* ctx_;
    fz_pixmap* pixmap_;
};

// A scan's image is taken at its own resolution when it is in this range;
// outside it the page is rendered at kRenderDpi instead.
constexpr double kMinImageDpi = 150;
constexpr double kMaxImageDpi = 600;

struct PageScanImage {
    fz_pixmap* pixmap = nullptr;  // owned by the caller
    double scale = 0;
};

// The page's pixels when the page paints exactly one upright image over its
// whole area, decoded in grey; no pixmap otherwise.
PageScanImage sole_image_pixels(const PdfPage& page) {
    fz_context* ctx = page.ctx();
    fz_page* p = page.get();
    const fz_rect bounds = page.bounds();
    ImageProbe* probe = nullptr;
    mupdf_call(ctx, [&] {
        probe = fz_new_derived_device(ctx, ImageProbe);
        probe->super.fill_image = probe_fill_image;
        probe->super.fill_path = probe_other_path;
        probe->super.stroke_path = probe_stroke_path;
        probe->super.fill_text = probe_fill_text;
        probe->super.stroke_text = probe_stroke_text;
        probe->super.fill_shade = probe_fill_shade;
        probe->super.fill_image_mask = probe_fill_image_mask;
        probe->super.drop_device = probe_drop;
    });
    const DeviceHolder holder(ctx, &probe->super);
    mupdf_call(ctx, [&] {
        fz_run_page(ctx, p, &probe->super, fz_identity, nullptr);
        fz_close_device(ctx, &probe->super);
    });
    if (probe->images != 1 || probe->other != 0) return {};
    const fz_matrix m = probe->ctm;
    const double tolerance = 1;  // points
    if (m.b != 0 || m.c != 0 || m.a <= 0 || m.d <= 0) return {};
    if (std::abs(m.e - bounds.x0) > tolerance || std::abs(m.f - bounds.y0) > tolerance ||
        std::abs(m.e + m.a - bounds.x1) > tolerance || std::abs(m.f + m.d - bounds.y1) > tolerance)
        return {};
    const double scale_x = static_cast<double>(probe->image->w) / m.a;
    const double scale_y = static_cast<double>(probe->image->h) / m.d;
    if (std::abs(scale_x - scale_y) > 0.02 * scale_x) return {};
    if (scale_x * 72 < kMinImageDpi || scale_x * 72 > kMaxImageDpi) return {};

    fz_image* image = probe->image;
    fz_pixmap* decoded = nullptr;
    mupdf_call(ctx, [&] { decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr); });
    const PixmapHolder decoded_holder(ctx, decoded);
    fz_pixmap* grey = nullptr;
    mupdf_call(ctx, [&] {
        if (decoded->n == 1 && !decoded->alpha)
            grey = fz_keep_pixmap(ctx, decoded);
        else if (!decoded->alpha)
            grey = fz_convert_pixmap(ctx, decoded, fz_device_gray(ctx), nullptr, nullptr, fz_default_color_params, 0);
    });
    return {grey, scale_x};
}

// The page drawn in grey at kRenderDpi over its bounds.
PageScanImage rendered_pixels(const PdfPage& page) {
    fz_context* ctx = page.ctx();
    fz_page* p = page.get();
    const float scale = static_cast<float>(kRenderDpi / 72);
    fz_pixmap* pixmap = nullptr;
    mupdf_call(ctx, [&] { pixmap = fz_new_pixmap_from_page(ctx, p, fz_scale(scale, scale), fz_device_gray(ctx), 0); });
    return {pixmap, kRenderDpi / 72};
}

// A copy of a grey MuPDF pixmap as a Leptonica image.
PixHandle leptonica_copy(const fz_pixmap* pixmap) {
    PixHandle pix = made(pixCreateNoInit(pixmap->w, pixmap->h, 8));
    l_uint32* data = pixGetData(pix.get());
    const int words_per_line = pixGetWpl(pix.get());
    for (int y = 0; y < pixmap->h; ++y)
        std::memcpy(data + static_cast<std::ptrdiff_t>(y) * words_per_line,
                    pixmap->samples + static_cast<std::ptrdiff_t>(y) * pixmap->stride,
                    static_cast<std::size_t>(pixmap->w));
    // Leptonica keeps the bytes of a word in big-endian order.
    pixEndianByteSwap(pix.get());
    return pix;
}

// ---------------------------------------------------------------- straightening

// Below this, Leptonica's skew finding is not sure of its angle.
constexpr float kMinSkewConfidence = 3.0F;
// Turns smaller than this are left alone.
constexpr double kMinTurnDegrees = 0.05;
// How the image is turned straight.
constexpr l_int32 kTurnMethod = L_ROTATE_SHEAR;
// Dark pixels: below this grey level (the paper is 255).
constexpr int kInkThreshold = 160;
// Specks: blobs of ink this small in both directions, this far from any
// other ink, are noise.
constexpr double kSpeckPoints = 0.5;
constexpr double kSpeckDistancePoints = 1.2;

PixHandle ink_of(PIX* grey) { return made(pixThresholdToBinary(grey, kInkThreshold)); }

// Whitens in `grey` the pixels of `mask` and their neighbours within
// `reach` pixels.
void whiten(PIX* grey, PIX* mask, int reach) {
    const int size = 2 * reach + 1;
    const PixHandle grown = made(pixDilateBrick(nullptr, mask, size, size));
    pixSetMasked(grey, grown.get(), 255);
}

// Removes the specks that stand apart from the characters (a dot or a comma
// stands beside its letter's box), and whitens them in the grey image.
void remove_specks(PageImage& image) {
    const int speck = std::max(1, static_cast<int>(std::lround(kSpeckPoints * image.scale)));
    const PixHandle larger =
        made(pixSelectBySize(image.ink.get(), speck + 1, speck + 1, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr));
    const PixHandle small = made(pixSubtract(nullptr, image.ink.get(), larger.get()));
    const BoxaHandle boxes = made(pixConnComp(larger.get(), nullptr, 8));
    const PixHandle near = made(pixCreate(pixGetWidth(larger.get()), pixGetHeight(larger.get()), 1));
    const int reach = static_cast<int>(std::lround(kSpeckDistancePoints * image.scale));
    for (int i = 0; i < boxaGetCount(boxes.get()); ++i) {
        const BOX* b = boxes->box[i];
        const BoxHandle around = made(boxCreate(b->x - reach, b->y - reach, b->w + 2 * reach, b->h + 2 * reach));
        pixSetInRect(near.get(), around.get());
    }
    const PixHandle apart = made(pixSubtract(nullptr, small.get(), near.get()));
    whiten(image.grey.get(), apart.get(), 1);
    pixSubtract(image.ink.get(), image.ink.get(), apart.get());
}

// A coarser scan is enlarged to kRenderDpi once its specks are gone: the
// engine reads a digit of a few pixels surely only when it is larger.
constexpr double kMinReadDpi = 250;

void enlarge(PageImage& image, double factor) {
    const auto f = static_cast<float>(factor);
    image.grey = made(pixScaleGrayLI(image.grey.get(), f, f));
    image.ink = ink_of(image.grey.get());
    image.scale *= factor;
}

}  // namespace

PageImage page_image(PixHandle grey, double scale) {
    PageImage image;
    image.scale = scale;
    image.width = pixGetWidth(grey.get()) / scale;
    image.height = pixGetHeight(grey.get()) / scale;
    PixHandle ink = ink_of(grey.get());
    float angle = 0;
    float confidence = 0;
    if (pixFindSkew(ink.get(), &angle, &confidence) == 0 && confidence >= kMinSkewConfidence &&
        std::abs(angle) >= kMinTurnDegrees) {
        const float radians = angle * std::numbers::pi_v<float> / 180;
        grey = made(pixRotate(grey.get(), radians, kTurnMethod, L_BRING_IN_WHITE, 0, 0));
        ink = ink_of(grey.get());
        image.skew_degrees = -angle;
    }
    image.grey = std::move(grey);
    image.ink = std::move(ink);
    image.scanned_dpi = image.dpi();
    remove_specks(image);
    if (image.dpi() < kMinReadDpi) enlarge(image, kRenderDpi / image.dpi());
    return image;
}

PageImage page_image(const PdfPage& page) {
    PageScanImage pixels = sole_image_pixels(page);
    if (pixels.pixmap == nullptr) pixels = rendered_pixels(page);
    const PixmapHolder holder(page.ctx(), pixels.pixmap);
    return page_image(leptonica_copy(pixels.pixmap), pixels.scale);
}

// ---------------------------------------------------------------- rulings

namespace {

// A ruling is at least this long: longer than any stroke of a letter, shorter
// than a table's side.
constexpr double kMinHorizontalRuling = 15;
constexpr double kMinVerticalRuling = 9;
// A piece of a broken ruling: shorter, but in line with a ruling (within
// kRulingInLine across it) and at most kMaxRulingGap from it.
constexpr double kMinRulingPiece = 4;
constexpr double kMaxRulingGap = 3;
constexpr double kRulingInLine = 0.6;
// And at most this thick: thicker runs are filled areas or pictures.
constexpr double kMaxRulingThickness = 2.5;
// The smallest blob that counts as a character: a minus sign's width.
constexpr double kGlyphPoints = 1.1;
// How far after a character a dot or a comma stands.
constexpr double kDotReachPoints = 1.3;
// How far the blur of a ruling reaches beyond its dark pixels.
constexpr double kRulingBlurPoints = 0.5;

std::vector<BOX*> components(PIX* pix, BoxaHandle& keep) {
    keep = made(pixConnComp(pix, nullptr, 8));
    std::vector<BOX*> boxes;
    const int n = boxaGetCount(keep.get());
    for (int i = 0; i < n; ++i) boxes.push_back(keep->box[i]);
    return boxes;
}

}  // namespace

namespace {

// A run of ink along one direction: its extent along it and where its middle
// stands across it, in pixels.
struct Run {
    int from = 0, to = 0;
    double across = 0;
    const BOX* box = nullptr;
};

// The rulings among the thin runs of `opened`: those at least `min_length`
// long, and the shorter pieces in line with one of them (within `in_line`
// across) and at most `max_gap` from it or from another such piece (a ruling
// broken by a speck or a dropout of the scanner).
std::vector<const BOX*> ruling_runs(PIX* opened, bool horizontal, double min_length, double max_gap,
                                    double max_thickness, double in_line, BoxaHandle& keep) {
    std::vector<Run> runs;
    for (const BOX* b : components(opened, keep)) {
        if ((horizontal ? b->h : b->w) > max_thickness) continue;
        Run r;
        r.from = horizontal ? b->x : b->y;
        r.to = r.from + (horizontal ? b->w : b->h);
        r.across = horizontal ? b->y + b->h / 2.0 : b->x + b->w / 2.0;
        r.box = b;
        runs.push_back(r);
    }
    std::vector<bool> taken(runs.size(), false);
    for (std::size_t i = 0; i < runs.size(); ++i) taken[i] = runs[i].to - runs[i].from >= min_length;
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (taken[i]) continue;
            for (std::size_t j = 0; j < runs.size() && !taken[i]; ++j) {
                if (!taken[j] || std::abs(runs[i].across - runs[j].across) > in_line) continue;
                const int gap = std::max(runs[i].from - runs[j].to, runs[j].from - runs[i].to);
                if (gap <= max_gap) taken[i] = grew = true;
            }
        }
    }
    std::vector<const BOX*> kept;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (taken[i]) kept.push_back(runs[i].box);
    return kept;
}

}  // namespace

Rulings find_rulings(const PageImage& image) {
    const double s = image.scale;
    const auto pixels = [s](double points) { return std::max(3, static_cast<int>(std::lround(points * s))); };
    // A straightened line steps by a pixel here and there: widened by a pixel
    // across its length first, it stays one run from end to end.
    const PixHandle tall = made(pixDilateBrick(nullptr, image.ink.get(), 1, 3));
    const PixHandle wide = made(pixDilateBrick(nullptr, image.ink.get(), 3, 1));
    const PixHandle across = made(pixOpenCompBrickExtendDwa(nullptr, tall.get(), pixels(kMinRulingPiece), 1));
    const PixHandle down = made(pixOpenCompBrickExtendDwa(nullptr, wide.get(), 1, pixels(kMinRulingPiece)));
    Rulings rulings;
    const double max_thickness = kMaxRulingThickness * s;
    const double gap = kMaxRulingGap * s;
    const double in_line = kRulingInLine * s;
    const PixHandle kept = made(pixCreate(pixGetWidth(across.get()), pixGetHeight(across.get()), 1));
    BoxaHandle boxes;
    for (const BOX* b : ruling_runs(across.get(), true, kMinHorizontalRuling * s, gap, max_thickness, in_line, boxes)) {
        const double y = (b->y + b->h / 2.0) / s;
        rulings.horizontal.push_back({b->x / s, y, (b->x + b->w) / s, y});
        pixSetInRect(kept.get(), const_cast<BOX*>(b));
    }
    for (const BOX* b : ruling_runs(down.get(), false, kMinVerticalRuling * s, gap, max_thickness, in_line, boxes)) {
        const double x = (b->x + b->w / 2.0) / s;
        rulings.vertical.push_back({x, b->y / s, x, (b->y + b->h) / s});
        pixSetInRect(kept.get(), const_cast<BOX*>(b));
    }
    const PixHandle both = made(pixOr(nullptr, across.get(), down.get()));
    rulings.mask = made(pixAnd(nullptr, both.get(), kept.get()));
    return rulings;
}

void erase_rulings(PageImage& image, const Rulings& rulings) {
    const int reach = std::max(1, static_cast<int>(std::lround(kRulingBlurPoints * image.scale)));
    const PixHandle grown = made(pixDilateBrick(nullptr, rulings.mask.get(), 2 * reach + 1, 2 * reach + 1));
    pixSetMasked(image.grey.get(), grown.get(), 255);
    pixSubtract(image.ink.get(), image.ink.get(), grown.get());
}

PixelRect pixel_rect(const PageImage& image, const Box& box) {
    const int w = pixGetWidth(image.grey.get());
    const int h = pixGetHeight(image.grey.get());
    const int x0 = std::clamp(static_cast<int>(std::lround(box.x0 * image.scale)), 0, w);
    const int y0 = std::clamp(static_cast<int>(std::lround(box.top * image.scale)), 0, h);
    const int x1 = std::clamp(static_cast<int>(std::lround(box.x1 * image.scale)), 0, w);
    const int y1 = std::clamp(static_cast<int>(std::lround(box.bottom * image.scale)), 0, h);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<PixelRect> ink_blobs(const PageImage& image, const PixelRect& rect) {
    std::vector<PixelRect> blobs;
    if (rect.empty()) return blobs;
    const BoxHandle clip = made(boxCreate(rect.x, rect.y, rect.w, rect.h));
    const PixHandle part = made(pixClipRectangle(image.ink.get(), clip.get(), nullptr));
    BoxaHandle boxes;
    for (const BOX* b : components(part.get(), boxes)) blobs.push_back({rect.x + b->x, rect.y + b->y, b->w, b->h});
    return blobs;
}

void clear_specks_in(PageImage& image, const PixelRect& cell) {
    const std::vector<PixelRect> blobs = ink_blobs(image, cell);
    std::vector<PixelRect> glyphs;
    for (const PixelRect& b : blobs)
        if (is_glyph(image, b)) glyphs.push_back(b);
    if (glyphs.size() == blobs.size()) return;
    const int reach = static_cast<int>(std::lround(kDotReachPoints * image.scale));
    // A dot, a comma or a degree sign stands close beside a character; an
    // accent or the dot of an i stands over one.
    const auto belongs = [&](const PixelRect& b) {
        return std::any_of(glyphs.begin(), glyphs.end(), [&](const PixelRect& g) {
            const int bottom = b.y + b.h, g_bottom = g.y + g.h;
            const bool on_baseline = bottom >= g_bottom - g.h / 5 && bottom <= g_bottom + g.h * 2 / 5;
            const bool at_top = b.y >= g.y - g.h / 5 && b.y <= g.y + g.h / 4;
            const int gap_after = b.x - (g.x + g.w);
            const int gap_before = g.x - (b.x + b.w);
            const bool follows = gap_after >= -1 && gap_after <= reach && (on_baseline || at_top);
            const bool precedes = gap_before >= -1 && gap_before <= reach && on_baseline;
            const bool over = b.x < g.x + g.w && b.x + b.w > g.x && bottom <= g.y + g.h / 3 && bottom >= g.y - g.h;
            return follows || precedes || over;
        });
    };
    for (const PixelRect& b : blobs) {
        if (is_glyph(image, b) || belongs(b)) continue;
        const BoxHandle speck = made(boxCreate(b.x, b.y, b.w, b.h));
        pixSetInRectArbitrary(image.grey.get(), speck.get(), 255);
        pixClearInRect(image.ink.get(), speck.get());
    }
}

double ink_share(const PageImage& image, const PixelRect& blob) {
    if (blob.empty()) return 0;
    const BoxHandle box = made(boxCreate(blob.x, blob.y, blob.w, blob.h));
    l_int32 dark = 0;
    pixCountPixelsInRect(image.ink.get(), box.get(), &dark, nullptr);
    return static_cast<double>(dark) / (static_cast<double>(blob.w) * blob.h);
}

bool is_glyph(const PageImage& image, const PixelRect& blob) {
    const double min_size = kGlyphPoints * image.scale;
    return blob.w >= min_size || blob.h >= min_size;
}

}  // namespace dalmiro::f29
