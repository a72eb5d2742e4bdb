/*
 * Turns the tables of one page into its right, left and payment lists. read_page_lists drives the
 * work: place_groups takes the groups that header_groups finds in each table and gives each a side
 * and a start, and the groups are then sorted by that start. For each group, group_rows yields the
 * admitted rows and collect_read_lines the wider record of rows holding a code and a value.
 * Payment rows are gathered last, in table order. A group refers to its table by index and to its
 * cells by row and column, so tables must not be reordered once groups are placed.
 */
#include "code_lists.hpp"

#include "payment_block.hpp"
#include "text/white_space.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dalmiro::f29 {
namespace {

// Positions of the entries equal to `label`, left to right.
std::vector<std::size_t> columns_of(const Row& row, std::string_view label) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < row.size(); ++i)
        if (row[i] && *row[i] == label) columns.push_back(i);
    return columns;
}

std::size_t first_column(const HeaderGroup& g) { return std::min({g.codigo, g.glosa, g.valor}); }
std::size_t last_column(const HeaderGroup& g) { return std::max({g.codigo, g.glosa, g.valor}); }

bool share_columns(const HeaderGroup& a, const HeaderGroup& b) {
    // Both ends are inclusive: columns 0-2 and 3-5 are apart, while 0-2 and 2-4 share column 2.
    return first_column(a) <= last_column(b) && first_column(b) <= last_column(a);
}

// No cell and empty text are absent; anything else is its trimmed text.
std::optional<std::string> field(const Row& row, std::size_t index) {
    // Rows may be shorter than the header row, so an index past the end counts as a missing cell.
    if (index >= row.size() || !row[index] || row[index]->empty()) return std::nullopt;
    // Trimming can leave an empty string, which is still a value here and not nullopt; callers
    // tell the two apart through present.
    return std::string(text::strip_white_space_and_separators(*row[index]));
}

bool present(const std::optional<std::string>& f) { return f && !f->empty(); }

// The header's three cells of a group: where it stands on the page.
Box header_span(const LocatedTable& table, const HeaderGroup& g) {
    // Relies on cells being numbered like rows, with a box wherever a label was read, because the
    // three boxes are dereferenced without a test.
    const CellRow& cells = table.cells[g.row];
    Box span = *cells[g.codigo];
    for (std::size_t column : {g.glosa, g.valor}) {
        const Box& c = *cells[column];
        span = {std::min(span.x0, c.x0), std::min(span.top, c.top), std::max(span.x1, c.x1),
                std::max(span.bottom, c.bottom)};
    }
    return span;
}

using Start = std::pair<double, double>;  // (top, x0)

// Where the cells of `table` in columns [first, last] start: the top-most,
// then left-most corner.
Start start_of(const LocatedTable& table, std::size_t first, std::size_t last) {
    // The search begins at the table's bottom right corner, so columns without any cell keep that
    // corner and sort late. Pairs compare by top first, and x0 only decides between equal tops.
    Start start{table.box.bottom, table.box.x1};
    for (const CellRow& row : table.cells)
        for (std::size_t c = first; c <= last && c < row.size(); ++c)
            if (row[c]) start = std::min(start, Start{row[c]->top, row[c]->x0});
    return start;
}

struct Placed {
    PageGroup group;
    Start start;
};

// The groups of the page's tables, each with its side and where it starts:
// its table's start, or its own columns' where the table feeds both lists.
std::vector<Placed> place_groups(const std::vector<LocatedTable>& tables, double middle) {
    std::vector<Placed> placed;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        // All tables append to one vector, so this index marks where the current table's groups
        // begin.
        const std::size_t first = placed.size();
        for (const HeaderGroup& g : header_groups(tables[t].rows)) {
            const Box span = header_span(tables[t], g);
            // With a page 600 wide the middle is 300: a header from 40 to 280 has its centre at
            // 160 and goes left, one from 200 to 400 has it at exactly 300 and goes right.
            const Side side = (span.x0 + span.x1) / 2 < middle ? Side::left : Side::right;
            // The start is left blank because it depends on the sides of all the table's groups,
            // known only after this loop.
            placed.push_back({{t, g, side}, {}});
        }
        // For a table without groups the range is empty and the lambda never runs, so
        // placed[first] is not touched.
        const bool both_sides = std::any_of(placed.begin() + static_cast<std::ptrdiff_t>(first), placed.end(),
                                            [&](const Placed& p) { return p.group.side != placed[first].group.side; });
        const std::size_t columns = tables[t].cells.empty() ? 0 : tables[t].cells.front().size();
        // When every group is on one side they all get the table's start, and the stable sort
        // later keeps them in header order. When the sides differ, each group is placed by its own
        // columns, so its rank among other tables follows where it really begins.
        for (std::size_t i = first; i < placed.size(); ++i) {
            const HeaderGroup& g = placed[i].group.header;
            placed[i].start = both_sides ? start_of(tables[t], first_column(g), last_column(g))
                                         : start_of(tables[t], 0, columns ? columns - 1 : 0);
        }
    }
    return placed;
}

// Takes the rows by value so that their strings can be moved into the list.
void append(RowList& to, RowList rows) {
    to.insert(to.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

// Every row of a group below its header with both a code and a value.
void collect_read_lines(const Table& table, const HeaderGroup& g, std::vector<ReadLine>& read) {
    // Neither the glosa nor the side is looked at, so a right-hand row without a glosa is recorded
    // here although group_rows leaves it out.
    for (std::size_t r = g.row + 1; r < table.size(); ++r) {
        std::optional<std::string> codigo = field(table[r], g.codigo);
        std::optional<std::string> valor = field(table[r], g.valor);
        if (present(codigo) && present(valor)) read.push_back({std::move(*codigo), std::move(*valor)});
    }
}

}  // namespace

std::vector<HeaderGroup> header_groups(const Table& table) {
    std::vector<HeaderGroup> groups;
    for (std::size_t r = 0; r < table.size(); ++r) {
        const std::vector<std::size_t> codigos = columns_of(table[r], "Código");
        const std::vector<std::size_t> glosas = columns_of(table[r], "Glosa");
        const std::vector<std::size_t> valores = columns_of(table[r], "Valor");
        // Labels beyond the smallest count pair with nothing: two "Código", two "Glosa" and one
        // "Valor" give one group.
        const std::size_t n = std::min({codigos.size(), glosas.size(), valores.size()});
        for (std::size_t i = 0; i < n; ++i) {
            const HeaderGroup g{r, codigos[i], glosas[i], valores[i]};
            // Checked against groups of earlier rows and of this row alike. A header over columns
            // 0-2 in row 0 that is repeated in row 9 stays one group with row 0.
            if (std::none_of(groups.begin(), groups.end(), [&](const HeaderGroup& e) { return share_columns(e, g); }))
                groups.push_back(g);
        }
    }
    return groups;
}

RowList group_rows(const Table& table, const HeaderGroup& g, Side side) {
    RowList rows;
    // Rows are taken down to the table's end; a group has no lower limit of its own.
    for (std::size_t r = g.row + 1; r < table.size(); ++r) {
        const Row& row = table[r];
        // Too short to hold both the code and the value.
        if (row.size() <= std::max(g.codigo, g.valor)) continue;
        std::optional<std::string> codigo = field(row, g.codigo);
        std::optional<std::string> glosa = field(row, g.glosa);
        std::optional<std::string> valor = field(row, g.valor);
        if (!present(codigo) || !present(valor)) continue;
        // A left row passes with its glosa as found, nullopt or empty, so users of the left list
        // must handle both.
        if (side == Side::right && !present(glosa)) continue;
        rows.push_back(CodeRow::table(std::move(*codigo), std::move(glosa), std::move(*valor)));
    }
    return rows;
}

RowList code_rows_of_table(const Table& table, Side side) {
    RowList rows;
    // Every group is read with the caller's side, whatever its position, and in header order
    // rather than page order.
    for (const HeaderGroup& g : header_groups(table)) append(rows, group_rows(table, g, side));
    return rows;
}

PageLists read_page_lists(const PageContent& page) {
    PageLists lists;
    const Box whole{0, 0, page.width, page.height};
    lists.tables = all_within(page.objects, whole) ? find_located_tables(page.objects)
                                                   : find_located_tables(within_bbox(page.objects, whole));
    std::vector<Placed> placed = place_groups(lists.tables, page.width / 2);
    // Stable, because groups of one table often share a start and must stay in the order
    // header_groups gave them.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.start < b.start; });
    for (const Placed& p : placed) {
        const Table& table = lists.tables[p.group.table].rows;
        append(p.group.side == Side::right ? lists.right : lists.left, group_rows(table, p.group.header, p.group.side));
        collect_read_lines(table, p.group.header, lists.read);
        lists.groups.push_back(p.group);
    }
    // Every row of every table is tried, including rows already read as part of a code group.
    for (const LocatedTable& table : lists.tables)
        for (const Row& row : table.rows)
            if (std::optional<CodeRow> paid = payment_row(row)) {
                // The strings are copied into read first, since the next line moves the row away.
                lists.read.push_back({paid->codigo, paid->valor});
                lists.payment.push_back(std::move(*paid));
            }
    return lists;
}

}  // namespace dalmiro::f29
