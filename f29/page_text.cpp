#include "f29/page_text.hpp"

#include <cfloat>

namespace dalmiro {
namespace {

// Keep ligatures and white space as they are, drop glyphs wholly outside the
// text page's rectangle.
constexpr int kTextFlags =
    FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_MEDIABOX_CLIP;

// The character's quad, rebuilt to the font size when the font's ascender and
// descender span less than one em (the quad would otherwise be too short).
fz_quad corrected_quad(fz_context* ctx, const fz_stext_line* line, const fz_stext_char* ch)
{
    if (line->wmode) return ch->quad;
    fz_font* font = ch->font;
    float asc = fz_font_ascender(ctx, font);
    float dsc = fz_font_descender(ctx, font);
    const float size = ch->size;
    float asc_dsc = asc - dsc + FLT_EPSILON;
    if (asc_dsc >= 1) return ch->quad;
    if (asc < 1e-3f) {  // fonts without metrics
        dsc = -0.1f;
        asc = 0.9f;
        asc_dsc = 1.0f;
    }
    if (asc_dsc < 1) {
        dsc = dsc / asc_dsc;
        asc = asc / asc_dsc;
    }
    asc_dsc = asc - dsc;
    asc = asc * size / asc_dsc;
    dsc = dsc * size / asc_dsc;

    // Into a frame with the origin at (0, 0) and the baseline along +x.
    const float c = line->dir.x;
    const float s = line->dir.y;
    fz_matrix derotate = fz_make_matrix(c, -s, s, c, 0, 0);
    fz_matrix rotate = fz_make_matrix(c, s, -s, c, 0, 0);
    if (c == -1) {  // mirrored along x only
        derotate.d = 1;
        rotate.d = 1;
    }
    const fz_matrix to_origin = fz_make_matrix(1, 0, 0, 1, -ch->origin.x, -ch->origin.y);
    const fz_matrix back = fz_make_matrix(1, 0, 0, 1, ch->origin.x, ch->origin.y);
    fz_quad q = fz_transform_quad(fz_transform_quad(ch->quad, to_origin), derotate);

    if (c == 1 && q.ul.y > 0) {  // upside down
        q.ul.y = q.ur.y = asc;
        q.ll.y = q.lr.y = dsc;
    } else {
        q.ul.y = q.ur.y = -asc;
        q.ll.y = q.lr.y = -dsc;
    }
    if (q.ll.x < 0) q.ll.x = q.ul.x = 0;
    if (q.lr.x - q.ll.x < FLT_EPSILON) {
        const int glyph = fz_encode_character(ctx, font, ch->c);
        if (glyph) {
            q.lr.x = q.ll.x + fz_advance_glyph(ctx, font, glyph, line->wmode) * size;
            q.ur.x = q.lr.x;
        }
    }
    return fz_transform_quad(fz_transform_quad(q, rotate), back);
}

// The box a character must fit into to be printed.
fz_rect character_box(fz_context* ctx, const fz_stext_line* line, const fz_stext_char* ch)
{
    fz_rect r = fz_rect_from_quad(corrected_quad(ctx, line, ch));
    if (line->wmode && r.y1 < r.y0 + ch->size) r.y0 = r.y1 - ch->size;
    return r;
}

void print_text(fz_context* ctx, fz_buffer* out, const fz_stext_page* text)
{
    const fz_rect rect = text->mediabox;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            int last = 0;
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                if (!fz_contains_rect(rect, character_box(ctx, line, ch))) continue;
                const bool surrogate = ch->c >= 0xD800 && ch->c <= 0xDFFF;
                fz_append_rune(ctx, out, surrogate ? 0xFFFD : ch->c);
                last = ch->c;
            }
            if (last != '\n' && last > 0) fz_append_byte(ctx, out, '\n');
        }
    }
}

// The page's /Rotate as a multiple of 90 in 0..270 (0 for other values).
int normalised_rotation(fz_context* ctx, pdf_page* page)
{
    int r = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Rotate)));
    r %= 360;
    if (r < 0) r += 360;
    return r % 90 == 0 ? r : 0;
}

}  // namespace

std::string page_text(const mupdf::Page& page_ref, const fz_rect* clip)
{
    fz_context* ctx = page_ref.ctx();
    fz_page* page = page_ref.get();
    pdf_page* pdfpage = nullptr;
    int rotation = 0;
    fz_stext_page* text = nullptr;
    fz_device* dev = nullptr;
    fz_buffer* out = nullptr;
    std::string result, error;
    int failed = 0;
    fz_var(pdfpage); fz_var(rotation); fz_var(text); fz_var(dev); fz_var(out); fz_var(failed);
    fz_try(ctx) {
        // Text, boxes and clip are taken in the unrotated page space.
        pdfpage = pdf_page_from_fz_page(ctx, page);
        if (pdfpage) {
            rotation = normalised_rotation(ctx, pdfpage);
            if (rotation != 0) pdf_dict_put_int(ctx, pdfpage->obj, PDF_NAME(Rotate), 0);
        }
        fz_stext_options opts = {kTextFlags, 1};
        text = fz_new_stext_page(ctx, clip ? *clip : fz_bound_page(ctx, page));
        dev = fz_new_stext_device(ctx, text, &opts);
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
        out = fz_new_buffer(ctx, 256);
        print_text(ctx, out, text);
    }
    fz_always(ctx) {
        if (pdfpage && rotation != 0) pdf_dict_put_int(ctx, pdfpage->obj, PDF_NAME(Rotate), rotation);
        fz_drop_device(ctx, dev);
        fz_drop_stext_page(ctx, text);
    }
    fz_catch(ctx) {
        failed = 1;
        error = fz_caught_message(ctx);
    }
    if (!failed) {
        unsigned char* data = nullptr;
        const size_t len = fz_buffer_storage(ctx, out, &data);
        result.assign(reinterpret_cast<const char*>(data), len);
    }
    fz_drop_buffer(ctx, out);
    if (failed) throw mupdf::Error(error.empty() ? "error desconocido de MuPDF" : error);
    return result;
}

}  // namespace dalmiro
