#pragma once
// Paths held as text are UTF-8 on every system; these turn them into
// std::filesystem::path and back through char8_t. A plain char string would
// be read in the narrow code page on Windows (MinGW's libstdc++ converts it
// byte by byte), so that "Año" would name another file.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace dalmiro::text {

std::filesystem::path path_from_utf8(std::string_view utf8);

std::string utf8_from_path(const std::filesystem::path& path);

// The last component of a UTF-8 path, as UTF-8: "Kestrova.xlsx" of
// "/datos/Kestrova.xlsx".
std::string utf8_file_name(std::string_view utf8_path);

// Whether anything is at `path` (a file, a folder, a link, even a broken
// one): false only when the system says nothing is there.
bool entry_exists(const std::filesystem::path& path);

// std::fopen for a path of any name: _wfopen on Windows, where fopen would
// take the name in the narrow code page.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

}  // namespace dalmiro::text
