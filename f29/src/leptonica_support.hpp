#pragma once
// Leptonica's images and boxes owned by C++ handles. Leptonica answers a
// failure (no memory above all) with a null pointer: made() turns that into
// std::bad_alloc, as nothing else can fail on the images made here.

#include <allheaders.h>

#include <memory>
#include <new>

namespace dalmiro::f29 {

struct PixDeleter {
    void operator()(PIX* pix) const noexcept { pixDestroy(&pix); }
};
struct BoxaDeleter {
    void operator()(BOXA* boxa) const noexcept { boxaDestroy(&boxa); }
};
struct BoxDeleter {
    void operator()(BOX* box) const noexcept { boxDestroy(&box); }
};
struct NumaDeleter {
    void operator()(NUMA* numa) const noexcept { numaDestroy(&numa); }
};

using PixHandle = std::unique_ptr<PIX, PixDeleter>;
using BoxaHandle = std::unique_ptr<BOXA, BoxaDeleter>;
using BoxHandle = std::unique_ptr<BOX, BoxDeleter>;
using NumaHandle = std::unique_ptr<NUMA, NumaDeleter>;

template <typename Handle>
Handle owned(typename Handle::pointer object) {
    if (object == nullptr) throw std::bad_alloc();
    return Handle(object);
}
inline PixHandle made(PIX* pix) { return owned<PixHandle>(pix); }
inline BoxaHandle made(BOXA* boxa) { return owned<BoxaHandle>(boxa); }
inline BoxHandle made(BOX* box) { return owned<BoxHandle>(box); }
inline NumaHandle made(NUMA* numa) { return owned<NumaHandle>(numa); }

}  // namespace dalmiro::f29
