#pragma once
// The code lists of a page: every "Código | Glosa | Valor" group of the
// header rows of the tables found on the whole page, given to the left or the
// right list by where it stands, and the payment block.

#include "f29/code_row.hpp"
#include "page_objects.hpp"
#include "table_finder.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace dalmiro::f29 {

// Which list a group feeds. The right list holds the form's amounts and
// totals, the left one its counts, base and rate.
enum class Side { left, right };

// One "Código"/"Glosa"/"Valor" group of a table: the row of its header and
// its three columns.
struct HeaderGroup {
    std::size_t row = 0;
    std::size_t codigo = 0, glosa = 0, valor = 0;
    bool operator==(const HeaderGroup&) const = default;
};

// The groups of a table. A header row's i-th "Código" pairs with its i-th
// "Glosa" and i-th "Valor", left to right (labels exactly so). A group starts
// at the first header row that holds it; a later header row over columns a
// group already spans is one of that group's rows.
std::vector<HeaderGroup> header_groups(const Table& table);

// The rows below a group's header that pass the side's admission test: code
// and value present; on the right a glosa too, on the left the glosa may be
// empty or missing.
RowList group_rows(const Table& table, const HeaderGroup& group, Side side);

// The rows of every group of one table, for `side`.
RowList code_rows_of_table(const Table& table, Side side);

// A code and a value read in a row of a table, before any admission test.
struct ReadLine {
    std::string codigo;
    std::string valor;
};

// A group found on a page, where it stands.
struct PageGroup {
    std::size_t table = 0;  // index into PageLists::tables
    HeaderGroup header;
    Side side = Side::right;
};

// What the tables of one page give.
struct PageLists {
    std::vector<LocatedTable> tables;
    std::vector<PageGroup> groups;
    RowList right, left, payment;
    // Every row of every group and of the payment block that holds a code and
    // a value, admitted or not.
    std::vector<ReadLine> read;
};

// The tables of the whole page (the objects lying wholly inside it) and what
// their groups and payment rows give. A group goes to the left list when the
// centre of its header's cells lies left of the page's middle, else to the
// right one. Each list takes its groups by where they start on the page (a
// table's, or the group's own where one table holds groups of both lists),
// each group's rows top to bottom.
PageLists read_page_lists(const PageContent& page);

}  // namespace dalmiro::f29
