#pragma once
// Helpers shared by the workbook tests: a folder of their own for the files
// they write, the bytes of a file, and a header cell's style.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#include "workbook/model.hpp"

namespace dalmiro::testing {

// A new, empty folder under the system's temporary folder, removed with all
// it holds when the test ends.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("dalmiro-wb-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // How many entries the folder holds (a temporary file left behind shows here).
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path path_;
};

inline std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Bold, framed and centred, as the header cells of a period sheet are.
inline wb::Style header_style() {
    wb::Style s;
    s.bold = true;
    s.top = s.right = s.bottom = s.left = wb::Border::thin;
    s.halign = wb::HAlign::center;
    s.valign = wb::VAlign::top;
    return s;
}

}  // namespace dalmiro::testing
