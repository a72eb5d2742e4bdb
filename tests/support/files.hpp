#pragma once
// Files and folders for tests: fresh temporary folders, raw bytes in and out.

#include <filesystem>
#include <string>
#include <string_view>

namespace dalmiro::testing {

// Writes raw bytes (broken or non-PDF files, for instance).
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);

// A fresh empty directory under the system temp folder, removed by the caller.
std::filesystem::path make_temp_dir(std::string_view prefix);

}  // namespace dalmiro::testing
