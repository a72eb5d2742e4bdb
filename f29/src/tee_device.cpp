/*
 * Repeats a stream of MuPDF drawing calls on two devices, so that one run of the interpreter
 * serves both. new_tee_device allocates the device, stores the two targets and fills in the
 * callback table; from then on MuPDF calls the tee_ functions, each of which goes through both().
 * Nothing is buffered or translated: a call is finished on the first target before the second one
 * gets it, with the same arguments.
 */
#include "tee_device.hpp"

namespace dalmiro::f29 {

namespace {

struct TeeDevice {
    fz_device super;  // must be first: MuPDF sees a plain fz_device
    // Plain borrowed pointers: no reference is taken, so both devices must outlive the last call
    // made on the tee.
    fz_device* first;
    fz_device* second;
};

// Valid only for a device made by new_tee_device: super sits at offset 0, so a pointer to it is
// also a pointer to the whole TeeDevice.
TeeDevice& tee(fz_device* dev) { return *reinterpret_cast<TeeDevice*>(dev); }

// Each callback hands the call to both devices through MuPDF's own entry
// points, which keep each device's clip stack and error state. (MuPDF may
// jump out of `call`: nothing here has a destructor.)
template <typename Call>
void both(fz_device* dev, Call call) {
    // A MuPDF error raised in this call jumps past the next line, so the second device does not
    // get that call.
    call(tee(dev).first);
    call(tee(dev).second);
}

// The pattern of the callbacks below: the lambda captures the arguments by reference, which works
// because both() has run it twice before it returns. The path, the colour space and the colour
// array are only lent for the call, so nothing here keeps or drops them.
void tee_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm, fz_colorspace* cs,
                   const float* color, float alpha, fz_color_params params) {
    both(dev, [&](fz_device* d) { fz_fill_path(ctx, d, path, even_odd, ctm, cs, color, alpha, params); });
}
void tee_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                     fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    both(dev, [&](fz_device* d) { fz_stroke_path(ctx, d, path, stroke, ctm, cs, color, alpha, params); });
}
// Opens a clip on both devices that lasts until the matching tee_pop_clip; the scissor goes on
// unchanged, for each device to use as it likes.
void tee_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm, fz_rect scissor) {
    both(dev, [&](fz_device* d) { fz_clip_path(ctx, d, path, even_odd, ctm, scissor); });
}
void tee_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                          fz_matrix ctm, fz_rect scissor) {
    both(dev, [&](fz_device* d) { fz_clip_stroke_path(ctx, d, path, stroke, ctm, scissor); });
}
void tee_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                   const float* color, float alpha, fz_color_params params) {
    both(dev, [&](fz_device* d) { fz_fill_text(ctx, d, text, ctm, cs, color, alpha, params); });
}
void tee_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                     fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    both(dev, [&](fz_device* d) { fz_stroke_text(ctx, d, text, stroke, ctm, cs, color, alpha, params); });
}
void tee_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    both(dev, [&](fz_device* d) { fz_clip_text(ctx, d, text, ctm, scissor); });
}
void tee_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                          fz_matrix ctm, fz_rect scissor) {
    both(dev, [&](fz_device* d) { fz_clip_stroke_text(ctx, d, text, stroke, ctm, scissor); });
}
// Invisible text, such as the recognised words laid over a scanned page. It leaves no mark when
// drawn, but a device that extracts text may want it, so it is passed on like the visible kind.
void tee_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    both(dev, [&](fz_device* d) { fz_ignore_text(ctx, d, text, ctm); });
}
void tee_fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                    fz_color_params params) {
    both(dev, [&](fz_device* d) { fz_fill_shade(ctx, d, shade, ctm, alpha, params); });
}
void tee_fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                    fz_color_params params) {
    both(dev, [&](fz_device* d) { fz_fill_image(ctx, d, image, ctm, alpha, params); });
}
// The image is a stencil through which a colour is painted, hence the colour arguments that
// tee_fill_image does without.
void tee_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                         const float* color, float alpha, fz_color_params params) {
    both(dev, [&](fz_device* d) { fz_fill_image_mask(ctx, d, image, ctm, cs, color, alpha, params); });
}
void tee_clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
    both(dev, [&](fz_device* d) { fz_clip_image_mask(ctx, d, image, ctm, scissor); });
}
// Ends the latest open clip, whichever of the clip callbacks began it, or the clip that a finished
// mask left behind. It has to reach both devices, or one would go on clipping the rest of the
// page.
void tee_pop_clip(fz_context* ctx, fz_device* dev) {
    both(dev, [&](fz_device* d) { fz_pop_clip(ctx, d); });
}
void tee_begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs,
                    const float* backdrop, fz_color_params params) {
    both(dev, [&](fz_device* d) { fz_begin_mask(ctx, d, area, luminosity, cs, backdrop, params); });
}
// Ends the drawing of the mask itself and turns it into a clip for what follows, which a later
// pop_clip removes.
void tee_end_mask(fz_context* ctx, fz_device* dev) {
    both(dev, [&](fz_device* d) { fz_end_mask(ctx, d); });
}
void tee_begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                     int blendmode, float alpha) {
    both(dev, [&](fz_device* d) { fz_begin_group(ctx, d, area, cs, isolated, knockout, blendmode, alpha); });
}
void tee_end_group(fz_context* ctx, fz_device* dev) {
    both(dev, [&](fz_device* d) { fz_end_group(ctx, d); });
}
// Neither device may skip a tile's contents: the other one needs them.
int tee_begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
                   int id) {
    // The _id form hands on the tile's id, by which a device can recognise a tile it has kept. Its
    // result, nonzero when a device has no need of the contents, is dropped for both.
    both(dev, [&](fz_device* d) { fz_begin_tile_id(ctx, d, area, view, xstep, ystep, ctm, id); });
    return 0;
}
void tee_end_tile(fz_context* ctx, fz_device* dev) {
    both(dev, [&](fz_device* d) { fz_end_tile(ctx, d); });
}
void tee_render_flags(fz_context* ctx, fz_device* dev, int set, int clear) {
    both(dev, [&](fz_device* d) { fz_render_flags(ctx, d, set, clear); });
}
void tee_set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* colorspaces) {
    both(dev, [&](fz_device* d) { fz_set_default_colorspaces(ctx, d, colorspaces); });
}
void tee_begin_layer(fz_context* ctx, fz_device* dev, const char* name) {
    both(dev, [&](fz_device* d) { fz_begin_layer(ctx, d, name); });
}
void tee_end_layer(fz_context* ctx, fz_device* dev) {
    both(dev, [&](fz_device* d) { fz_end_layer(ctx, d); });
}

}  // namespace

// Both devices must be non-null, since their hints are read at once. An allocation failure is
// raised as a MuPDF error, not returned as null.
fz_device* new_tee_device(fz_context* ctx, fz_device* first, fz_device* second) {
    TeeDevice* dev = fz_new_derived_device(ctx, TeeDevice);
    dev->first = first;
    dev->second = second;
    // The interpreter sees only the tee's hints, so a hint set on either device has to show here:
    // 1 and 4 give 5. They are copied once; hints changed later on a target do not reach the tee.
    dev->super.hints = first->hints | second->hints;
    // The new device starts zeroed, and MuPDF silently skips a callback that is null, so a kind of
    // call missing from this list would reach neither device. The close and drop callbacks are
    // left null, which is why ending the tee leaves its targets open.
    dev->super.fill_path = tee_fill_path;
    dev->super.stroke_path = tee_stroke_path;
    dev->super.clip_path = tee_clip_path;
    dev->super.clip_stroke_path = tee_clip_stroke_path;
    dev->super.fill_text = tee_fill_text;
    dev->super.stroke_text = tee_stroke_text;
    dev->super.clip_text = tee_clip_text;
    dev->super.clip_stroke_text = tee_clip_stroke_text;
    dev->super.ignore_text = tee_ignore_text;
    dev->super.fill_shade = tee_fill_shade;
    dev->super.fill_image = tee_fill_image;
    dev->super.fill_image_mask = tee_fill_image_mask;
    dev->super.clip_image_mask = tee_clip_image_mask;
    dev->super.pop_clip = tee_pop_clip;
    dev->super.begin_mask = tee_begin_mask;
    dev->super.end_mask = tee_end_mask;
    dev->super.begin_group = tee_begin_group;
    dev->super.end_group = tee_end_group;
    dev->super.begin_tile = tee_begin_tile;
    dev->super.end_tile = tee_end_tile;
    dev->super.render_flags = tee_render_flags;
    dev->super.set_default_colorspaces = tee_set_default_colorspaces;
    dev->super.begin_layer = tee_begin_layer;
    dev->super.end_layer = tee_end_layer;
    return &dev->super;
}

}  // namespace dalmiro::f29
