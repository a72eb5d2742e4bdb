#include "support/pdf_builder.hpp"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <utility>

namespace dalmiro::testing {
namespace {

constexpr std::array<const char*, 5> kBase14Names = {"Helvetica", "Helvetica-Bold", "Courier", "Times-Roman",
                                                     "ZapfDingbats"};

std::string resource_name(Font font) { return "F" + std::to_string(static_cast<int>(font) + 1); }

// Unicode code points of one UTF-8 text (malformed bytes come out as U+FFFD).
std::vector<int> code_points(std::string_view utf8) {
    std::string copy(utf8);  // fz_chartorune may read up to 4 bytes ahead
    copy.append(4, '\0');
    std::vector<int> out;
    std::size_t i = 0;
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

// MuPDF work of save(): plain C style, see the fz_try rules in the MuPDF notes.
struct PageLayout {
    double width, height;
    int rotate;
    bool image_only;
    const std::string* content;
    const std::vector<PdfBuilder::Resource>* resources;
};

// Parses one object written in PDF syntax.
pdf_obj* parse_object(fz_context* ctx, pdf_document* doc, const std::string& text) {
    fz_stream* stm = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    pdf_lexbuf buf;
    pdf_lexbuf_init(ctx, &buf, PDF_LEXBUF_SMALL);
    pdf_obj* obj = nullptr;
    fz_try(ctx) { obj = pdf_parse_stm_obj(ctx, doc, stm, &buf); }
    fz_always(ctx) {
        pdf_lexbuf_fin(ctx, &buf);
        fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return obj;
}

// Adds a resource object to the document and names it in `res`.
void add_resource(fz_context* ctx, pdf_document* doc, pdf_obj* res, const PdfBuilder::Resource& r) {
    pdf_obj* obj = parse_object(ctx, doc, r.object);
    pdf_obj* ref = nullptr;
    fz_buffer* data = nullptr;
    fz_var(ref);
    fz_var(data);
    fz_try(ctx) {
        if (r.stream.empty()) {
            ref = pdf_add_object(ctx, doc, obj);
        } else {
            data = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(r.stream.data()),
                                                  r.stream.size());
            ref = pdf_add_stream(ctx, doc, data, obj, 0);
        }
        pdf_obj* category = pdf_dict_gets(ctx, res, r.category.c_str());
        if (!category) {
            category = pdf_new_dict(ctx, doc, 1);
            pdf_dict_puts_drop(ctx, res, r.category.c_str(), category);
        }
        pdf_dict_puts(ctx, category, r.name.c_str(), ref);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, data);
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

std::string write_pdf(const char* path, const std::vector<PageLayout>& pages, int protection) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return "cannot create MuPDF context";
    pdf_document* doc = nullptr;
    fz_font* font = nullptr;
    pdf_obj* font_refs[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    pdf_obj* res = nullptr;
    pdf_obj* page = nullptr;
    fz_buffer* contents = nullptr;
    fz_pixmap* pix = nullptr;
    fz_image* img = nullptr;
    pdf_obj* img_ref = nullptr;
    std::string error;
    int failed = 0;
    fz_var(doc);
    fz_var(font);
    fz_var(res);
    fz_var(page);
    fz_var(contents);
    fz_var(pix);
    fz_var(img);
    fz_var(img_ref);
    fz_var(failed);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        for (std::size_t f = 0; f < kBase14Names.size(); ++f) {
            font = fz_new_base14_font(ctx, kBase14Names[f]);
            font_refs[f] = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
            fz_drop_font(ctx, font);
            font = nullptr;
        }
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const PageLayout& layout = pages[i];
            res = pdf_new_dict(ctx, doc, 2);
            pdf_obj* fonts = pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 5);
            char name[4] = {'F', '1', '\0', '\0'};
            for (int f = 0; f < 5; ++f) {
                name[1] = static_cast<char>('1' + f);
                pdf_dict_puts(ctx, fonts, name, font_refs[f]);
            }
            if (layout.image_only) {
                pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), 100, 100, nullptr, 0);
                fz_clear_pixmap_with_value(ctx, pix, 0xff);
                img = fz_new_image_from_pixmap(ctx, pix, nullptr);
                img_ref = pdf_add_image(ctx, doc, img);
                pdf_obj* xobjects = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 1);
                pdf_dict_puts_drop(ctx, xobjects, "Im0", img_ref);
                img_ref = nullptr;
                fz_drop_image(ctx, img);
                img = nullptr;
                fz_drop_pixmap(ctx, pix);
                pix = nullptr;
            }
            for (const PdfBuilder::Resource& r : *layout.resources) add_resource(ctx, doc, res, r);
            contents = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(layout.content->data()), layout.content->size());
            page = pdf_add_page(ctx, doc,
                                fz_make_rect(0, 0, static_cast<float>(layout.width), static_cast<float>(layout.height)),
                                layout.rotate, res, contents);
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            page = nullptr;
            pdf_drop_obj(ctx, res);
            res = nullptr;
            fz_drop_buffer(ctx, contents);
            contents = nullptr;
        }
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = 1;
        opts.do_compress_images = 1;
        opts.do_compress_fonts = 1;
        opts.do_garbage = 1;
        if (protection != 0) {
            opts.do_encrypt = PDF_ENCRYPT_AES_256;
            opts.permissions = -1;
            std::strcpy(opts.opwd_utf8, "owner");
            std::strcpy(opts.upwd_utf8, protection == 1 ? "user" : "");
        }
        pdf_save_document(ctx, doc, path, &opts);
    }
    fz_always(ctx) {
        for (pdf_obj* ref : font_refs) pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, img_ref);
        fz_drop_image(ctx, img);
        fz_drop_pixmap(ctx, pix);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, page);
        pdf_drop_obj(ctx, res);
        fz_drop_font(ctx, font);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        failed = 1;
        error = fz_caught_message(ctx);
    }
    fz_drop_context(ctx);
    return failed ? (error.empty() ? std::string("unknown MuPDF error") : error) : std::string();
}

// Glyph advances of the standard fonts, in ems, looked up through MuPDF.
std::string advances(const std::vector<int>& cps, Font font, std::vector<float>& out) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return "cannot create MuPDF context";
    fz_font* f = nullptr;
    std::string error;
    int failed = 0;
    fz_var(f);
    fz_var(failed);
    fz_try(ctx) {
        f = fz_new_base14_font(ctx, kBase14Names[static_cast<std::size_t>(font)]);
        for (std::size_t i = 0; i < cps.size(); ++i)
            out[i] = fz_advance_glyph(ctx, f, fz_encode_character(ctx, f, cps[i]), 0);
    }
    fz_always(ctx) { fz_drop_font(ctx, f); }
    fz_catch(ctx) {
        failed = 1;
        error = fz_caught_message(ctx);
    }
    fz_drop_context(ctx);
    return failed ? error : std::string();
}

}  // namespace

std::string pdf_number(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    if (ec != std::errc()) throw std::runtime_error("pdf_number: cannot format value");
    std::string s(buf, end);
    while (!s.empty() && s.back() == '0') s.pop_back();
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
        if (winansi_byte(cp) == '?') cp = '?';
    }
    std::vector<float> adv(cps.size(), 0.0f);
    const std::string error = advances(cps, font, adv);
    if (!error.empty()) throw std::runtime_error("text_width: " + error);
    double total = 0;
    for (float a : adv) total += a;
    return total * size;
}

PdfBuilder::Page& PdfBuilder::current() {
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
    p.content += pdf_number(x0) + " " + pdf_number(p.height - bottom) + " " + pdf_number(x1 - x0) + " " +
                 pdf_number(bottom - top) + (filled ? " re f\n" : " re S\n");
    return *this;
}

PdfBuilder& PdfBuilder::grid(const std::vector<double>& xs, const std::vector<double>& ys, double width) {
    if (xs.empty() || ys.empty()) return *this;
    for (double x : xs) line(x, ys.front(), x, ys.back(), width);
    for (double y : ys) line(xs.front(), y, xs.back(), y, width);
    return *this;
}

PdfBuilder& PdfBuilder::raw(std::string_view operators) {
    Page& p = current();
    p.content += operators;
    p.content += '\n';
    return *this;
}

PdfBuilder& PdfBuilder::tiling_pattern(std::string_view name, double step, std::string_view cell_operators) {
    const std::string s = pdf_number(step);
    current().resources.push_back({"Pattern", std::string(name),
                                   "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + s + " " +
                                       s + "] /XStep " + s + " /YStep " + s + " /Resources << >> >>",
                                   std::string(cell_operators)});
    return *this;
}

PdfBuilder& PdfBuilder::shading(std::string_view name, ShadingUse use) {
    const std::string grey_ramp =
        "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 612 0] /Extend [true true]"
        " /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
    if (use == ShadingUse::pattern)
        current().resources.push_back(
            {"Pattern", std::string(name), "<< /Type /Pattern /PatternType 2 /Shading " + grey_ramp + " >>", ""});
    else
        current().resources.push_back({"Shading", std::string(name), grey_ramp, ""});
    return *this;
}

PdfBuilder& PdfBuilder::font(std::string_view name, std::string_view dictionary) {
    current().resources.push_back({"Font", std::string(name), std::string(dictionary), ""});
    return *this;
}

PdfBuilder& PdfBuilder::image_page(double width, double height) {
    page(width, height);
    Page& p = pages_.back();
    p.image_only = true;
    p.content = "q " + pdf_number(width) + " 0 0 " + pdf_number(height) + " 0 0 cm /Im0 Do Q\n";
    return *this;
}

void PdfBuilder::save(const std::filesystem::path& path, Protection protection) const {
    std::vector<PageLayout> layouts;
    layouts.reserve(pages_.size());
    for (const Page& p : pages_)
        layouts.push_back({p.width, p.height, p.rotate, p.image_only, &p.content, &p.resources});
    const int mode = protection == Protection::none ? 0 : protection == Protection::user_password ? 1 : 2;
    const std::string error = write_pdf(path.string().c_str(), layouts, mode);
    if (!error.empty()) throw std::runtime_error("cannot write " + path.string() + ": " + error);
}

}  // namespace dalmiro::testing
