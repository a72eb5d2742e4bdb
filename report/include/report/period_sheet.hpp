#pragma once
// One period sheet per declaration: its code rows sorted by code.

#include "f29/code_row.hpp"
#include "f29/declaration.hpp"
#include "workbook/model.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dalmiro::report {

// A code cell: a whole number when the code is all decimal digits, else text.
// Whole numbers beyond what a double holds exactly still convert (value as a
// double, as the spreadsheet stores it).
using CodeValue = std::variant<double, std::string>;

CodeValue convert_code(const std::string& codigo);

// A period sheet's rows: the identity rows (Folio, RUT, Periodo), then the
// right lists' rows, the left lists' and the payment block's. The declaration
// must have its identity and its sections.
f29::RowList period_rows(const f29::Declaration& declaration);

// The sheet of one declaration, in memory: a header row, then the rows
// sorted by code (numbers first). Throws workbook::WorkbookError for a name
// that cannot name a sheet (bad_sheet_name, why in its reason), or a text
// that an XLSX file cannot hold (bad_text: its field in `where`).
// A declaration read from an image (a scan) says so in a row of its own
// below the table (kImageNote), one row apart.
workbook::Sheet period_sheet(const f29::RowList& data, const std::string& sheet_name, bool from_image = false);

// The row that marks a period sheet read from an image.
inline constexpr std::string_view kImageNote =
    "Leído de una imagen escaneada (OCR): compare los montos con el PDF antes de usarlos.";

// Why `name` cannot name a sheet of an XLSX file (too long, a forbidden
// character, ...), or nothing when it can.
std::optional<std::string> sheet_name_problem(const std::string& name);

// What makes sheet names the same for spreadsheet programs, which ignore
// letter case in them: two names stand for one sheet when their keys are equal.
std::string sheet_name_key(const std::string& name);

}  // namespace dalmiro::report
