#pragma once
// The one XLSX writer: libxlsxwriter writes a package of sheets into memory,
// or one sheet's part. Whole saves write every sheet of the workbook in one
// package; the sheet-at-a-time writer writes the new sheet's part alone, and
// a package only for the styles part when the new sheet brings styles the
// file has none of. Internal to the workbook library.

#include "workbook/model.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace dalmiro::workbook {

// The package of `sheets`, in this order, opening on sheets[active]. Every
// style of `styles` gets its cell format before any cell is written, in that
// order: two packages written with the same list, or the second with the
// list grown at its end, give each style the same format index, so a sheet
// part of one reads right with the styles part of the other. `styles` holds
// every style the sheets use (add_styles_of). Throws
// WorkbookError, naming `target` as the workbook whose save failed, when
// libxlsxwriter refuses a sheet or a sheet breaks a rule of the file format.
std::string write_package(const std::vector<const Sheet*>& sheets, std::size_t active, const std::vector<Style>& styles,
                          const std::filesystem::path& target);

// The part of `sheet` alone, as write_package would write it into a package
// with the same `styles`, but for its strings, which go inline into the
// part (as write_package writes them into a table of strings of the
// package), and for the selection of its tab: selected or not, as asked.
std::string write_sheet_part(const Sheet& sheet, bool selected, const std::vector<Style>& styles,
                             const std::filesystem::path& target);

// Appends to `styles` the styles `sheet` uses that it does not hold yet, in
// the order the sheet's cells use them first (the default style aside).
void add_styles_of(const Sheet& sheet, std::vector<Style>& styles);

}  // namespace dalmiro::workbook
