#pragma once
// Reading a package held in memory, as load() reads a file. Internal to the
// workbook library.

#include "workbook/model.hpp"

#include <filesystem>
#include <string>

namespace dalmiro::workbook {

// The workbook in `bytes`; its failures name the package `shown_as`. Throws
// WorkbookError.
Workbook load_package(const std::string& bytes, const std::filesystem::path& shown_as);

}  // namespace dalmiro::workbook
