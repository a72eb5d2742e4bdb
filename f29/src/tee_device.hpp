#pragma once
// One interpretation of a page feeding two devices.

#include <mupdf/fitz.h>

namespace dalmiro::f29 {

// A device that passes every call on to `first` and then to `second`, so that
// one interpretation of a page feeds two devices. It neither closes nor drops
// them: their owner does. Must be dropped with fz_drop_device.
fz_device* new_tee_device(fz_context* ctx, fz_device* first, fz_device* second);

}  // namespace dalmiro::f29
