#pragma once
// Where the program's picture files live: the bundle's Resources folder on
// macOS, <prefix>/share/dalmiro after an install, the working directory when
// run from anywhere else.

#include <filesystem>
#include <functional>
#include <string>

namespace dalmiro::window {

// The resource directory for a program living in `program_folder`;
// `exists` tells whether a directory exists.
std::filesystem::path resource_folder(const std::filesystem::path& program_folder, const std::filesystem::path& cwd,
                                      bool is_macos, const std::function<bool(const std::filesystem::path&)>& exists);

// The resource directory joined with `relative_path`; the file need not exist.
std::string resource_path(const std::string& relative_path);

}  // namespace dalmiro::window
