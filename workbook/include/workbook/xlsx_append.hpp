#pragma once
// Adding one sheet to an existing XLSX file without reading its other sheets.
// The new file copies every part of the old one as it is stored (compressed
// data included) and rewrites only the small parts that list the sheets, so
// the cost follows the new sheet, not the size of the workbook.

#include "workbook/model.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dalmiro::workbook {

// Called with the names of the sheets already in the file before anything
// is written; it refuses a name by throwing.
using SheetNameCheck = std::function<void(const std::vector<std::string>& existing_names)>;

enum class SheetPlace {
    last,  // after the sheets already there
    first_active,  // in front of them, and the workbook opens on it
};

// Adds `sheet` to the workbook at `path`, replacing the file atomically
// (temporary file, flush, rename), so that load() then reads the same model
// that load(), adding the sheet there and save() of the whole workbook would
// give. Formats the file does not hold yet are added to its styles part.
// Returns false, with the file untouched, when this way cannot promise that:
// a number that is not finite, text that is not UTF-8 or holds control
// characters, a file laid out otherwise than this program writes it, or a
// file that cannot be read; the caller then loads and saves the whole
// workbook. Throws WorkbookError when the save fails (the old file stays as it
// was) and whatever `check_names` throws.
bool append_sheet(const std::filesystem::path& path, const Sheet& sheet, const SheetNameCheck& check_names,
                  SheetPlace place = SheetPlace::last);

// Where a new sheet goes, given the names of the sheets already in the file:
// its index among them (their number puts it last).
using SheetPosition = std::function<std::size_t(const std::vector<std::string>& existing_names)>;

// As append_sheet, the new sheet going at `position` instead, not active: the
// sheet that was active stays so, wherever the new one lands.
bool insert_sheet(const std::filesystem::path& path, const Sheet& sheet, const SheetNameCheck& check_names,
                  const SheetPosition& position);

}  // namespace dalmiro::workbook
