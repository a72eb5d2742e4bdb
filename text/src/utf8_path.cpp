/*
 * Carries UTF-8 names into and out of std::filesystem::path by copying their bytes through char8_t
 * strings, with no check that they are well formed here.
 */
#include "text/utf8_path.hpp"

#include <system_error>

#if defined(_WIN32)
#include <cwchar>
#endif

namespace dalmiro::text {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

// A path that ends in a separator has an empty last component: "/datos/" gives "".
std::string utf8_file_name(std::string_view utf8_path) { return utf8_from_path(path_from_utf8(utf8_path).filename()); }

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
#if defined(_WIN32)
    std::wstring wide_mode;
    for (const char* c = mode; *c; ++c) wide_mode += static_cast<wchar_t>(*c);  // modes are ASCII
    return ::_wfopen(path.c_str(), wide_mode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool entry_exists(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself; status would follow it and report a broken link as
    // not found.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    // Any other error, such as a folder that denies access, counts as an entry being there.
    if (ec) return ec != std::errc::no_such_file_or_directory;
    return status.type() != std::filesystem::file_type::not_found;
}

}  // namespace dalmiro::text
