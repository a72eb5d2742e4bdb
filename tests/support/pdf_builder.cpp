/*
 * Builds PDFs in two stages. The PdfBuilder methods append operators and resource descriptions to
 * pages held in memory, and save() then passes pointers to them to write_pdf(), which creates the
 * fonts, resources and pages in MuPDF and writes the file. The drawing methods take y downwards
 * from the top of the page and flip it with the page's height, while raw() passes its operators on
 * unflipped. Text goes through winansi_byte() both when it is written and when it is measured, so
 * text_width() agrees with what the page shows.
 */
#include "support/pdf_builder.hpp"

#include "support/mupdf_calls.hpp"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace dalmiro::testing {
namespace {

// Indexed by the numeric value of Font, so the order must follow that enum. The number of fonts is
// also written as 5 in write_pdf() and add_page(), and the names made there have a single digit.
constexpr std::array<const char*, 5> kBase14Names = {"Helvetica", "Helvetica-Bold", "Courier", "Times-Roman",
                                                     "ZapfDingbats"};

// Value 0 gives "F1". add_page() builds the same names for the page's font dictionary, so both
// must change together.
std::string resource_name(Font font) { return "F" + std::to_string(static_cast<int>(font) + 1); }

// Unicode code points of one UTF-8 text (malformed bytes come out as U+FFFD).
std::vector<int> code_points(std::string_view utf8) {
    std::string copy(utf8);  // fz_chartorune may read up to 4 bytes ahead
    copy.append(4, '\0');
    std::vector<int> out;
    std::size_t i = 0;
    // The bound is the original size, so the zeros appended above are not decoded. A two-byte
    // character such as "ñ" advances i by 2 and adds the one entry 0xF1.
    while (i < utf8.size()) {
        int rune = 0;
        i += static_cast<std::size_t>(fz_chartorune(&rune, copy.c_str() + i));
        out.push_back(rune);
    }
    return out;
}

// WinAnsi byte for a code point, or '?' when the encoding has none.
unsigned char winansi_byte(int cp) {
    if (cp >= 0 && cp < 0x80) return static_cast<unsigned char>(cp);
    // From 0xA0 to 0xFF WinAnsi and Unicode share their numbers: "ó" is 0xF3 in both. Between 0x80
    // and 0x9F they differ, so those bytes are reached through the table, as with U+20AC, which
    // becomes 0x80.
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<unsigned char>(cp);
    static constexpr std::pair<int, unsigned char> kHigh[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
        {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
        {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
        {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    for (const auto& [code, byte] : kHigh)
        if (code == cp) return byte;
    return '?';
}

// One page as save() hands it to the MuPDF work below.
struct PageLayout {
    double width, height;
    int rotate;
    bool image_only;
    // Borrowed from the builder's own pages: the pointers hold for as long as save() runs, and
    // write_pdf() must not keep them.
    const std::string* content;
    const std::vector<PdfBuilder::Resource>* resources;
};

// Owns a MuPDF context.
class Context {
public:
    Context() : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
        // fz_new_context() reports failure by returning null, and without a context there is no
        // MuPDF message to pass on.
        if (ctx_ == nullptr) throw std::runtime_error("cannot create MuPDF context");
    }
    // Each Owned object needs a live context when it drops. Functions here therefore declare their
    // Context first, since locals are destroyed in reverse order.
    ~Context() { fz_drop_context(ctx_); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    fz_context* get() const { return ctx_; }

private:
    fz_context* ctx_;
};

using Document = Owned<pdf_document, pdf_drop_document>;
using Object = Owned<pdf_obj, pdf_drop_obj>;
using Buffer = Owned<fz_buffer, fz_drop_buffer>;
using FontHandle = Owned<fz_font, fz_drop_font>;
using Pixmap = Owned<fz_pixmap, fz_drop_pixmap>;
using Image = Owned<fz_image, fz_drop_image>;
using Stream = Owned<fz_stream, fz_drop_stream>;

// The lexer's buffer, released when it goes.
class LexBuffer {
public:
    explicit LexBuffer(fz_context* ctx) : ctx_(ctx) { pdf_lexbuf_init(ctx_, &buf_, PDF_LEXBUF_SMALL); }
    ~LexBuffer() { pdf_lexbuf_fin(ctx_, &buf_); }
    // Once initialised, the struct points into its own storage, so a copy would point into the
    // original.
    LexBuffer(const LexBuffer&) = delete;
    LexBuffer& operator=(const LexBuffer&) = delete;
    pdf_lexbuf* get() { return &buf_; }

private:
    fz_context* ctx_;
    pdf_lexbuf buf_{};
};

// A buffer holding a copy of `bytes`.
fz_buffer* copied_buffer(fz_context* ctx, const std::string& bytes) {
    // Plain pointer and length, so that the lambda captures no std::string. MuPDF copies the
    // bytes, and the buffer may outlive the string.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    return mupdf_call(ctx, [=] { return fz_new_buffer_from_copied_data(ctx, data, size); });
}

// Parses one object written in PDF syntax.
pdf_obj* parse_object(fz_context* ctx, pdf_document* doc, const std::string& text) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // The memory stream reads `text` in place, so the string has to outlive it. The parsed object
    // is returned as a reference the caller must drop, which add_resource() does through an
    // Object.
    const Stream stream(ctx, mupdf_call(ctx, [=] { return fz_open_memory(ctx, data, size); }));
    LexBuffer lexer(ctx);
    fz_stream* stm = stream.get();
    pdf_lexbuf* buf = lexer.get();
    return mupdf_call(ctx, [=] { return pdf_parse_stm_obj(ctx, doc, stm, buf); });
}

// Adds a resource object to the document and names it in `res`.
void add_resource(fz_context* ctx, pdf_document* doc, pdf_obj* res, const PdfBuilder::Resource& r) {
    const Object obj(ctx, parse_object(ctx, doc, r.object));
    pdf_obj* dict = obj.get();
    // With no stream data the owner holds null, which MuPDF's drop functions accept, and the
    // resource is added as a plain dictionary.
    const Buffer data(ctx, r.stream.empty() ? nullptr : copied_buffer(ctx, r.stream));
    fz_buffer* bytes = data.get();
    // A plain dictionary, or a stream with `bytes` as its data.
    const Object ref(ctx, mupdf_call(ctx, [=] {
                         return bytes ? pdf_add_stream(ctx, doc, bytes, dict, 0) : pdf_add_object(ctx, doc, dict);
                     }));
    const char* category_name = r.category.c_str();
    const char* name = r.name.c_str();
    pdf_obj* added = ref.get();
    mupdf_call(ctx, [=] {
        pdf_obj* category = pdf_dict_gets(ctx, res, category_name);
        // The first resource of a category creates its dictionary and later ones join it. "Font"
        // already exists by now, so a font added by the caller sits beside F1 to F5, and one
        // reusing such a name replaces it on this page. `category` stays valid after the drop
        // because `res` holds a reference.
        if (!category) {
            category = pdf_new_dict(ctx, doc, 1);
            pdf_dict_puts_drop(ctx, res, category_name, category);
        }
        pdf_dict_puts(ctx, category, name, added);
    });
}

// Adds one page after the others: its resources (the five fonts, the white
// image of an image-only page, its own patterns and shadings) and contents.
void add_page(fz_context* ctx, pdf_document* doc, pdf_obj* const (&font_refs)[5], const PageLayout& layout) {
    const Object res(ctx, mupdf_call(ctx, [=] { return pdf_new_dict(ctx, doc, 2); }));
    pdf_obj* resources = res.get();
    mupdf_call(ctx, [=, &font_refs] {
        pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 5);
        char name[4] = {'F', '1', '\0', '\0'};
        for (int f = 0; f < 5; ++f) {
            name[1] = static_cast<char>('1' + f);
            pdf_dict_puts(ctx, fonts, name, font_refs[f]);
        }
    });
    if (layout.image_only) {
        const Pixmap pix(ctx,
                         mupdf_call(ctx, [=] { return fz_new_pixmap(ctx, fz_device_rgb(ctx), 100, 100, nullptr, 0); }));
        fz_pixmap* pixels = pix.get();
        // A new pixmap's samples are not initialised; 0xff in each component makes it white. Its
        // 100 by 100 pixels are stretched over the page by the matrix in image_page().
        mupdf_call(ctx, [=] { fz_clear_pixmap_with_value(ctx, pixels, 0xff); });
        const Image img(ctx, mupdf_call(ctx, [=] { return fz_new_image_from_pixmap(ctx, pixels, nullptr); }));
        fz_image* image = img.get();
        const Object img_ref(ctx, mupdf_call(ctx, [=] { return pdf_add_image(ctx, doc, image); }));
        pdf_obj* image_ref = img_ref.get();
        mupdf_call(ctx, [=] {
            pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
            // The name must match the "/Im0 Do" that image_page() writes.
            pdf_dict_puts(ctx, xobjects, "Im0", image_ref);
        });
    }
    for (const PdfBuilder::Resource& r : *layout.resources) add_resource(ctx, doc, resources, r);
    const Buffer contents(ctx, copied_buffer(ctx, *layout.content));
    fz_buffer* content = contents.get();
    const fz_rect box = fz_make_rect(0, 0, static_cast<float>(layout.width), static_cast<float>(layout.height));
    const int rotate = layout.rotate;
    const Object page(ctx, mupdf_call(ctx, [=] { return pdf_add_page(ctx, doc, box, rotate, resources, content); }));
    pdf_obj* added = page.get();
    // Position -1 appends, so pages keep the order of the layouts.
    mupdf_call(ctx, [=] { pdf_insert_page(ctx, doc, -1, added); });
}

void write_pdf(const std::string& path, const std::vector<PageLayout>& pages, PdfBuilder::Protection protection) {
    const Context context;
    fz_context* ctx = context.get();
    const Document document(ctx, mupdf_call(ctx, [=] { return pdf_create_document(ctx); }));
    pdf_document* doc = document.get();

    // Owned can be neither copied nor moved, hence the unique_ptr. The vector keeps the font
    // references alive while add_page() uses the bare pointers in font_refs, and all pages share
    // the same five font objects.
    std::vector<std::unique_ptr<Object>> fonts;
    pdf_obj* font_refs[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    for (std::size_t f = 0; f < kBase14Names.size(); ++f) {
        const char* font_name = kBase14Names[f];
        const FontHandle font(ctx, mupdf_call(ctx, [=] { return fz_new_base14_font(ctx, font_name); }));
        fz_font* base14 = font.get();
        // MuPDF's Latin encoding is WinAnsi, which is what the bytes from pdf_literal() assume.
        fonts.push_back(std::make_unique<Object>(
            ctx, mupdf_call(ctx, [=] { return pdf_add_simple_font(ctx, doc, base14, PDF_SIMPLE_ENCODING_LATIN); })));
        font_refs[f] = fonts.back()->get();
    }
    for (const PageLayout& layout : pages) add_page(ctx, doc, font_refs, layout);

    pdf_write_options opts = pdf_default_write_options;
    opts.do_compress = 1;
    opts.do_compress_images = 1;
    opts.do_compress_fonts = 1;
    opts.do_garbage = 1;
    if (protection != PdfBuilder::Protection::none) {
        opts.do_encrypt = PDF_ENCRYPT_AES_256;
        // -1 sets every permission bit, so the encryption forbids no printing, copying or editing.
        opts.permissions = -1;
        std::strcpy(opts.opwd_utf8, "owner");
        std::strcpy(opts.upwd_utf8, protection == PdfBuilder::Protection::user_password ? "user" : "");
    }
    const char* file = path.c_str();
    pdf_write_options* options = &opts;
    mupdf_call(ctx, [=] { pdf_save_document(ctx, doc, file, options); });
}

// Glyph advances of the standard fonts, in ems, looked up through MuPDF.
std::vector<float> advances(const std::vector<int>& cps, Font font) {
    const Context context;
    fz_context* ctx = context.get();
    const char* font_name = kBase14Names[static_cast<std::size_t>(font)];
    const FontHandle handle(ctx, mupdf_call(ctx, [=] { return fz_new_base14_font(ctx, font_name); }));
    fz_font* f = handle.get();
    std::vector<float> out(cps.size(), 0.0f);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const int cp = cps[i];
        // Works on Unicode code points, not WinAnsi bytes; the caller has already replaced those
        // the page cannot show.
        out[i] = mupdf_call(ctx, [=] { return fz_advance_glyph(ctx, f, fz_encode_character(ctx, f, cp), 0); });
    }
    return out;
}

}  // namespace

void save_page_alone(const std::filesystem::path& from, int page, const std::filesystem::path& to) {
    const Context context;
    fz_context* ctx = context.get();
    const std::string from_name = from.string(), to_name = to.string();
    const char* source_file = from_name.c_str();
    const char* target_file = to_name.c_str();
    const Document source(ctx, mupdf_call(ctx, [=] { return pdf_open_document(ctx, source_file); }));
    const Document target(ctx, mupdf_call(ctx, [=] { return pdf_create_document(ctx); }));
    pdf_document* src = source.get();
    pdf_document* dst = target.get();
    // `page` counts from 1 and MuPDF from 0, so page 1 is index 0. Grafting copies the objects the
    // page needs into the target document.
    mupdf_call(ctx, [=] { pdf_graft_page(ctx, dst, -1, src, page - 1); });
    pdf_write_options opts = pdf_default_write_options;
    pdf_write_options* options = &opts;
    mupdf_call(ctx, [=] { pdf_save_document(ctx, dst, target_file, options); });
}

std::string pdf_number(double value) {
    char buf[64];
    // Fixed notation because PDF numbers allow no exponent, and to_chars because it ignores the
    // locale and so writes a point, not a comma. A value too long for the buffer throws.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    if (ec != std::errc()) throw std::runtime_error("pdf_number: cannot format value");
    std::string s(buf, end);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The fixed format always leaves a point for the zero stripping to stop at: 100 goes from
    // "100.0000" to "100." to "100", and 12.5 ends as "12.5". A tiny negative such as -0.00001 is
    // cut down to "-0" and becomes "0" below.
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string pdf_literal(std::string_view utf8) {
    std::string out = "(";
    for (int cp : code_points(utf8)) {
        const unsigned char b = winansi_byte(cp);
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            // Three octal digits each time, so that a digit following in the text is not read as
            // part of the escape. "é" is 0xE9 and comes out as \351.
            const char octal[] = {'\\', static_cast<char>('0' + ((b >> 6) & 7)),
                                  static_cast<char>('0' + ((b >> 3) & 7)), static_cast<char>('0' + (b & 7))};
            out.append(octal, 4);
        }
    }
    out += ')';
    return out;
}

double text_width(std::string_view utf8, double size, Font font) {
    std::vector<int> cps = code_points(utf8);
    for (int& cp : cps) {  // what the page will show: the WinAnsi character
        // Without this the width would be that of a character the page replaces, and right-aligned
        // text would end in the wrong place.
        if (winansi_byte(cp) == '?') cp = '?';
    }
    std::vector<float> adv;
    try {
        adv = advances(cps, font);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("text_width: ") + e.what());
    }
    double total = 0;
    for (float a : adv) total += a;
    // Advances are in ems: "100" in 10 pt Helvetica is 3 × 0.556 × 10 = 16.68 pt.
    return total * size;
}

PdfBuilder::Page& PdfBuilder::current() {
    // Drawing before any page() call opens a page of the default size.
    if (pages_.empty()) page();
    return pages_.back();
}

PdfBuilder& PdfBuilder::page(double width, double height, int rotate) {
    Page p;
    p.width = width;
    p.height = height;
    p.rotate = rotate;
    pages_.push_back(std::move(p));
    return *this;
}

PdfBuilder& PdfBuilder::text(double x, double baseline_y, std::string_view utf8, double size, Font font) {
    Page& p = current();
    // Each text is its own BT/ET block with an absolute matrix, so it does not depend on the text
    // before it. On a page 792 high, baseline_y 100 is written as 692.
    p.content += "BT /" + resource_name(font) + " " + pdf_number(size) + " Tf 1 0 0 1 " + pdf_number(x) + " " +
                 pdf_number(p.height - baseline_y) + " Tm " + pdf_literal(utf8) + " Tj ET\n";
    return *this;
}

PdfBuilder& PdfBuilder::text_right(double x_right, double baseline_y, std::string_view utf8, double size, Font font) {
    return text(x_right - text_width(utf8, size, font), baseline_y, utf8, size, font);
}

PdfBuilder& PdfBuilder::line(double x0, double y0, double x1, double y1, double width) {
    Page& p = current();
    p.content += pdf_number(width) + " w " + pdf_number(x0) + " " + pdf_number(p.height - y0) + " m " + pdf_number(x1) +
                 " " + pdf_number(p.height - y1) + " l S\n";
    return *this;
}

PdfBuilder& PdfBuilder::rect(double x0, double top, double x1, double bottom, bool filled) {
    Page& p = current();
    // PDF wants the lower-left corner and a height: top 100 and bottom 116 on a page 792 high give
    // y 676 and height 16. No line width is set here, so an outline takes the one left by an
    // earlier line() or raw() on the page.
    p.content += pdf_number(x0) + " " + pdf_number(p.height - bottom) + " " + pdf_number(x1 - x0) + " " +
                 pdf_number(bottom - top) + (filled ? " re f\n" : " re S\n");
    return *this;
}

PdfBuilder& PdfBuilder::grid(const std::vector<double>& xs, const std::vector<double>& ys, double width) {
    // The lines run from the first to the last entry of the other list, so both lists must be in
    // order and neither may be empty.
    if (xs.empty() || ys.empty()) return *this;
    for (double x : xs) line(x, ys.front(), x, ys.back(), width);
    for (double y : ys) line(xs.front(), y, xs.back(), y, width);
    return *this;
}

PdfBuilder& PdfBuilder::raw(std::string_view operators) {
    Page& p = current();
    p.content += operators;
    // The newline keeps the last operator apart from whatever is appended next.
    p.content += '\n';
    return *this;
}

PdfBuilder& PdfBuilder::tiling_pattern(std::string_view name, double step, std::string_view cell_operators) {
    const std::string s = pdf_number(step);
    // The box and both steps are equal, so the cells touch without gap or overlap. This only
    // registers the name on the current page; nothing is painted until operators from raw() select
    // it.
    current().resources.push_back({"Pattern", std::string(name),
                                   "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + s + " " +
                                       s + "] /XStep " + s + " /YStep " + s + " /Resources << >> >>",
                                   std::string(cell_operators)});
    return *this;
}

PdfBuilder& PdfBuilder::shading(std::string_view name, ShadingUse use) {
    // A horizontal ramp from black at x = 0 to white at x = 612, so x = 306 is mid-grey; beyond
    // either end the end colour continues.
    const std::string grey_ramp =
        "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 612 0] /Extend [true true]"
        " /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
    // A pattern is selected as a colour and fills shapes or text, while a bare shading is painted
    // directly with the sh operator. Each needs its own resource category.
    if (use == ShadingUse::pattern)
        current().resources.push_back(
            {"Pattern", std::string(name), "<< /Type /Pattern /PatternType 2 /Shading " + grey_ramp + " >>", ""});
    else
        current().resources.push_back({"Shading", std::string(name), grey_ramp, ""});
    return *this;
}

PdfBuilder& PdfBuilder::font(std::string_view name, std::string_view dictionary) {
    // The dictionary is kept as text and parsed in save(), so a syntax error there surfaces at
    // that point and not here.
    current().resources.push_back({"Font", std::string(name), std::string(dictionary), ""});
    return *this;
}

PdfBuilder& PdfBuilder::image_page(double width, double height) {
    page(width, height);
    Page& p = pages_.back();
    p.image_only = true;
    // An image fills the unit square, which the matrix scales to the whole page. The q and Q pair
    // restores the coordinates, so text drawn afterwards is placed as on other pages.
    p.content = "q " + pdf_number(width) + " 0 0 " + pdf_number(height) + " 0 0 cm /Im0 Do Q\n";
    return *this;
}

void PdfBuilder::save(const std::filesystem::path& path, Protection protection) const {
    std::vector<PageLayout> layouts;
    layouts.reserve(pages_.size());
    for (const Page& p : pages_)
        layouts.push_back({p.width, p.height, p.rotate, p.image_only, &p.content, &p.resources});
    // MuPDF's messages need not name the target, so the path is added on the way out. The builder
    // is unchanged, and the same pages can be saved again under another protection.
    try {
        write_pdf(path.string(), layouts, protection);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("cannot write " + path.string() + ": " + e.what());
    }
}

}  // namespace dalmiro::testing
