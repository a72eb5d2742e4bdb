#pragma once
// Helpers shared by the workbook tests: a folder of their own for the files
// they write, the bytes of a file, and a header cell's style.

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "support/files.hpp"
#include "support/workbook_printer.hpp"
#include "workbook/model.hpp"

namespace dalmiro::testing {

// A new, empty folder under the system's temporary folder, removed with all
// it holds when the test ends.
class TempDir {
public:
    TempDir() : path_(make_temp_dir("dalmiro-wb")) {}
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
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path path_;
};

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
