#pragma once
// Where the program's picture files live: the bundle's Resources folder on
// macOS, <prefix>/share/dalmiro after an install, the working directory when
// run from anywhere else.

#include <filesystem>
#include <functional>
#include <string>

namespace dalmiro {

// The resource directory for a program living in `directorio_programa`;
// `existe` tells whether a directory exists.
std::filesystem::path directorio_recursos(const std::filesystem::path& directorio_programa,
                                          const std::filesystem::path& cwd, bool es_macos,
                                          const std::function<bool(const std::filesystem::path&)>& existe);

// The resource directory joined with `relative_path`; the file need not exist.
std::string resource_path(const std::string& relative_path);

}  // namespace dalmiro
