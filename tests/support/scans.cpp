/*
 * Turns the pages of a PDF into grey images that look scanned, and writes such images back as a
 * PDF with one image per page. scan_pages renders each page with MuPDF, turns it with Leptonica
 * and then adds specks; save_image_pdf takes any list of images, so the output of blank_page and
 * photo_page can go through it too. GreyImage is the common form between the steps, with its rows
 * packed without padding, while MuPDF and Leptonica rows may be padded and are copied row by row.
 * Each public call that uses MuPDF makes its own Context, which must outlive every handle created
 * from it. All noise comes from seeds.
 */
#include "support/scans.hpp"

#include "support/mupdf_calls.hpp"

#include <allheaders.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

namespace dalmiro::testing {
namespace {

// Owns one MuPDF context. Declare it before any handle that uses it: locals are destroyed in
// reverse order, and the handles need a live context to drop their objects.
class Context {
public:
    Context() : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
        if (ctx_ == nullptr) throw std::runtime_error("cannot create MuPDF context");
        fz_register_document_handlers(ctx_);
        // Empty callbacks replace MuPDF's default ones, which print to standard error, so its
        // messages stay out of test output.
        fz_set_warning_callback(
            ctx_, [](void*, const char*) {}, nullptr);
        fz_set_error_callback(
            ctx_, [](void*, const char*) {}, nullptr);
    }
    ~Context() { fz_drop_context(ctx_); }
    // A copy would drop the same context twice.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    fz_context* get() const { return ctx_; }

private:
    fz_context* ctx_;
};

using Document = Owned<fz_document, fz_drop_document>;
using PdfDocument = Owned<pdf_document, pdf_drop_document>;
using Page = Owned<fz_page, fz_drop_page>;
using Pixmap = Owned<fz_pixmap, fz_drop_pixmap>;
using Image = Owned<fz_image, fz_drop_image>;
using Object = Owned<pdf_obj, pdf_drop_obj>;
using Buffer = Owned<fz_buffer, fz_drop_buffer>;

// pixDestroy takes the address of a pointer and sets it to null, so the by-value parameter serves
// as the variable it clears.
struct PixDeleter {
    void operator()(PIX* pix) const noexcept { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<PIX, PixDeleter>;

// Leptonica stores rows as 32-bit words, so a row of 10 pixels takes 3 words, 12 bytes.
// SET_DATA_BYTE also hides the byte order within a word; a plain memcpy of a row would swap pixels
// on little-endian machines.
PixHandle to_pix(const GreyImage& image) {
    PixHandle pix(pixCreate(image.width, image.height, 8));
    if (!pix) throw std::bad_alloc();
    for (int y = 0; y < image.height; ++y) {
        l_uint32* line = pixGetData(pix.get()) + static_cast<std::ptrdiff_t>(y) * pixGetWpl(pix.get());
        for (int x = 0; x < image.width; ++x)
            SET_DATA_BYTE(line, x, image.pixels[static_cast<std::size_t>(y) * image.width + x]);
    }
    return pix;
}

// Reads one byte per pixel, so the pix must be 8 bits deep. The resolution is passed in because
// to_pix does not store it in the pix.
GreyImage from_pix(PIX* pix, double dpi) {
    GreyImage image{pixGetWidth(pix), pixGetHeight(pix), dpi, {}};
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const l_uint32* line = pixGetData(pix) + static_cast<std::ptrdiff_t>(y) * pixGetWpl(pix);
        for (int x = 0; x < image.width; ++x) image.at(x, y) = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
    }
    return image;
}

// Turns about the centre; a positive angle is clockwise. The two zeros for width and height keep
// the canvas at its size: corners that leave it are cut off and white fills the gaps.
GreyImage turned(const GreyImage& image, double degrees) {
    if (degrees == 0) return image;
    const PixHandle pix = to_pix(image);
    const float radians = static_cast<float>(degrees * std::numbers::pi / 180);
    const PixHandle out(pixRotate(pix.get(), radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
    if (!out) throw std::bad_alloc();
    return from_pix(out.get(), image.dpi);
}

// Draws square dots in place. At 300 dpi an A4 page has 2481 × 3507 pixels, so 100 per million
// gives 870 dots. Positions stop at width - 2 and height - 2 so that a two-pixel dot still fits,
// which means the image must be at least 2 × 2. Dots may overlap, and a later one takes its shade
// from the pixel it finds, even one set by an earlier dot.
void speckle(GreyImage& image, double per_million, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x_of(0, image.width - 2);
    std::uniform_int_distribution<int> y_of(0, image.height - 2);
    std::uniform_int_distribution<int> size_of(1, 2);
    const auto count = static_cast<long>(per_million * image.width * image.height / 1e6);
    for (long i = 0; i < count; ++i) {
        const int x = x_of(random);
        const int y = y_of(random);
        const int size = size_of(random);
        // A dark dot on paper, a pale one on ink.
        const std::uint8_t value = image.at(x, y) > 128 ? 40 : 235;
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx) image.at(x + dx, y + dy) = value;
    }
}

// `number` counts from 0. Page space has 72 units per inch, so 300 dpi scales by about 4.17. The
// final 0 asks for no alpha channel, leaving one byte per pixel as GreyImage needs.
GreyImage rendered(fz_context* ctx, fz_document* doc, int number, double dpi) {
    const Page page(ctx, mupdf_call(ctx, [=] { return fz_load_page(ctx, doc, number); }));
    fz_page* p = page.get();
    const float scale = static_cast<float>(dpi / 72);
    const Pixmap pixmap(ctx, mupdf_call(ctx, [=] {
                            return fz_new_pixmap_from_page(ctx, p, fz_scale(scale, scale), fz_device_gray(ctx), 0);
                        }));
    const fz_pixmap* px = pixmap.get();
    GreyImage image{px->w, px->h, dpi, {}};
    image.pixels.resize(static_cast<std::size_t>(px->w) * px->h);
    for (int y = 0; y < px->h; ++y)
        std::memcpy(&image.at(0, y), px->samples + static_cast<std::ptrdiff_t>(y) * px->stride,
                    static_cast<std::size_t>(px->w));
    return image;
}

// Wraps the samples in ever larger objects: pixmap, image, image object in the document, resources
// naming it Im0, and a page whose content draws it. The name in the resources and the one in the
// operators must agree.
void add_image_page(fz_context* ctx, pdf_document* doc, const GreyImage& image) {
    const Pixmap pixmap(ctx, mupdf_call(ctx, [&] {
                            return fz_new_pixmap(ctx, fz_device_gray(ctx), image.width, image.height, nullptr, 0);
                        }));
    fz_pixmap* px = pixmap.get();
    for (int y = 0; y < image.height; ++y)
        std::memcpy(px->samples + static_cast<std::ptrdiff_t>(y) * px->stride,
                    image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width));
    const Image img(ctx, mupdf_call(ctx, [=] { return fz_new_image_from_pixmap(ctx, px, nullptr); }));
    fz_image* picture = img.get();
    const Object ref(ctx, mupdf_call(ctx, [=] { return pdf_add_image(ctx, doc, picture); }));
    pdf_obj* image_ref = ref.get();
    const Object res(ctx, mupdf_call(ctx, [=] { return pdf_new_dict(ctx, doc, 1); }));
    pdf_obj* resources = res.get();
    mupdf_call(ctx, [=] {
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts(ctx, xobjects, "Im0", image_ref);
    });
    // Pixels become points at the image's own dpi, which must not be 0: 2481 pixels at 300 dpi
    // make 595.44 points.
    const double width = image.width * 72 / image.dpi;
    const double height = image.height * 72 / image.dpi;
    // PDF draws an image in the unit square, and `cm` stretches that square over the whole page.
    // std::to_string writes no exponent, which PDF numbers do not allow.
    const std::string operators = "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im0 Do Q";
    const Buffer contents(ctx, mupdf_call(ctx, [&] {
                              return fz_new_buffer_from_copied_data(
                                  ctx, reinterpret_cast<const unsigned char*>(operators.data()), operators.size());
                          }));
    fz_buffer* content = contents.get();
    const fz_rect box = fz_make_rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    const Object page(ctx, mupdf_call(ctx, [=] { return pdf_add_page(ctx, doc, box, 0, resources, content); }));
    pdf_obj* added = page.get();
    // pdf_add_page only creates the page object; this call puts it into the page tree, and -1
    // means after the last page.
    mupdf_call(ctx, [=] { pdf_insert_page(ctx, doc, -1, added); });
}

// A4 in inches times the dpi. Grain of ±4 around 250 keeps every pixel within 246 to 254, so the
// byte cannot wrap.
GreyImage paper(double dpi, std::uint32_t seed) {
    const int width = static_cast<int>(std::lround(8.27 * dpi));
    const int height = static_cast<int>(std::lround(11.69 * dpi));
    GreyImage image{width, height, dpi, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 250)};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-4, 4);
    for (std::uint8_t& p : image.pixels) p = static_cast<std::uint8_t>(p + grain(random));
    return image;
}

}  // namespace

std::vector<GreyImage> scan_pages(const std::filesystem::path& source, const ScanSettings& settings) {
    const Context context;
    fz_context* ctx = context.get();
    const std::string file = source.string();
    const Document document(ctx, mupdf_call(ctx, [&] { return fz_open_document(ctx, file.c_str()); }));
    fz_document* doc = document.get();
    const int pages = mupdf_call(ctx, [=] { return fz_count_pages(ctx, doc); });
    std::vector<GreyImage> out;
    for (int i = 0; i < pages; ++i) {
        // Specks come after the turn, so they keep hard edges and are not blurred by its
        // interpolation. Adding the page index to the seed gives each page its own pattern.
        GreyImage image = turned(rendered(ctx, doc, i, settings.dpi), settings.turn_degrees);
        speckle(image, settings.specks_per_million, settings.seed + static_cast<std::uint32_t>(i));
        out.push_back(std::move(image));
    }
    return out;
}

void save_image_pdf(const std::vector<GreyImage>& pages, const std::filesystem::path& target) {
    const Context context;
    fz_context* ctx = context.get();
    const PdfDocument document(ctx, mupdf_call(ctx, [=] { return pdf_create_document(ctx); }));
    pdf_document* doc = document.get();
    for (const GreyImage& page : pages) add_image_page(ctx, doc, page);
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1;
    options.do_compress_images = 1;
    const std::string file = target.string();
    pdf_write_options* opts = &options;
    mupdf_call(ctx, [&] { pdf_save_document(ctx, doc, file.c_str(), opts); });
}

void save_scan(const std::filesystem::path& source, const std::filesystem::path& target, const ScanSettings& settings) {
    save_image_pdf(scan_pages(source, settings), target);
}

GreyImage blank_page(double dpi, std::uint32_t seed) { return paper(dpi, seed); }

// Takes only the size from paper(), since every pixel is overwritten. The waves and shapes are
// laid out in fractions of the page, so a seed gives the same picture at any dpi, apart from the
// grain.
GreyImage photo_page(double dpi, std::uint32_t seed) {
    GreyImage image = paper(dpi, seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
    std::uniform_real_distribution<double> wave(2, 9);
    // The initialisers run from left to right, so a seed fixes which draw each variable gets.
    const double a = phase(random), b = phase(random), fa = wave(random), fb = wave(random);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double u = static_cast<double>(x) / image.width;
            const double v = static_cast<double>(y) / image.height;
            // The waves give 128 ± 70 and the slope adds ±20, so levels lie between 38 and 218
            // before the grain of ±12.
            double level = 128 + 70 * std::sin(fa * u * 3 + a) * std::cos(fb * v * 2 + b) + 40 * (v - 0.5);
            // A dark object with hard edges, as in a picture of something.
            if (std::hypot(u - 0.55, v - 0.45) < 0.18) level = 35 + 20 * u;
            if (v > 0.72 && v < 0.74) level = 20;  // a horizon
            image.at(x, y) = static_cast<std::uint8_t>(std::clamp(level + grain(random), 0.0, 255.0));
        }
    return image;
}

// Resolved once, on the first call; a relative path is taken from the working directory of that
// moment.
const std::filesystem::path& tessdata_dir() {
    static const std::filesystem::path dir = std::filesystem::absolute(DALMIRO_TESSDATA_DIR);
    return dir;
}

}  // namespace dalmiro::testing
