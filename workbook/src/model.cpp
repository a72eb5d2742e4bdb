// The in-memory workbook: cell storage and sheet bookkeeping. Reading and
// writing XLSX files live in xlsx_reader.cpp and xlsx_writer.cpp.
#include "workbook/model.hpp"

#include <algorithm>

namespace dalmiro::workbook {

// Stores cells in rows that grow on demand and looks up cells and sheets, with zero-based indexes.
// Writing goes through at(), which enlarges the storage, while the const lookups treat whatever
// lies outside it as absent. Rows keep their own lengths, so a column is checked against its own
// row.
Cell& Sheet::at(int row, int col) {
    if (row < 0 || col < 0)
        throw WorkbookError(
            {.kind = WorkbookErrorKind::out_of_range, .sheet = name, .reason = "fila o columna negativa"});
    // On an empty sheet, at(2, 3) makes three rows: two without cells and a third with four.
    if (static_cast<std::size_t>(row) >= rows_.size()) rows_.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = rows_[static_cast<std::size_t>(row)];
    // This may move the row's cells, so don't keep a reference from an earlier call across it.
    if (static_cast<std::size_t>(col) >= cells.size()) cells.resize(static_cast<std::size_t>(col) + 1);
    return cells[static_cast<std::size_t>(col)];
}

const Cell* Sheet::find(int row, int col) const {
    if (row < 0 || col < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
    const auto& cells = rows_[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(col) >= cells.size()) return nullptr;
    return &cells[static_cast<std::size_t>(col)];
}

int Sheet::col_count(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return 0;
    return static_cast<int>(rows_[static_cast<std::size_t>(row)].size());
}

Sheet* Workbook::find(std::string_view sheet_name) {
    auto it = std::find_if(sheets.begin(), sheets.end(), [&](const Sheet& s) { return s.name == sheet_name; });
    return it == sheets.end() ? nullptr : &*it;
}

const Sheet* Workbook::find(std::string_view sheet_name) const {
    auto it = std::find_if(sheets.begin(), sheets.end(), [&](const Sheet& s) { return s.name == sheet_name; });
    return it == sheets.end() ? nullptr : &*it;
}

Sheet& Workbook::add_sheet(std::string sheet_name) {
    if (find(sheet_name)) throw WorkbookError({.kind = WorkbookErrorKind::name_taken, .sheet = sheet_name});
    sheets.emplace_back(std::move(sheet_name));
    return sheets.back();
}

std::string column_name(int col) {
    std::string name;
    // There is no zero digit, hence n counts from 1: column 27 gives n = 28, "B", then n = 1, "A",
    // so "AB".
    for (int n = col + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

}  // namespace dalmiro::workbook
