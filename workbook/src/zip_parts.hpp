#pragma once
// The parts of a zip package, read with libzip: what load() and the sheet
// append share. Internal to the workbook library.

#include <zip.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace dalmiro::workbook {

struct ZipDiscard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
// An archive closed without writing anything back.
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

// A part that is there but cannot be read whole: damaged, or larger than
// max_part_size. what() says why, naming the part.
struct UnreadablePart : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of the part `name`; nothing when the package has no such part.
// Throws UnreadablePart.
std::optional<std::string> read_part(zip_t* zip, const std::string& name);

}  // namespace dalmiro::workbook
