#pragma once
// A small in-memory workbook: just what the program writes and reads back.
// Rows and columns are 0-based here (A1 is row 0, column 0).

#include "workbook/workbook_error.hpp"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro::workbook {

enum class Border : std::uint8_t { none, thin, medium };
enum class HAlign : std::uint8_t { general, left, center, right };
enum class VAlign : std::uint8_t { bottom, top, center };  // bottom is the XLSX default

struct Style {
    bool bold = false;
    Border top = Border::none, right = Border::none, bottom = Border::none, left = Border::none;
    HAlign halign = HAlign::general;
    VAlign valign = VAlign::bottom;
    std::string num_format;  // "" is General
    std::optional<std::uint32_t> fill;  // solid fill, 0xRRGGBB
    bool operator==(const Style&) const = default;
    bool is_default() const { return *this == Style{}; }
};

struct Cell {
    enum class Kind : std::uint8_t { empty, number, text, formula };
    Kind kind = Kind::empty;
    double number = 0;  // number value, or a formula's cached result
    bool has_cached = false;  // formula only: `number` holds its result
    std::string text;  // text value, or formula text without the '='
    Style style;

    static Cell num(double v, Style s = {}) {
        Cell c;
        c.kind = Kind::number;
        c.number = v;
        c.style = std::move(s);
        return c;
    }
    static Cell str(std::string v, Style s = {}) {
        Cell c;
        c.kind = Kind::text;
        c.text = std::move(v);
        c.style = std::move(s);
        return c;
    }
    static Cell formula(std::string f, std::optional<double> cached = std::nullopt, Style s = {}) {
        Cell c;
        c.kind = Kind::formula;
        c.text = std::move(f);
        if (cached) {
            c.has_cached = true;
            c.number = *cached;
        }
        c.style = std::move(s);
        return c;
    }
    // Exists in the file: has a value or a non-default style.
    bool present() const { return kind != Kind::empty || !style.is_default(); }
    bool operator==(const Cell&) const = default;
};

struct Range {
    int first_row = 0, first_col = 0, last_row = 0, last_col = 0;  // inclusive
    bool operator==(const Range&) const = default;
};

struct CellRef {
    int row = 0, col = 0;
    bool operator==(const CellRef&) const = default;
};

class Sheet {
public:
    explicit Sheet(std::string sheet_name = {}) : name(std::move(sheet_name)) {}

    std::string name;
    std::vector<Range> merges;
    // column -> width as the file stores it (<col width>, in characters of the
    // default font, cell padding included). Saving keeps it to the pixel
    // (1/7 of a character): 14 stays 14, 20.5 comes back as 20.5714...
    std::map<int, double> col_widths;
    std::optional<CellRef> freeze;  // top-left cell of the scrolling pane

    Cell& at(int row, int col);  // creates the cell
    const Cell* find(int row, int col) const;  // nullptr when never set
    void set(int row, int col, Cell c) { at(row, col) = std::move(c); }
    int row_count() const { return static_cast<int>(rows_.size()); }
    int col_count(int row) const;  // cells stored in that row
    const std::vector<std::vector<Cell>>& rows() const { return rows_; }
    bool operator==(const Sheet&) const = default;

private:
    std::vector<std::vector<Cell>> rows_;
};

struct Workbook {
    std::vector<Sheet> sheets;
    int active = 0;  // index into sheets

    Sheet* find(std::string_view name);
    const Sheet* find(std::string_view name) const;
    // Appends a new sheet; throws WorkbookError when the name is taken.
    Sheet& add_sheet(std::string name);
    bool operator==(const Workbook&) const = default;
};

// Writes the workbook to `path` atomically: a temporary file in the same
// folder, then a rename. On failure the old file is left as it was.
void save(const Workbook& book, const std::filesystem::path& path);

// Writes the workbook to a new file at `path` the same way, but only when no
// entry exists there: false, with nothing written, when one does (also one
// that another process made while this one was writing). Temporary files
// that killed saves left in the folder are removed first.
bool save_as_new(const Workbook& book, const std::filesystem::path& path);

// Reads an XLSX file back into the model. Throws WorkbookError.
Workbook load(const std::filesystem::path& path);

// "A", "B", ..., "Z", "AA" for 0, 1, ..., 25, 26.
std::string column_name(int col);

}  // namespace dalmiro::workbook
