#include "page_objects.hpp"

#include "f29/identity.hpp"
#include "mupdf_support.hpp"
#include "tee_device.hpp"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

// MuPDF reports errors with setjmp/longjmp. Functions below that call MuPDF
// are written like C: no object with a destructor lives in a frame that
// MuPDF may jump out of, and C++ work is done in noexcept helpers that report
// failure with a flag, turned into fz_throw by the caller.

namespace dalmiro::f29 {

namespace {

// ---------------------------------------------------------------- collector

struct Subpath {
    std::string shape;  // one letter per command: m, l, c, h
    std::vector<Point> points;
    bool operator==(const Subpath&) const = default;
};

struct LastFill {
    const fz_path* path = nullptr;
    fz_matrix ctm{};
    std::vector<Subpath> subpaths;
};

// The latest clipping path, kept until the next call shows whether a pattern
// or a shading paints it.
struct PendingClip {
    const fz_path* path = nullptr;
    fz_matrix ctm{};
    std::vector<Subpath> subpaths;
    bool stroke = false;  // from clip_stroke_path
};

// Everything one page run collects, plus its scratch state.
struct Collector {
    PageObjects objects;
    // Fonts seen on the page and the descents of their font dictionaries.
    std::unordered_map<const fz_font*, double> descent_of;
    pdf_obj* resources = nullptr;  // the page's, for finding font dictionaries
    fz_store_drop_fn* font_drop = nullptr;  // identifies loaded fonts in MuPDF's store
    std::vector<pdf_obj*> visited_resources;
    const fz_text* last_text = nullptr;  // a kept reference
    LastFill last_fill;
    bool have_last_fill = false;
    std::optional<PendingClip> pending_clip;
    int tile_depth = 0;  // inside a tiling pattern's cell: nothing is collected
    // Path walking state.
    std::vector<Subpath> subpaths;
    fz_matrix walk_ctm{};
    bool walk_failed = false;
    // Per-text scratch filled by MuPDF calls before the C++ part runs.
    std::vector<float> advances;
    std::vector<double> span_descents;
};

template <typename F>
bool guarded(F&& f) noexcept {
    try {
        f();
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- fonts

struct StandardDescent {
    std::string_view name;
    double descent;
};

constexpr std::array<StandardDescent, 26> standard_descents{{
    {"Courier", -0.194},
    {"Courier-Bold", -0.194},
    {"Courier-Oblique", -0.194},
    {"Courier-BoldOblique", -0.194},
    {"CourierNew", -0.194},
    {"CourierNew,Bold", -0.194},
    {"CourierNew,Italic", -0.194},
    {"CourierNew,BoldItalic", -0.194},
    {"Helvetica", -0.207},
    {"Helvetica-Bold", -0.207},
    {"Helvetica-Oblique", -0.207},
    {"Helvetica-BoldOblique", -0.207},
    {"Arial", -0.207},
    {"Arial,Bold", -0.207},
    {"Arial,Italic", -0.207},
    {"Arial,BoldItalic", -0.207},
    {"Times-Roman", -0.217},
    {"Times-Bold", -0.217},
    {"Times-Italic", -0.217},
    {"Times-BoldItalic", -0.217},
    {"TimesNewRoman", -0.217},
    {"TimesNewRoman,Bold", -0.217},
    {"TimesNewRoman,Italic", -0.217},
    {"TimesNewRoman,BoldItalic", -0.217},
    {"Symbol", 0.0},
    {"ZapfDingbats", 0.0},
}};

// /Descent of a FontDescriptor in ems, forced to be <= 0; 0 when missing.
double descriptor_descent(fz_context* ctx, pdf_obj* descriptor) {
    const double d = pdf_to_real(ctx, pdf_dict_get(ctx, descriptor, PDF_NAME(Descent)));
    return (d > 0 ? -d : d) / 1000.0;
}

// The descent a text extractor gives the font dictionary `font`.
double font_dict_descent(fz_context* ctx, pdf_obj* font) {
    pdf_obj* subtype = pdf_dict_get(ctx, font, PDF_NAME(Subtype));
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Type0))) {
        pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
        return descriptor_descent(ctx, pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor)));
    }
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Type3))) {
        // The font box's bottom in glyph space, scaled by the font matrix.
        pdf_obj* descriptor = pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor));
        pdf_obj* bbox = descriptor ? pdf_dict_get(ctx, descriptor, PDF_NAME(FontBBox))
                                   : pdf_dict_get(ctx, font, PDF_NAME(FontBBox));
        pdf_obj* matrix = pdf_dict_get(ctx, font, PDF_NAME(FontMatrix));
        const double y0 = pdf_to_real(ctx, pdf_array_get(ctx, bbox, 1));
        const double vscale =
            pdf_to_real(ctx, pdf_array_get(ctx, matrix, 1)) + pdf_to_real(ctx, pdf_array_get(ctx, matrix, 3));
        return y0 * vscale;
    }
    if (pdf_name_eq(ctx, subtype, PDF_NAME(CIDFontType0)) || pdf_name_eq(ctx, subtype, PDF_NAME(CIDFontType2)))
        return descriptor_descent(ctx, pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor)));
    // Type1, MMType1, TrueType, missing or unknown: the standard metrics win.
    const std::optional<double> standard =
        standard_font_descent(pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont))));
    if (standard) return *standard;
    return descriptor_descent(ctx, pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor)));
}

// The font the document keeps for the font dictionary `dict` when it has
// loaded that dictionary already, or null. Nothing is loaded here.
pdf_font_desc* loaded_font(fz_context* ctx, const Collector& c, pdf_obj* dict) {
    return static_cast<pdf_font_desc*>(pdf_find_item(ctx, c.font_drop, dict));
}

// 1 and the descent of `dict` when the document has loaded it for `font`.
int descent_if_font_of(fz_context* ctx, const Collector& c, pdf_obj* dict, const fz_font* font, double* descent) {
    int match = 0;
    pdf_font_desc* desc = nullptr;
    fz_var(desc);
    fz_var(match);
    fz_try(ctx) {
        desc = loaded_font(ctx, c, dict);
        if (desc && desc->font == font) {
            *descent = font_dict_descent(ctx, dict);
            match = 1;
        }
    }
    fz_always(ctx) { pdf_drop_font(ctx, desc); }
    fz_catch(ctx) { match = 0; }
    return match;
}

// Resources of the i-th XObject of a dictionary when it is a Form, else null.
pdf_obj* form_resources_at(fz_context* ctx, pdf_obj* xobjects, int i) {
    pdf_obj* inner = nullptr;
    fz_var(inner);
    fz_try(ctx) {
        pdf_obj* xobj = pdf_dict_get_val(ctx, xobjects, i);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, xobj, PDF_NAME(Subtype)), PDF_NAME(Form)))
            inner = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, xobj, PDF_NAME(Resources)));
    }
    fz_catch(ctx) { inner = nullptr; }
    return inner;
}

bool first_visit(Collector& c, pdf_obj* resources, bool* seen) noexcept {
    return guarded([&] {
        *seen =
            std::find(c.visited_resources.begin(), c.visited_resources.end(), resources) != c.visited_resources.end();
        if (!*seen) c.visited_resources.push_back(resources);
    });
}

// Maps the font `font` of a text back to its font dictionary: among the fonts
// of `resources` and of the Form XObjects they reach, in that order, those the
// document has loaded (the interpreter loads a font when the page selects it,
// so the one in use always is); the last match gives the descent. Fonts the
// page never selects are not loaded: with fonts lacking /Widths that is most
// of a reading's time.
void find_font_descent(fz_context* ctx, Collector* c, pdf_obj* resources, const fz_font* font, int depth,
                       double* descent, int* found) {
    if (!resources || depth > 32) return;
    pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
    const int n_fonts = pdf_dict_len(ctx, fonts);
    for (int i = 0; i < n_fonts; ++i)
        if (descent_if_font_of(ctx, *c, pdf_dict_get_val(ctx, fonts, i), font, descent)) *found = 1;
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n_xobjects = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n_xobjects; ++i) {
        pdf_obj* inner = form_resources_at(ctx, xobjects, i);
        if (!inner) continue;
        bool seen = false;
        if (!first_visit(*c, inner, &seen)) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while finding fonts");
        if (!seen) find_font_descent(ctx, c, inner, font, depth + 1, descent, found);
    }
}

bool remember_descent(Collector& c, const fz_font* font, double descent) noexcept {
    return guarded([&] { c.descent_of[font] = descent; });
}

// The descent a text extractor gives the characters of `font`: from its font
// dictionary when the page's resources lead to it, else from the font itself.
double descent_of_font(fz_context* ctx, Collector& c, fz_font* font) {
    const auto known = c.descent_of.find(font);
    if (known != c.descent_of.end()) return known->second;
    double descent = 0;
    int found = 0;
    if (!guarded([&] { c.visited_resources.clear(); }))
        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while finding fonts");
    find_font_descent(ctx, &c, c.resources, font, 0, &descent, &found);
    if (!found) {
        const std::optional<double> standard = standard_font_descent(fz_font_name(ctx, font));
        descent = standard ? *standard : static_cast<double>(fz_font_descender(ctx, font));
    }
    if (!remember_descent(c, font, descent)) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while finding fonts");
    return descent;
}

// ---------------------------------------------------------------- shadings

// 1 when `dict` is a shading pattern that the document has loaded as `shade`.
int is_shading_pattern_of(fz_context* ctx, pdf_obj* dict, const fz_shade* shade) {
    int match = 0;
    fz_shade* loaded = nullptr;
    fz_var(loaded);
    fz_var(match);
    fz_try(ctx) {
        if (pdf_dict_get_int(ctx, dict, PDF_NAME(PatternType)) == 2) {
            loaded = static_cast<fz_shade*>(pdf_find_item(ctx, fz_drop_shade_imp, dict));
            match = loaded == shade;
        }
    }
    fz_always(ctx) { fz_drop_shade(ctx, loaded); }
    fz_catch(ctx) { match = 0; }
    return match;
}

// Whether `shade` is one of the shading patterns of `resources` or of the
// Form XObjects they reach. The interpreter loads a shading pattern (cached by
// its dictionary) when the page selects it as a colour, so the one painting a
// path is found; a shading painted with `sh` comes from /Shading instead.
void find_shading_pattern(fz_context* ctx, Collector* c, pdf_obj* resources, const fz_shade* shade, int depth,
                          int* found) {
    if (!resources || depth > 32 || *found) return;
    pdf_obj* patterns = pdf_dict_get(ctx, resources, PDF_NAME(Pattern));
    const int n_patterns = pdf_dict_len(ctx, patterns);
    for (int i = 0; i < n_patterns && !*found; ++i)
        if (is_shading_pattern_of(ctx, pdf_dict_get_val(ctx, patterns, i), shade)) *found = 1;
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n_xobjects = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n_xobjects && !*found; ++i) {
        pdf_obj* inner = form_resources_at(ctx, xobjects, i);
        if (!inner) continue;
        bool seen = false;
        if (!first_visit(*c, inner, &seen)) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while finding patterns");
        if (!seen) find_shading_pattern(ctx, c, inner, shade, depth + 1, found);
    }
}

bool is_shading_pattern(fz_context* ctx, Collector& c, const fz_shade* shade) {
    int found = 0;
    if (!guarded([&] { c.visited_resources.clear(); }))
        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while finding patterns");
    find_shading_pattern(ctx, &c, c.resources, shade, 0, &found);
    return found != 0;
}

// ---------------------------------------------------------------- device

struct CollectorDevice {
    fz_device super;  // must be first: MuPDF sees a plain fz_device
    Collector* collector;
};

Collector& collector_of(fz_device* dev) { return *reinterpret_cast<CollectorDevice*>(dev)->collector; }

// Characters of one text object; the MuPDF calls (advances, descents) have
// already filled the collector's scratch arrays.
bool add_chars(Collector& c, const fz_text* text, fz_matrix ctm) noexcept {
    return guarded([&] {
        std::size_t item_index = 0;
        std::size_t span_index = 0;
        for (const fz_text_span* span = text->head; span; span = span->next, ++span_index) {
            const double descent = c.span_descents[span_index];
            for (int i = 0; i < span->len; ++i, ++item_index) {
                const fz_text_item& it = span->items[i];
                char utf8[8] = {};
                const int rune = it.ucs > 0 ? it.ucs : 0xFFFD;
                const int n = fz_runetochar(utf8, rune);
                if (it.gid < 0) {
                    // Another code point of the previous glyph (one glyph,
                    // several characters, such as "fi").
                    if (!c.objects.chars.empty()) c.objects.chars.back().text.append(utf8, static_cast<std::size_t>(n));
                    continue;
                }
                fz_matrix trm = span->trm;
                trm.e = it.x;
                trm.f = it.y;
                const fz_matrix m = fz_concat(trm, ctm);
                const double adv = c.advances[item_index];
                const auto tx = [&](double px, double py) {
                    return Point{static_cast<double>(m.a) * px + static_cast<double>(m.c) * py + m.e,
                                 static_cast<double>(m.b) * px + static_cast<double>(m.d) * py + m.f};
                };
                const Point p0 = tx(0, descent);
                const Point p1 = tx(adv, descent + 1);
                Char ch;
                ch.box = {std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y)};
                ch.text.assign(utf8, static_cast<std::size_t>(n));
                ch.upright = m.a * m.d < 0 && m.b * m.c >= 0;
                c.objects.chars.push_back(std::move(ch));
            }
        }
    });
}

bool size_text_scratch(Collector& c, const fz_text* text) noexcept {
    return guarded([&] {
        std::size_t items = 0, spans = 0;
        for (const fz_text_span* span = text->head; span; span = span->next) {
            items += static_cast<std::size_t>(span->len);
            ++spans;
        }
        c.advances.assign(items, 0.0f);
        c.span_descents.assign(spans, 0.0);
    });
}

void collect_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    Collector& c = collector_of(dev);
    if (c.tile_depth > 0) return;
    c.have_last_fill = false;
    c.pending_clip.reset();
    // Fill-and-stroke and clip modes send the same text object twice. The kept
    // reference makes the pointer comparison safe.
    if (text == c.last_text) return;
    fz_drop_text(ctx, c.last_text);
    c.last_text = fz_keep_text(ctx, text);

    if (!size_text_scratch(c, text)) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while reading text");
    std::size_t item_index = 0, span_index = 0;
    for (const fz_text_span* span = text->head; span; span = span->next, ++span_index) {
        c.span_descents[span_index] = descent_of_font(ctx, c, span->font);
        for (int i = 0; i < span->len; ++i, ++item_index) {
            const fz_text_item& it = span->items[i];
            c.advances[item_index] = it.gid >= 0 ? fz_advance_glyph(ctx, span->font, it.gid, span->wmode) : 0;
        }
    }
    if (!add_chars(c, text, ctm)) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while reading text");
}

void on_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*,
                  float, fz_color_params) {
    collect_text(ctx, dev, text, ctm);
}
void on_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                    fz_colorspace*, const float*, float, fz_color_params) {
    collect_text(ctx, dev, text, ctm);
}
void on_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    collect_text(ctx, dev, text, ctm);
}
void on_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                         fz_rect) {
    collect_text(ctx, dev, text, ctm);
}
void on_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    collect_text(ctx, dev, text, ctm);
}

// Page coordinates of drawn paths are rounded to the nearest 1/1000 pt. MuPDF
// computes in float, so a rule the file puts at 397.2 arrives as 397.19998 and
// a gap of exactly 3 pt between two rules as 3.00003; content streams rarely
// write more than three decimals, so rounding brings the values back to what
// the file says and the finder's comparisons at its tolerances fall as
// written. The page size is rounded alike, so that a rule on the middle of the
// page stays on it. Character boxes are not rounded: they come from font
// metrics with more decimals, which rounding would move away from a
// double-precision reading.
double to_thousandths(double value) { return std::round(value * 1000) / 1000; }

// Path walking: one subpath per moveto, a point per command (a curve's end
// point, a closepath's start point), transformed to page space.
void walk_command(void* arg, char letter, float x, float y, bool new_subpath) {
    auto& c = *static_cast<Collector*>(arg);
    const bool ok = guarded([&] {
        if (new_subpath) c.subpaths.emplace_back();
        if (c.subpaths.empty()) return;
        Subpath& s = c.subpaths.back();
        Point p;
        if (letter == 'h' && !s.points.empty()) {
            p = s.points.front();
        } else {
            const fz_point t = fz_transform_point(fz_make_point(x, y), c.walk_ctm);
            p = {to_thousandths(t.x), to_thousandths(t.y)};
        }
        s.shape += letter;
        s.points.push_back(p);
    });
    if (!ok) c.walk_failed = true;
}
void walk_moveto(fz_context*, void* arg, float x, float y) { walk_command(arg, 'm', x, y, true); }
void walk_lineto(fz_context*, void* arg, float x, float y) { walk_command(arg, 'l', x, y, false); }
void walk_curveto(fz_context*, void* arg, float, float, float, float, float x3, float y3) {
    walk_command(arg, 'c', x3, y3, false);
}
void walk_closepath(fz_context*, void* arg) { walk_command(arg, 'h', 0, 0, false); }

Box box_of_points(const Point& a, const Point& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void classify_subpath(PageObjects& out, const Subpath& s) {
    const std::vector<Point>& p = s.points;
    if (s.shape == "m") return;
    if (s.shape == "ml" || s.shape == "mlh") {
        out.lines.push_back(box_of_points(p[0], p[1]));
        return;
    }
    if (s.shape == "mlllh" || s.shape == "mllll") {
        const bool closed = p[4] == p[0];
        const bool square = (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
                            (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x);
        if (closed && square) {
            out.rects.push_back(box_of_points(p[0], p[2]));
            return;
        }
    }
    out.curves.push_back(Curve{p});
}

// Classifies the walked subpaths (c.subpaths) of a painted path.
void record_painted_path(Collector& c, const fz_path* path, fz_matrix ctm, bool fill) {
    // A path that is filled and stroked arrives twice; count it once.
    const bool repeat = !fill && c.have_last_fill && c.last_fill.path == path &&
                        std::memcmp(&c.last_fill.ctm, &ctm, sizeof ctm) == 0 && c.last_fill.subpaths == c.subpaths;
    c.have_last_fill = false;
    if (repeat) return;
    for (const Subpath& s : c.subpaths) classify_subpath(c.objects, s);
    if (fill) {
        c.last_fill.path = path;
        c.last_fill.ctm = ctm;
        c.last_fill.subpaths = c.subpaths;
        c.have_last_fill = true;
    }
}

bool add_subpaths(Collector& c, const fz_path* path, fz_matrix ctm, bool fill) noexcept {
    return guarded([&] { record_painted_path(c, path, ctm, fill); });
}

// Walks a path into c.subpaths.
void walk_path(fz_context* ctx, Collector& c, const fz_path* path, fz_matrix ctm) {
    static const fz_path_walker walker = {walk_moveto, walk_lineto, walk_curveto, walk_closepath,
                                          nullptr,     nullptr,     nullptr,      nullptr};
    c.walk_failed = !guarded([&] { c.subpaths.clear(); });
    c.walk_ctm = ctm;
    if (!c.walk_failed) fz_walk_path(ctx, path, &walker, &c);
    if (c.walk_failed) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while reading paths");
}

void collect_path(fz_context* ctx, fz_device* dev, const fz_path* path, fz_matrix ctm, bool fill) {
    Collector& c = collector_of(dev);
    if (c.tile_depth > 0) return;
    c.pending_clip.reset();
    walk_path(ctx, c, path, ctm);
    if (!add_subpaths(c, path, ctm, fill)) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while reading paths");
}

void on_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace*,
                  const float*, float, fz_color_params) {
    collect_path(ctx, dev, path, ctm, true);
}
void on_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*, fz_matrix ctm,
                    fz_colorspace*, const float*, float, fz_color_params) {
    collect_path(ctx, dev, path, ctm, false);
}

// Patterns and shadings. MuPDF paints a path with a pattern or a shading as a
// clip to the path's shape (clip_path, or clip_stroke_path for a stroke)
// followed by the paint: begin_tile, the pattern's cell and end_tile for a
// tiling pattern, fill_shade for a shading pattern; then pop_clip. A text
// extractor counts such a path like any painted one and never looks inside a
// pattern's cell, so the clip's shape is collected once the paint shows up and
// nothing between begin_tile and end_tile is. An ordinary clipping path
// (`W n`) paints nothing and is dropped with the next call.
// Limitation: when the shape fits within one repeat of a tiling pattern (at
// most one step across and down), MuPDF draws the pattern's cell directly
// inside the clip instead of a tile. That cannot be told from an ordinary
// clipping path, so the shape is missed and the cell's drawing is collected
// instead.

bool hold_clip(Collector& c, const fz_path* path, fz_matrix ctm, bool stroke) noexcept {
    return guarded([&] { c.pending_clip = PendingClip{path, ctm, std::move(c.subpaths), stroke}; });
}

void remember_clip(fz_context* ctx, fz_device* dev, const fz_path* path, fz_matrix ctm, bool stroke) {
    Collector& c = collector_of(dev);
    if (c.tile_depth > 0) return;
    c.pending_clip.reset();
    walk_path(ctx, c, path, ctm);
    if (!hold_clip(c, path, ctm, stroke)) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while reading paths");
}

// The pending clip was painted: collect its shape as a filled or stroked path.
void paint_pending_clip(fz_context* ctx, Collector& c) {
    const bool ok = guarded([&] {
        if (!c.pending_clip) return;
        PendingClip clip = std::move(*c.pending_clip);
        c.pending_clip.reset();
        c.subpaths = std::move(clip.subpaths);
        record_painted_path(c, clip.path, clip.ctm, !clip.stroke);
    });
    if (!ok) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while reading paths");
}

void on_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_rect) {
    remember_clip(ctx, dev, path, ctm, false);
}
void on_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*, fz_matrix ctm,
                         fz_rect) {
    remember_clip(ctx, dev, path, ctm, true);
}
int on_begin_tile(fz_context* ctx, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
    Collector& c = collector_of(dev);
    if (c.tile_depth == 0) paint_pending_clip(ctx, c);
    ++c.tile_depth;
    return 0;  // the cell is run (another device may need it) but not collected
}
void on_end_tile(fz_context*, fz_device* dev) {
    Collector& c = collector_of(dev);
    if (c.tile_depth > 0) --c.tile_depth;
}
// A shading painted with `sh` inside a clip is not a painted path; only a
// shading pattern filling or stroking one is.
void on_fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix, float, fz_color_params) {
    Collector& c = collector_of(dev);
    if (c.tile_depth > 0 || !c.pending_clip) return;
    if (is_shading_pattern(ctx, c, shade))
        paint_pending_clip(ctx, c);
    else
        c.pending_clip.reset();
}
void on_pop_clip(fz_context*, fz_device* dev) { collector_of(dev).pending_clip.reset(); }
void on_clip_image_mask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_rect) {
    collector_of(dev).pending_clip.reset();
}

// ---------------------------------------------------------------- pages

// Transform that takes MuPDF's page space (origin at the top-left of
// MediaBox ∩ CropBox) to coordinates measured from the MediaBox, and the
// page's width and height from the MediaBox.
fz_matrix media_box_transform(fz_context* ctx, fz_page* page, double* width, double* height) {
    pdf_page* pdfpage = pdf_page_from_fz_page(ctx, page);
    if (!pdfpage) {
        const fz_rect bounds = fz_bound_page(ctx, page);
        *width = to_thousandths(bounds.x1 - bounds.x0);
        *height = to_thousandths(bounds.y1 - bounds.y0);
        return fz_identity;
    }
    fz_rect cropped;
    fz_matrix page_ctm;
    pdf_page_transform(ctx, pdfpage, &cropped, &page_ctm);
    fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, pdfpage->obj, PDF_NAME(MediaBox)));
    if (fz_is_empty_rect(media)) media = fz_make_rect(0, 0, 612, 792);
    const fz_rect placed = fz_transform_rect(media, page_ctm);
    *width = to_thousandths(placed.x1 - placed.x0);
    *height = to_thousandths(placed.y1 - placed.y0);
    return fz_translate(-placed.x0, -placed.y0);
}

// Runs one page's contents (not its annotations) through the collecting
// device, and through `also` when given. The objects end up in c->objects.
void collect_page(fz_context* ctx, fz_page* page, Collector* c, fz_device* also, double* width, double* height) {
    CollectorDevice* dev = nullptr;
    fz_device* tee = nullptr;
    fz_var(dev);
    fz_var(tee);
    fz_try(ctx) {
        const fz_matrix transform = media_box_transform(ctx, page, width, height);
        pdf_page* pdfpage = pdf_page_from_fz_page(ctx, page);
        if (pdfpage) c->resources = pdf_page_resources(ctx, pdfpage);
        // MuPDF's store tells loaded fonts by the function that drops them.
        pdf_font_desc* probe = pdf_new_font_desc(ctx);
        c->font_drop = probe->storable.drop;
        pdf_drop_font(ctx, probe);

        dev = fz_new_derived_device(ctx, CollectorDevice);
        dev->collector = c;
        dev->super.fill_path = on_fill_path;
        dev->super.stroke_path = on_stroke_path;
        dev->super.clip_path = on_clip_path;
        dev->super.clip_stroke_path = on_clip_stroke_path;
        dev->super.begin_tile = on_begin_tile;
        dev->super.end_tile = on_end_tile;
        dev->super.fill_shade = on_fill_shade;
        dev->super.pop_clip = on_pop_clip;
        dev->super.clip_image_mask = on_clip_image_mask;
        dev->super.fill_text = on_fill_text;
        dev->super.stroke_text = on_stroke_text;
        dev->super.clip_text = on_clip_text;
        dev->super.clip_stroke_text = on_clip_stroke_text;
        dev->super.ignore_text = on_ignore_text;
        if (also) tee = new_tee_device(ctx, &dev->super, also);
        fz_run_page_contents(ctx, page, tee ? tee : &dev->super, transform, nullptr);
        fz_close_device(ctx, &dev->super);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, tee);
        fz_drop_device(ctx, dev ? &dev->super : nullptr);
        fz_drop_text(ctx, c->last_text);
        c->last_text = nullptr;
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace

std::optional<double> standard_font_descent(std::string_view base_font) {
    for (const StandardDescent& s : standard_descents)
        if (s.name == base_font) return s.descent;
    return std::nullopt;
}

PageContent read_page_objects(const PdfPage& page, fz_device* also) {
    Collector collector;
    PageContent content;
    try {
        mupdf_call(page.ctx(),
                   [&] { collect_page(page.ctx(), page.get(), &collector, also, &content.width, &content.height); });
    } catch (const MupdfError& e) {
        throw PdfError(ReadFailure{.kind = e.kind, .mupdf_message = e.mupdf_message});
    }
    content.objects = std::move(collector.objects);
    return content;
}

bool objects_in_page_space(const PdfPage& page) {
    fz_context* ctx = page.ctx();
    bool same = false;
    try {
        mupdf_call(ctx, [&] {
            pdf_page* pdfpage = pdf_page_from_fz_page(ctx, page.get());
            if (!pdfpage) return;
            const int rotation = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pdfpage->obj, PDF_NAME(Rotate))) % 360;
            double width = 0, height = 0;
            const fz_matrix m = media_box_transform(ctx, page.get(), &width, &height);
            same = rotation == 0 && m.e == 0 && m.f == 0;
        });
    } catch (const MupdfError&) {
        return false;
    }
    return same;
}

std::vector<PageContent> read_page_objects(const std::string& path) {
    try {
        const PdfDocument doc(thread_context(), path, PagesNeeded::may_be_none);
        std::vector<PageContent> pages;
        pages.reserve(static_cast<std::size_t>(doc.page_count()));
        for (int i = 0; i < doc.page_count(); ++i) pages.push_back(read_page_objects(PdfPage(doc, i)));
        return pages;
    } catch (const MupdfError& e) {
        throw PdfError(ReadFailure{.kind = e.kind, .mupdf_message = e.mupdf_message});
    }
}

}  // namespace dalmiro::f29
