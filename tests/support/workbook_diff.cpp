/*
 * Compares two workbooks and returns a line of text for each difference found. Sheet names are
 * settled first, and a mismatch there ends the comparison, because the later steps pair sheets by
 * name. Each pair then has its cells, merged ranges, column widths and frozen panes compared, and
 * the active sheet comes last. An empty result means equal under the given options, which can
 * excuse cached formula results and the order of the sheets.
 */
#include "support/workbook_diff.hpp"

#include <algorithm>
#include <set>
#include <sstream>

namespace dalmiro::testing {
namespace {

using workbook::Cell;
using workbook::Sheet;
using workbook::Style;

std::string describe(const Style& s) {
    std::ostringstream out;
    out << "{bold=" << s.bold << " border(t,r,b,l)=" << int(s.top) << int(s.right) << int(s.bottom) << int(s.left)
        << " h=" << int(s.halign) << " v=" << int(s.valign) << " fmt='" << s.num_format << "' fill=";
    // std::hex stays set on the stream, so the fill is written after all the decimal fields.
    if (s.fill)
        out << std::hex << *s.fill;
    else
        out << "none";
    out << "}";
    return out.str();
}

std::string describe(const Cell& c) {
    std::ostringstream out;
    switch (c.kind) {
        case Cell::Kind::empty: out << "empty"; break;
        case Cell::Kind::number:
            // Seventeen significant digits keep two different doubles from printing alike; 0.1
            // comes out as 0.10000000000000001.
            out.precision(17);
            out << "number " << c.number;
            break;
        case Cell::Kind::text: out << "text '" << c.text << "'"; break;
        case Cell::Kind::formula: out << "formula '" << c.text << "'"; break;
    }
    out << ' ' << describe(c.style);
    return out.str();
}

bool same_cell(const Cell& a, const Cell& b, const DiffOptions& o) {
    if (a.kind != b.kind || a.text != b.text || !(a.style == b.style)) return false;
    if (a.kind == Cell::Kind::number) return a.number == b.number;
    // When cached results count, both formulas must have one or both must lack it, and the numbers
    // are compared only if present.
    if (a.kind == Cell::Kind::formula && !o.ignore_cached_results)
        return a.has_cached == b.has_cached && (!a.has_cached || a.number == b.number);
    return true;
}

void diff_sheet(const Sheet& e, const Sheet& a, const DiffOptions& o, std::vector<std::string>& out) {
    const std::string where = "sheet '" + e.name + "': ";
    const int rows = std::max(e.row_count(), a.row_count());
    // Stands in for a cell that find does not return, so an absent cell equals a stored default
    // one.
    static const Cell blank;
    for (int r = 0; r < rows; ++r) {
        const int cols = std::max(r < e.row_count() ? e.col_count(r) : 0, r < a.row_count() ? a.col_count(r) : 0);
        for (int c = 0; c < cols; ++c) {
            const Cell* ec = e.find(r, c);
            const Cell* ac = a.find(r, c);
            const Cell& x = ec ? *ec : blank;
            const Cell& y = ac ? *ac : blank;
            if (!same_cell(x, y, o))
                out.push_back(where + workbook::column_name(c) + std::to_string(r + 1) + " expected " + describe(x) +
                              ", got " + describe(y));
        }
    }
    // As sets, the ranges compare equal whatever order they were merged in.
    auto merges = [](const Sheet& s) {
        std::set<std::tuple<int, int, int, int>> m;
        for (const auto& r : s.merges) m.insert({r.first_row, r.first_col, r.last_row, r.last_col});
        return m;
    };
    if (merges(e) != merges(a)) out.push_back(where + "merged ranges differ");
    if (e.col_widths != a.col_widths) out.push_back(where + "column widths differ");
    if (e.freeze != a.freeze) out.push_back(where + "frozen panes differ");
}

}  // namespace

std::vector<std::string> diff_workbooks(const workbook::Workbook& expected, const workbook::Workbook& actual,
                                        const DiffOptions& options) {
    std::vector<std::string> out;
    std::vector<std::string> en, an;
    for (const auto& s : expected.sheets) en.push_back(s.name);
    for (const auto& s : actual.sheets) an.push_back(s.name);
    if (options.sheet_order_as_set) {
        // The first sheet (Detalle) is fixed; the others follow the listing order.
        if (!en.empty() && !an.empty() && en.front() != an.front()) out.push_back("first sheet differs");
        std::sort(en.begin(), en.end());
        std::sort(an.begin(), an.end());
    }
    // Returning here guards the dereference of actual.find below, which needs every expected name
    // to exist in the other workbook.
    if (en != an) {
        out.push_back("sheet names differ");
        return out;
    }
    for (const auto& es : expected.sheets) diff_sheet(es, *actual.find(es.name), options, out);
    // The active sheet is compared by name, since the same sheet may sit at another index when
    // order is ignored. An index out of range gives an empty name.
    const auto active_name = [](const workbook::Workbook& b) {
        return b.active >= 0 && b.active < static_cast<int>(b.sheets.size()) ? b.sheets[b.active].name : "";
    };
    if (active_name(expected) != active_name(actual)) out.push_back("active sheet differs");
    return out;
}

}  // namespace dalmiro::testing
