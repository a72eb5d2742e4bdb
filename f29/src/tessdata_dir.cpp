// Where the programs find the OCR's language data that ships with them.

#include "f29/scan_reading.hpp"
#include "text/utf8_path.hpp"

#include <array>
#include <filesystem>
#include <system_error>

namespace dalmiro::f29 {

// Returns the first candidate folder that holds the Spanish data, or an empty string. For
// /opt/x/bin/prog it tries /opt/x/bin/tessdata, /opt/x/share/dalmiro/tessdata and /opt/x/tessdata,
// in that order.
std::string find_tessdata_dir(const std::string& program_path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::absolute(text::path_from_utf8(program_path), ec).parent_path();
    if (ec) return {};
    const std::array<fs::path, 3> candidates{folder / "tessdata",
                                             folder.parent_path() / "share" / "dalmiro" / "tessdata",
                                             folder.parent_path() / "tessdata"};
    // With ec passed, a missing or unreadable folder counts as not found and does not throw.
    for (const fs::path& dir : candidates)
        if (fs::is_regular_file(dir / "spa.traineddata", ec)) return text::utf8_from_path(dir.lexically_normal());
    return {};
}

}  // namespace dalmiro::f29
