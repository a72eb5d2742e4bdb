/*
 * Runs a page through a MuPDF structured-text device and prints the characters whose boxes fit the
 * text page's rectangle. page_text drives the whole sequence: it clears /Rotate, feeds contents
 * and then annotations to a PageTextCapture, takes the text and puts /Rotate back. Another
 * interpreter can feed the same capture through its device instead. In either case finish comes
 * last, since it closes the device before the blocks are walked.
 */
#include "page_text.hpp"

#include <cfloat>

namespace dalmiro::f29 {
namespace {

// Keep ligatures and white space as they are, drop glyphs wholly outside the
// text page's rectangle.
constexpr int kTextFlags = FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_MEDIABOX_CLIP;

// The character's quad, rebuilt to the font size when the font's ascender and
// descender span less than one em (the quad would otherwise be too short).
fz_quad corrected_quad(fz_context* ctx, const fz_stext_line* line, const fz_stext_char* ch) {
    // Vertical text keeps MuPDF's quad; character_box adjusts its height instead.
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
    // Scales both metrics to span one em: 0.7 and -0.2 span 0.9 and become about 0.778 and -0.222.
    // At size 10 the box then runs from 7.78 above the baseline to 2.22 below it.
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
    // With (c, s) as the writing direction, this matrix maps that direction to (1, 0), so the
    // edges can be set as plain x and y values; rotate is its inverse.
    fz_matrix derotate = fz_make_matrix(c, -s, s, c, 0, 0);
    fz_matrix rotate = fz_make_matrix(c, s, -s, c, 0, 0);
    if (c == -1) {  // mirrored along x only
        derotate.d = 1;
        rotate.d = 1;
    }
    const fz_matrix to_origin = fz_make_matrix(1, 0, 0, 1, -ch->origin.x, -ch->origin.y);
    const fz_matrix back = fz_make_matrix(1, 0, 0, 1, ch->origin.x, ch->origin.y);
    fz_quad q = fz_transform_quad(fz_transform_quad(ch->quad, to_origin), derotate);

    // Page y grows downwards, so the ascender side normally has negative y. A positive upper edge
    // on a horizontal line means flipped glyphs, and the signs swap.
    if (c == 1 && q.ul.y > 0) {  // upside down
        q.ul.y = q.ur.y = asc;
        q.ll.y = q.lr.y = dsc;
    } else {
        q.ul.y = q.ur.y = -asc;
        q.ll.y = q.lr.y = -dsc;
    }
    // The box may not begin before the character's origin, so a left overhang does not push it out
    // of the clip.
    if (q.ll.x < 0) q.ll.x = q.ul.x = 0;
    // A quad without width gets the glyph's advance times the font size; when the font has no
    // glyph for the character, it stays as it is.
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
fz_rect character_box(fz_context* ctx, const fz_stext_line* line, const fz_stext_char* ch) {
    fz_rect r = fz_rect_from_quad(corrected_quad(ctx, line, ch));
    // Raises the top edge until the box is at least one font size tall; the bottom edge stays.
    if (line->wmode && r.y1 < r.y0 + ch->size) r.y0 = r.y1 - ch->size;
    return r;
}

void print_text(fz_context* ctx, fz_buffer* out, const fz_stext_page* text) {
    const fz_rect rect = text->mediabox;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            // The last character kept on this line. It stays 0 when the clip drops them all, and
            // then no line break is written; a kept "\n" is not doubled.
            int last = 0;
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                if (!fz_contains_rect(rect, character_box(ctx, line, ch))) continue;
                // UTF-8 cannot encode a lone surrogate, so U+FFFD is printed in its place.
                const bool surrogate = ch->c >= 0xD800 && ch->c <= 0xDFFF;
                fz_append_rune(ctx, out, surrogate ? 0xFFFD : ch->c);
                last = ch->c;
            }
            if (last != '\n' && last > 0) fz_append_byte(ctx, out, '\n');
        }
    }
}

// The page's /Rotate as a multiple of 90 in 0..270 (0 for other values).
int normalised_rotation(fz_context* ctx, pdf_page* page) {
    // /Rotate may be inherited from a parent node of the page tree. -90 gives 270, 450 gives 90,
    // and 45 gives 0.
    int r = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Rotate)));
    r %= 360;
    if (r < 0) r += 360;
    return r % 90 == 0 ? r : 0;
}

}  // namespace

// Only the size of the bounds counts, not their origin: a 612 by 792 page gives x from 397.8 to
// 612 and y from 0 to 158.4.
fz_rect metadata_area(const fz_rect& bounds) {
    const double w = static_cast<double>(bounds.x1) - static_cast<double>(bounds.x0);
    const double h = static_cast<double>(bounds.y1) - static_cast<double>(bounds.y0);
    return fz_make_rect(static_cast<float>(0.65 * w), 0, static_cast<float>(w), static_cast<float>(0.2 * h));
}

PageTextCapture::PageTextCapture(const PdfPage& page, const fz_rect& clip) : ctx_(page.ctx()) {
    fz_stext_page* text = nullptr;
    fz_device* dev = nullptr;
    try {
        mupdf_call(ctx_, [&] {
            fz_stext_options opts = {kTextFlags, 1};
            text = fz_new_stext_page(ctx_, clip);
            dev = fz_new_stext_device(ctx_, text, &opts);
        });
    } catch (...) {
        // Creating the device is the last step that can fail, so only the text page may need
        // dropping. The destructor does not run when a constructor throws.
        fz_drop_stext_page(ctx_, text);
        throw;
    }
    text_ = text;
    dev_ = dev;
}

PageTextCapture::~PageTextCapture() {
    // The device writes into the text page, so it goes first.
    fz_drop_device(ctx_, dev_);
    fz_drop_stext_page(ctx_, text_);
}

void PageTextCapture::run_annotations(const PdfPage& page) {
    mupdf_call(ctx_, [&] {
        fz_run_page_annots(ctx_, page.get(), dev_, fz_identity, nullptr);
        fz_run_page_widgets(ctx_, page.get(), dev_, fz_identity, nullptr);
    });
}

std::string PageTextCapture::finish() {
    fz_buffer* out = nullptr;
    unsigned char* data = nullptr;
    size_t length = 0;
    std::string result;
    try {
        mupdf_call(ctx_, [&] {
            // Closing flushes what the device still holds, so it must come before printing. A
            // capture can therefore be finished only once.
            fz_close_device(ctx_, dev_);
            out = fz_new_buffer(ctx_, 256);
            print_text(ctx_, out, text_);
            length = fz_buffer_storage(ctx_, out, &data);
        });
        // data points into the buffer's own storage, so the bytes are copied before the buffer is
        // dropped.
        result.assign(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        fz_drop_buffer(ctx_, out);
        throw;
    }
    fz_drop_buffer(ctx_, out);
    return result;
}

std::string page_text(const PdfPage& page_ref, const fz_rect* clip) {
    fz_context* ctx = page_ref.ctx();
    fz_page* page = page_ref.get();
    pdf_page* pdfpage = pdf_page_from_fz_page(ctx, page);
    // Text, boxes and clip are taken in the unrotated page space.
    int rotation = 0;
    mupdf_call(ctx, [&] {
        if (pdfpage) {
            rotation = normalised_rotation(ctx, pdfpage);
            // This changes the page object of the open document, so every way out below has to
            // restore it.
            if (rotation != 0) pdf_dict_put_int(ctx, pdfpage->obj, PDF_NAME(Rotate), 0);
        }
    });
    // Errors are swallowed here so that a failed restore does not replace the text or the
    // exception already on its way out.
    const auto restore_rotation = [&] {
        if (rotation == 0) return;
        try {
            mupdf_call(ctx, [&] { pdf_dict_put_int(ctx, pdfpage->obj, PDF_NAME(Rotate), rotation); });
        } catch (const MupdfError&) {}
    };
    try {
        // The bounds are taken after /Rotate was cleared, so the whole-page area is in the same
        // unrotated space as the characters.
        fz_rect area = fz_empty_rect;
        if (clip)
            area = *clip;
        else
            mupdf_call(ctx, [&] { area = fz_bound_page(ctx, page); });
        PageTextCapture capture(page_ref, area);
        mupdf_call(ctx, [&] { fz_run_page_contents(ctx, page, capture.device(), fz_identity, nullptr); });
        capture.run_annotations(page_ref);
        std::string text = capture.finish();
        restore_rotation();
        return text;
    } catch (...) {
        restore_rotation();
        throw;
    }
}

}  // namespace dalmiro::f29
