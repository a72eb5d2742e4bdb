// The code lists: header groups and admission rules on hand-made tables, and
// the rows read_declaration gives for whole PDFs built in the test and for
// the shared sample declarations.

#include "code_lists.hpp"
#include "f29/declaration.hpp"
#include "support/fixtures.hpp"
#include "support/pdf_builder.hpp"
#include "table_finder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dalmiro::f29 {
namespace {

namespace fs = std::filesystem;
using testing::Font;
using testing::PdfBuilder;

constexpr std::nullopt_t NC = std::nullopt;  // "no cell"
// A description that is not there. The cases keep it distinct from "", which is what a hand-made
// cell of white space gives.
const std::optional<std::string> ABSENT = std::nullopt;

CodeRow row(std::string codigo, std::optional<std::string> glosa, std::string valor) {
    return CodeRow::table(std::move(codigo), std::move(glosa), std::move(valor));
}

// Text for failure messages. A present description is quoted and a missing one is the bare word
// absent, so a cell that really says "absent" cannot be mistaken for no description.
std::string describe(const RowList& rows) {
    std::string out;
    for (const CodeRow& r : rows)
        out += "[" + r.codigo + " | " + (r.glosa ? "\"" + *r.glosa + "\"" : std::string("absent")) + " | " + r.valor +
               "]\n";
    return out.empty() ? "(none)\n" : out;
}

// ---------------------------------------------------------------- reader layer

const std::vector<Entry> header = {"Código", "Glosa", "Valor"};

// One table read twice, once as each side. The expected lists differ where a description is
// missing or blank: the right side drops such a row, the left side keeps it.
struct TableCase {
    const char* name;
    Table table;
    RowList right;
    RowList left;
};

// The first cases spoil one thing about the header labels (outer space, a line break, capitals, a
// missing or decomposed accent) and expect no rows at all, since labels must match exactly. The
// later ones have a good header and test which data rows are admitted and how their fields are
// trimmed.
std::vector<TableCase> table_cases() {
    const std::vector<Entry> data = {"020", "Exportaciones", "1.000"};
    // Row length counts by the columns the labels occupy. Under Glosa, Código, Valor the row {"g",
    // "1"} has no value and is skipped on both sides; under Código, Valor, Glosa the row {"1",
    // "2"} lacks just the description, so the left side keeps it. Code and value are required on
    // both sides, and trimming covers U+00A0 and U+3000 as well as ASCII white space.
    return {
        {"plain", {header, data}, {row("020", "Exportaciones", "1.000")}, {row("020", "Exportaciones", "1.000")}},
        {"header_with_surrounding_space", {{" Código", "Glosa", "Valor"}, data}, {}, {}},
        {"header_with_line_break", {{"Código\n", "Glosa", "Valor"}, data}, {}, {}},
        {"header_in_upper_case", {{"CÓDIGO", "GLOSA", "VALOR"}, data}, {}, {}},
        {"header_without_accent", {{"Codigo", "Glosa", "Valor"}, data}, {}, {}},
        {"header_with_decomposed_accent", {{"Co\u0301digo", "Glosa", "Valor"}, data}, {}, {}},
        {"labels_in_another_order_with_extra_columns",
         {{"N°", "Glosa", "x", "Valor", "Código"}, {"1", "Ventas", "y", "5", "538"}},
         {row("538", "Ventas", "5")},
         {row("538", "Ventas", "5")}},
        {"leftmost_label_wins",
         {{"Código", "Código", "Glosa", "Valor", "Valor"}, {"1", "2", "g", "3", "4"}},
         {row("1", "g", "3")},
         {row("1", "g", "3")}},
        {"rows_above_the_header_and_the_header_ignored",
         {{"Código", "Glosa", NC}, {"a", "b", "c"}, header, data},
         {row("020", "Exportaciones", "1.000")},
         {row("020", "Exportaciones", "1.000")}},
        {"second_header_row_is_data",
         {header, data, header},
         {row("020", "Exportaciones", "1.000"), row("Código", "Glosa", "Valor")},
         {row("020", "Exportaciones", "1.000"), row("Código", "Glosa", "Valor")}},
        {"short_rows_skipped",
         {{"Glosa", "Código", "Valor"}, {"g", "1"}, {"g", "2", "3"}},
         {row("2", "g", "3")},
         {row("2", "g", "3")}},
        {"row_too_short_for_the_description_only",
         {{"Código", "Valor", "Glosa"}, {"1", "2"}},
         {},
         {row("1", ABSENT, "2")}},
        {"description_no_cell_or_empty",
         {header, {"1", NC, "2"}, {"3", "", "4"}},
         {},
         {row("1", ABSENT, "2"), row("3", ABSENT, "4")}},
        {"description_white_space_only",
         {header, {"1", " ", "2"}, {"3", "\u00A0\n", "4"}},
         {},
         {row("1", "", "2"), row("3", "", "4")}},
        {"code_or_value_missing_blank_or_no_cell",
         {header, {NC, "g", "1"}, {"", "g", "1"}, {" ", "g", "1"}, {"1", "g", NC}, {"1", "g", ""}, {"1", "g", "\t"}},
         {},
         {}},
        {"fields_trimmed_inner_space_kept",
         {header, {"\u3000 020 ", " Ventas  del\nmes ", "\u00A01.000 "}},
         {row("020", "Ventas  del\nmes", "1.000")},
         {row("020", "Ventas  del\nmes", "1.000")}},
        {"table_without_header", {data, data}, {}, {}},
    };
}

TEST(CodeRowsOfTable, HeaderAndAdmissionRules) {
    for (const TableCase& c : table_cases()) {
        SCOPED_TRACE(c.name);
        const RowList right = code_rows_of_table(c.table, Side::right);
        const RowList left = code_rows_of_table(c.table, Side::left);
        EXPECT_EQ(right, c.right) << describe(right);
        EXPECT_EQ(left, c.left) << describe(left);
        // The flag is expected on left rows even where glosa is absent, so the two must not be
        // treated as the same thing.
        for (const CodeRow& r : left) EXPECT_TRUE(r.has_glosa_member);
    }
}

// The i-th "Código" of a header row pairs with its i-th "Glosa" and "Valor";
// a header row over columns a group already spans is that group's data.
TEST(HeaderGroups, PairedLeftToRightOncePerColumns) {
    // A group is written as header row, then the columns of Código, Glosa and Valor. For the
    // header Glosa, Valor, Código, Glosa, Código, Valor the first group is {0, 2, 0, 1} and the
    // second {0, 4, 3, 5}.
    struct Case {
        const char* name;
        Table table;
        std::vector<HeaderGroup> groups;
    };
    const std::vector<Entry> six = {"Código", "Glosa", "Valor", "Código", "Glosa", "Valor"};
    // A group needs all three labels: with a second Código and Valor but one Glosa, the second
    // triple forms no group. A later header row starts a group when its columns are not yet
    // covered, as {2, 3, 4, 5} shows for row 2 over columns 3 to 5.
    const Case cases[] = {
        {"two_lists_in_one_row", {six, {"503", "C", "4", "502", "D", "9"}}, {{0, 0, 1, 2}, {0, 3, 4, 5}}},
        {"labels_missing_from_the_second_triple", {{"Código", "Glosa", "Valor", "Código", "Valor"}}, {{0, 0, 1, 2}}},
        {"labels_in_another_order",
         {{"Glosa", "Valor", "Código", "Glosa", "Código", "Valor"}},
         {{0, 2, 0, 1}, {0, 4, 3, 5}}},
        {"a_later_header_over_the_same_columns_is_data", {header, {"1", "g", "2"}, header}, {{0, 0, 1, 2}}},
        {"a_later_header_over_other_columns_starts_a_group",
         {{"Código", "Glosa", "Valor", NC, NC, NC},
          {"1", "g", "2", NC, NC, NC},
          {NC, NC, NC, "Código", "Glosa", "Valor"}},
         {{0, 0, 1, 2}, {2, 3, 4, 5}}},
        {"no_header", {{"Código", "Glosa", NC}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(header_groups(c.table), c.groups);
    }
    // Both groups of a six-column row give their rows, each group top to bottom.
    const Table grid = {six, {"503", "C", "4", "502", "D", "9"}, {NC, NC, NC, "547", "T", "1"}};
    // The last row has no cells under the first triple, so it adds a row from the second group
    // alone: 547.
    EXPECT_EQ(code_rows_of_table(grid, Side::right),
              (RowList{row("503", "C", "4"), row("502", "D", "9"), row("547", "T", "1")}));
}

// ---------------------------------------------------------------- PDF fixtures

// How the rules of a table are drawn; PDF writers do all of these.
enum class Style { lines, rect_per_cell, frame_and_inner_lines, filled_rules, pieces };

using Cells = std::vector<std::string>;  // "\n" separates the lines of a cell

// A table to draw, in points with y growing down the page. n columns need n + 1 edges in xs; row
// heights follow from the text. Rows and columns in the merge sets count from 0 with the header as
// row 0, and the rect_per_cell style does not consult those sets.
struct Grid {
    std::vector<double> xs;  // column edges
    double top = 100;
    std::vector<Cells> rows;  // "" draws nothing
    Style style = Style::lines;
    std::set<std::pair<int, int>> no_rule_after;  // (row, column): merge with the next column
    std::set<std::pair<int, int>> no_rule_below;  // (row, column): merge with the row below
    Font font = Font::Helvetica;
};

// An empty cell counts as one line, so a row of empty cells still has height.
int line_count(const std::string& s) { return 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// Gives one more value than there are rows, the last being the table's bottom edge. A row is 8 +
// 11 points per line of its tallest cell: 19 for one line, 30 for two. Three one-line rows from
// 100 give 100, 119, 138, 157.
std::vector<double> row_tops(const Grid& g) {
    std::vector<double> tops = {g.top};
    for (const Cells& r : g.rows) {
        int lines = 1;
        for (const std::string& c : r) lines = std::max(lines, line_count(c));
        tops.push_back(tops.back() + 8 + 11 * lines);
    }
    return tops;
}

// A filled rule is a rectangle half a point thick centred on the edge, so it marks the same
// position as the stroked line would.
void h_segment(PdfBuilder& b, Style style, double top, double x0, double x1) {
    if (style == Style::filled_rules)
        b.rect(x0, top - 0.25, x1, top + 0.25, true);
    else
        b.line(x0, top, x1, top);
}
void v_segment(PdfBuilder& b, Style style, double x, double top, double bottom) {
    if (style == Style::filled_rules)
        b.rect(x - 0.25, top, x + 0.25, bottom, true);
    else
        b.line(x, top, x, bottom);
}

// Draws the rules first, then the text. Cell text is placed from the column edges and row tops
// alone, so a merge removes a rule without moving any words.
void draw(PdfBuilder& b, const Grid& g) {
    const std::vector<double> tops = row_tops(g);
    const int n_rows = static_cast<int>(g.rows.size());
    const int n_cols = static_cast<int>(g.xs.size()) - 1;
    // One long line would run straight through a merged cell, so any merge forces the rules to be
    // drawn cell by cell, whatever the style.
    const bool per_segment = g.style == Style::pieces || !g.no_rule_after.empty() || !g.no_rule_below.empty();

    // Neighbouring cells each draw their shared edge, so inner rules appear twice at the same
    // place.
    if (g.style == Style::rect_per_cell) {
        for (int r = 0; r < n_rows; ++r)
            for (int c = 0; c < n_cols; ++c) b.rect(g.xs[c], tops[r], g.xs[c + 1], tops[r + 1]);
    } else {
        // The outline supplies the four outer edges; both loops below skip their first and last
        // rule to avoid drawing them again.
        if (g.style == Style::frame_and_inner_lines) b.rect(g.xs.front(), tops.front(), g.xs.back(), tops.back());
        const bool frame = g.style == Style::frame_and_inner_lines;
        // Horizontal rules: row r's top edge, cut where a cell merges downwards.
        for (int r = 0; r <= n_rows; ++r) {
            if (frame && (r == 0 || r == n_rows)) continue;
            if (!per_segment) {
                h_segment(b, g.style, tops[r], g.xs.front(), g.xs.back());
                continue;
            }
            // The rule above row r is left out where row r - 1 merges downwards. The top edge has
            // no row above it and is drawn in full.
            for (int c = 0; c < n_cols; ++c)
                if (r == 0 || !g.no_rule_below.contains({r - 1, c}))
                    h_segment(b, g.style, tops[r], g.xs[c], g.xs[c + 1]);
        }
        for (int c = 0; c <= n_cols; ++c) {
            if (frame && (c == 0 || c == n_cols)) continue;
            if (!per_segment) {
                v_segment(b, g.style, g.xs[c], tops.front(), tops.back());
                continue;
            }
            // Edge c closes column c - 1, hence the lookup one column back. With {1, 1} in the
            // set, row 1 loses the rule at xs[2], joining columns 1 and 2.
            for (int r = 0; r < n_rows; ++r)
                if (c == 0 || !g.no_rule_after.contains({r, c - 1}))
                    v_segment(b, g.style, g.xs[c], tops[r], tops[r + 1]);
        }
    }
    for (int r = 0; r < n_rows; ++r) {
        // A row may list fewer cells than there are columns; the missing ones get rules but no
        // text.
        for (int c = 0; c < n_cols && c < static_cast<int>(g.rows[r].size()); ++c) {
            const std::string& text = g.rows[r][c];
            std::size_t start = 0;
            // Splits the cell at line breaks, counting bytes. "Có\ndigo" has 8: the first piece
            // ends at 3, the second runs from 4 to 8, and start becomes 9, which ends the loop.
            // The clamp to text.size() also keeps npos from overflowing in end + 1.
            for (int line = 0; start <= text.size(); ++line) {
                const std::size_t end = std::min(text.find('\n', start), text.size());
                const std::string piece = text.substr(start, end - start);
                // Lines sit 11 points apart, at 10 and 21 below the row's top. An empty piece
                // draws nothing but still uses up its line.
                if (!piece.empty()) b.text(g.xs[c] + 3, tops[r] + 11 * (line + 1) - 1, piece, 8, g.font);
                start = end + 1;
            }
        }
    }
}

// Column edges for the two halves of a page whose middle is at 306. The centre of RIGHT is 455 and
// that of LEFT is 155, so neither is near the dividing line.
const std::vector<double> RIGHT = {320, 360, 520, 590};
const std::vector<double> LEFT = {20, 60, 220, 290};
const Cells HEADER = {"Código", "Glosa", "Valor"};

// One PDF, with the rows expected from each half. Both lists are checked, so a table that lands in
// the wrong half fails twice: missing on one side, extra on the other.
struct PdfCase {
    const char* name;
    std::function<void(PdfBuilder&)> build;  // an empty builder gives a PDF without pages
    RowList right;
    RowList left;
};

Grid table(std::vector<double> xs, std::vector<Cells> rows, double top = 100, Style style = Style::lines) {
    Grid g;
    g.xs = std::move(xs);
    g.rows = std::move(rows);
    g.top = top;
    g.style = style;
    return g;
}

// The same two tables in a chosen drawing style. The expected rows do not depend on the style, so
// a failure points at how the rules were recognised. The tables share their top edge with 30
// points between them, and must still be read as two.
PdfCase style_case(const char* name, Style style) {
    return {name,
            [style](PdfBuilder& b) {
                b.page();
                draw(b, table(RIGHT, {HEADER, {"020", "Exportaciones", "1.234.567"}, {"538", "Total débitos", "99"}},
                              100, style));
                draw(b, table(LEFT, {HEADER, {"142", "Ventas exentas", "5"}}, 100, style));
            },
            {row("020", "Exportaciones", "1.234.567"), row("538", "Total débitos", "99")},
            {row("142", "Ventas exentas", "5")}};
}

// Cases that go through a real PDF, so they also test how drawn rules and words become a table.
// Several repeat a case from table_cases, to show that the rule still holds once the cells come
// from a page.
std::vector<PdfCase> pdf_cases() {
    return {
        style_case("stroked_lines", Style::lines),
        style_case("rectangle_per_cell", Style::rect_per_cell),
        style_case("frame_rectangle_and_inner_lines", Style::frame_and_inner_lines),
        style_case("thin_filled_rectangles", Style::filled_rules),
        style_case("rules_in_pieces", Style::pieces),
        {"header_variants_not_recognised",
         [](PdfBuilder& b) {
             b.page();
             draw(b, table(RIGHT, {{"CÓDIGO", "Glosa", "Valor"}, {"1", "g", "2"}}, 100));
             draw(b, table(RIGHT, {{"Codigo", "Glosa", "Valor"}, {"1", "g", "2"}}, 200));
             // The label is broken over two lines, and the break stays in the cell's text, so it
             // does not equal Código.
             draw(b, table(RIGHT, {{"Có\ndigo", "Glosa", "Valor"}, {"1", "g", "2"}}, 300));
             // "Cód" and "igo" 4 pt apart: read as two words.
             draw(b, table(RIGHT, {{"", "Glosa", "Valor"}, {"1", "g", "2"}}, 400));
             // The header cell was left empty above and is filled by hand at the spot draw would
             // use: x 320 + 3 and y 400 + 10.
             b.text(323, 410, "Cód", 8).text(323 + testing::text_width("Cód", 8) + 4, 410, "igo", 8);
         },
         {},
         {}},
        {"labels_in_another_order_with_an_extra_column",
         [](PdfBuilder& b) {
             b.page();
             draw(b, table({320, 420, 450, 520, 590},
                           {{"Glosa", "Nota", "Valor", "Código"}, {"Ventas", "x", "10", "538"}}));
         },
         {row("538", "Ventas", "10")},
         {}},
        {"label_twice_leftmost_wins",
         [](PdfBuilder& b) {
             b.page();
             draw(b, table({310, 340, 370, 500, 550, 600},
                           {{"Código", "Código", "Glosa", "Valor", "Valor"}, {"1", "2", "g", "3", "4"}}));
         },
         {row("1", "g", "3")},
         {}},
        {"rows_above_the_header_ignored",
         [](PdfBuilder& b) {
             b.page();
             draw(b, table(RIGHT, {{"Resumen", "del", "mes"}, {"9", "Antes", "9"}, HEADER, {"020", "E", "1"}}));
         },
         {row("020", "E", "1")},
         {}},
        {"second_header_row_is_data",
         [](PdfBuilder& b) {
             b.page();
             // Here the repeated header stands between data rows, so 048 below it must still be
             // read by the first header. In the right table it comes last, and the bold font must
             // make no difference.
             draw(b, table(LEFT, {HEADER, {"020", "E", "1"}, HEADER, {"048", "F", "2"}}));
             Grid g = table(RIGHT, {HEADER, {"020", "E", "1"}, HEADER});
             g.font = Font::HelveticaBold;
             draw(b, g);
         },
         {row("020", "E", "1"), row("Código", "Glosa", "Valor")},
         {row("020", "E", "1"), row("Código", "Glosa", "Valor"), row("048", "F", "2")}},
        {"header_drawn_as_a_table_of_its_own",
         [](PdfBuilder& b) {
             b.page();
             // This table ends at 100 + 19 = 119 and the next begins at 125. The 6-point gap makes
             // them two tables: one has a header without data, the other data without a header,
             // and a header does not carry over.
             draw(b, table(RIGHT, {HEADER}, 100));
             draw(b, table(RIGHT, {{"020", "E", "1"}, {"538", "T", "2"}}, 125));
         },
         {},
         {}},
        {"description_missing_or_blank",
         [](PdfBuilder& b) {
             b.page();
             // The same rows on both sides: the right half keeps 049 alone, the left half keeps
             // all three.
             draw(b, table(RIGHT, {HEADER, {"020", "", "1"}, {"048", " ", "2"}, {"049", "G", "3"}}));
             draw(b, table(LEFT, {HEADER, {"020", "", "1"}, {"048", " ", "2"}, {"049", "G", "3"}}));
         },
         {row("049", "G", "3")},
         // A cell holding only spaces has empty text, so its Glosa is absent.
         {row("020", ABSENT, "1"), row("048", ABSENT, "2"), row("049", "G", "3")}},
        {"code_or_value_blank",
         [](PdfBuilder& b) {
             b.page();
             // Each data row lacks its code or its value, so even the left half, which accepts a
             // missing description, gives nothing.
             draw(b, table(LEFT, {HEADER, {" ", "G", "1"}, {"048", "G", ""}, {"", "G", "2"}}));
         },
         {},
         {}},
        {"merged_cells_over_code_or_value",
         [](PdfBuilder& b) {
             b.page();
             Grid right = table(RIGHT, {HEADER, {"020", "Glosa y valor juntos", ""}, {"538", "T", "2"}});
             // Joins description and value in the first data row. The value column then has no
             // cell of its own there, so the row is dropped, while 538 below is unaffected.
             right.no_rule_after = {{1, 1}};
             draw(b, right);
             // The code cell of the first data row spans two rows; an extra
             // first column is merged with the code column in the last row.
             Grid left = table({10, 40, 80, 220, 290}, {{"N°", "Código", "Glosa", "Valor"},
                                                        {"1", "142", "V", "5"},
                                                        {"2", "", "W", "6"},
                                                        {"3 y 062", "", "X", "7"}});
             // The code cell of row 1 reaches down over row 2. Its text counts for row 1 alone, so
             // 142 is kept and the row with W has no code.
             left.no_rule_below = {{1, 1}};
             // In row 3 the text "3 y 062" starts in the extra column, leaving no cell that
             // belongs to the code column; 062 is not picked out of it.
             left.no_rule_after = {{3, 0}};
             draw(b, left);
         },
         {row("538", "T", "2")},
         {row("142", "V", "5")}},
        // Its columns' centre (335) lies right of the page's middle (306).
        {"table_across_the_middle_read_whole",
         [](PdfBuilder& b) {
             b.page();
             // The side is decided for the table as a whole: its code column lies left of the
             // middle, yet the row belongs to the right half and no part of it shows up in the
             // left.
             draw(b, table({200, 240, 400, 470}, {HEADER, {"020", "E", "1"}}));
         },
         {row("020", "E", "1")},
         {}},
        {"multi_line_cells",
         [](PdfBuilder& b) {
             b.page();
             draw(b, table(RIGHT, {HEADER, {"020", "Línea uno\nLínea dos", "1.000\n2"}}));
         },
         {row("020", "Línea uno\nLínea dos", "1.000\n2")},
         {}},
        {"order_page_table_row_and_repeats",
         [](PdfBuilder& b) {
             b.page();
             // Drawn lower table first: tables are listed top-most first.
             draw(b, table(RIGHT, {HEADER, {"538", "Segunda", "2"}}, 300));
             // Code 538 occurs several times on purpose: repeats are kept, not merged or
             // overwritten.
             draw(b, table(RIGHT, {HEADER, {"538", "Primera", "1"}, {"020", "E", "3"}}, 100));
             draw(b, table(LEFT, {HEADER, {"538", "Izquierda", "4"}}, 100));
             b.page();
             // At 50 this table is higher than any on the first page but still comes last, because
             // page order goes before position.
             draw(b, table(RIGHT, {HEADER, {"538", "Página dos", "5"}}, 50));
         },
         {row("538", "Primera", "1"), row("020", "E", "3"), row("538", "Segunda", "2"), row("538", "Página dos", "5")},
         {row("538", "Izquierda", "4")}},
        {"no_pages", [](PdfBuilder&) {}, {}, {}},
        {"no_tables",
         [](PdfBuilder& b) {
             // The words of a header and a row without any rules around them do not make a table,
             // and a page holding just an image adds nothing.
             b.page().text(320, 100, "Código Glosa Valor", 8).text(320, 120, "020 E 1", 8);
             b.image_page();
         },
         {},
         {}},
    };
}

class CodeLists : public ::testing::Test {
protected:
    // Must be declared before dir_, which is initialised from it.
    testing::TempDir temp_{"code_lists"};
    fs::path dir_ = temp_.path();
};

// The kind of the reading's failure when it found no code rows, for messages.
std::string tables_failure(const Declaration& d) {
    return d.tables_failure ? read_failure_code(d.tables_failure->kind) : "";
}

// Saves each case to disk and reads it back through read_declaration. A PDF without pages or
// tables is expected to succeed with two empty lists, so sections must be set in every case; the
// assertion comes before sections is dereferenced and ends the whole test at the first case that
// fails it.
TEST_F(CodeLists, BuiltPdfs) {
    for (const PdfCase& c : pdf_cases()) {
        SCOPED_TRACE(c.name);
        PdfBuilder pdf;
        c.build(pdf);
        const fs::path path = dir_ / (std::string(c.name) + ".pdf");
        pdf.save(path);
        const Declaration d = read_declaration(path.string());
        ASSERT_TRUE(d.sections) << tables_failure(d);
        EXPECT_EQ(d.sections->right, c.right) << describe(d.sections->right);
        EXPECT_EQ(d.sections->left, c.left) << describe(d.sections->left);
    }
}

// Checks that a file that cannot be read gives a failure kind instead of empty lists. One document
// is saved twice: with a user password it is refused, with an owner password alone it is read like
// any other.
TEST_F(CodeLists, FailuresPassThrough) {
    PdfBuilder locked;
    draw(locked.page(), table(RIGHT, {HEADER, {"020", "E", "1"}}));
    locked.save(dir_ / "locked.pdf", PdfBuilder::Protection::user_password);
    locked.save(dir_ / "owner_only.pdf", PdfBuilder::Protection::owner_password_only);
    testing::write_file(dir_ / "empty.pdf", "");
    testing::write_file(dir_ / "text.pdf", "plain text, not a PDF\n");

    struct Failure {
        const char* name;
        ReadFailureKind kind;
        const char* mupdf_words;  // what MuPDF said of it; empty for our own refusals
    };
    // missing.pdf is deliberately not written. The message is compared exactly, so the empty
    // strings assert that no MuPDF text is attached to those kinds.
    const Failure failures[] = {
        {"missing.pdf", ReadFailureKind::missing, ""},
        {"empty.pdf", ReadFailureKind::empty_file, ""},
        {"text.pdf", ReadFailureKind::not_pdf, "no objects found"},
        {"locked.pdf", ReadFailureKind::password, ""},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        const Declaration d = read_declaration((dir_ / f.name).string());
        EXPECT_FALSE(d.sections);
        ASSERT_TRUE(d.tables_failure);
        EXPECT_EQ(d.tables_failure->kind, f.kind);
        EXPECT_EQ(d.tables_failure->mupdf_message, f.mupdf_words);
    }
    const Declaration owner_only = read_declaration((dir_ / "owner_only.pdf").string());
    ASSERT_TRUE(owner_only.sections) << tables_failure(owner_only);
    EXPECT_EQ(owner_only.sections->right, (RowList{row("020", "E", "1")}));
    EXPECT_TRUE(owner_only.sections->left.empty());
}

// ---------------------------------------------------------------- sample declarations

RowList rows_from_json(const nlohmann::json& rows) {
    RowList out;
    for (const auto& r : rows) {
        std::optional<std::string> glosa;
        // A JSON null means an absent description, while "" stays an empty one. A missing key
        // throws from at(), so an incomplete expectation fails the test and is not taken for null.
        if (!r.at("Glosa").is_null()) glosa = r.at("Glosa").get<std::string>();
        out.push_back(row(r.at("Código").get<std::string>(), glosa, r.at("Valor").get<std::string>()));
    }
    return out;
}

// Compares the PDFs one folder below cases with JSON kept under the same folder name in expected.
// The whole file name is kept, so cases/a/b.pdf is checked against expected/a/b.pdf.json.
TEST(SampleDeclarations, BothHalvesMatchTheExpectedRows) {
    const fs::path& root = testing::fixtures_dir();
    int files = 0;
    for (const auto& case_dir : fs::directory_iterator(root / "cases")) {
        for (const auto& file : fs::directory_iterator(case_dir.path())) {
            if (file.path().extension() != ".pdf") continue;
            SCOPED_TRACE(file.path().string());
            const fs::path expected_path =
                root / "expected" / case_dir.path().filename() / (file.path().filename().string() + ".json");
            std::ifstream in(expected_path);
            // A sample without its expected file is an error, not a skip, and it stops the test.
            ASSERT_TRUE(in) << expected_path;
            const nlohmann::json expected = nlohmann::json::parse(in);
            const Declaration d = read_declaration(file.path().string());
            ASSERT_TRUE(d.sections) << tables_failure(d);
            EXPECT_EQ(d.sections->right, rows_from_json(expected.at("right"))) << describe(d.sections->right);
            EXPECT_EQ(d.sections->left, rows_from_json(expected.at("left"))) << describe(d.sections->left);
            ++files;
        }
    }
    // Without this the test would pass on a folder holding no PDFs, having compared nothing.
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace dalmiro::f29
