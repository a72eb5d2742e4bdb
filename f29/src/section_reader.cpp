// Code rows of the ruled "Código | Glosa | Valor" tables in the left and right
// halves of every page.

#include "section_reader.hpp"

#include "page_objects.hpp"
#include "table_finder.hpp"
#include "text/white_space.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro::f29 {

namespace {

// Position of the leftmost entry equal to `label`, if any.
std::optional<std::size_t> column_of(const Row& row, std::string_view label) {
    // The match is exact, without trimming or folding, so a heading cell that holds any further
    // text is not found.
    const auto it = std::find_if(row.begin(), row.end(), [&](const Entry& e) { return e && *e == label; });
    if (it == row.end()) return std::nullopt;
    return static_cast<std::size_t>(it - row.begin());
}

struct Header {
    std::size_t row = 0;
    std::size_t codigo = 0, glosa = 0, valor = 0;
};

// The headings may stand in any order with other columns between them, but all three must be in
// the same row.
std::optional<Header> find_header(const Table& table) {
    for (std::size_t r = 0; r < table.size(); ++r) {
        const auto codigo = column_of(table[r], "Código");
        const auto glosa = column_of(table[r], "Glosa");
        const auto valor = column_of(table[r], "Valor");
        if (codigo && glosa && valor) return Header{r, *codigo, *glosa, *valor};
    }
    return std::nullopt;
}

// No cell and empty text are absent; anything else is its trimmed text.
std::optional<std::string> field(const Row& row, std::size_t index) {
    if (index >= row.size() || !row[index] || row[index]->empty()) return std::nullopt;
    return std::string(text::strip_white_space_and_separators(*row[index]));
}

// A field can be stripped down to an empty string, which is not nullopt, so both have to be
// tested.
bool present(const std::optional<std::string>& f) { return f && !f->empty(); }

}  // namespace

RowList code_rows_of_table(const Table& table, Half half) {
    RowList rows;
    const std::optional<Header> header = find_header(table);
    if (!header) return rows;
    for (std::size_t r = header->row + 1; r < table.size(); ++r) {
        const Row& row = table[r];
        // Too short to hold both the code and the value.
        if (row.size() <= std::max(header->codigo, header->valor)) continue;
        std::optional<std::string> codigo = field(row, header->codigo);
        // The length check above leaves this column out: a row that ends before it gives no glosa,
        // and the half decides below whether that matters.
        std::optional<std::string> glosa = field(row, header->glosa);
        std::optional<std::string> valor = field(row, header->valor);
        if (!present(codigo) || !present(valor)) continue;
        // A left row with a code and a value is kept without its glosa; a right row is dropped.
        if (half == Half::right && !present(glosa)) continue;
        rows.push_back(CodeRow::table(std::move(*codigo), std::move(glosa), std::move(*valor)));
    }
    return rows;
}

namespace {

void append_rows_of_half(const PageContent& page, Half half, RowList& rows) {
    const double middle = page.width / 2;
    // find_tables keeps just the objects that lie wholly inside the box, so a ruling that crosses
    // the middle of the page counts for neither half.
    const Box box = half == Half::right ? Box{middle, 0, page.width, page.height} : Box{0, 0, middle, page.height};
    for (const Table& table : find_tables(page.objects, box)) {
        RowList found = code_rows_of_table(table, half);
        rows.insert(rows.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
}

}  // namespace

void append_page_sections(const PageContent& page, Sections& sections) {
    // Rows go to the end of each list, so pages must be passed in reading order for the rows to
    // follow it.
    append_rows_of_half(page, Half::right, sections.right);
    append_rows_of_half(page, Half::left, sections.left);
}

}  // namespace dalmiro::f29
