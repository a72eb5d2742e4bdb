#pragma once
// Files and folders for tests: fresh temporary folders, raw bytes in and out.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace dalmiro::testing {

// Writes raw bytes (broken or non-PDF files, for instance).
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);

// A fresh empty folder under the system's temporary folder, named after
// `prefix`, removed with all it holds when the object goes.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "dalmiro");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    // How many entries the folder holds (a temporary file left behind shows here).
    std::size_t entries() const;

private:
    std::filesystem::path path_;
};

}  // namespace dalmiro::testing
