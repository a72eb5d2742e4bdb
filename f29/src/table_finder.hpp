#pragma once
// Ruling-line table finder: pure geometry over the objects of one page.
//
// Coordinates are points, x to the right and "top" downwards from the top of
// the page. The page objects come from page_objects.hpp; nothing here knows
// about PDF files. The behaviour (tolerances, comparison operators, the order
// of tables, rows and words) is deliberately exact: the header recognition of
// the section readers depends on the precise cell texts.

#include "f29/page_tables.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro::f29 {

struct Box {
    double x0 = 0, top = 0, x1 = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// One glyph as a text extractor sees it: its box spans the advance width and
// exactly one font size vertically, starting at the font's descent.
struct Char {
    Box box;
    std::string text;  // UTF-8, usually one code point (more for ligature mappings)
    bool upright = true;
};

// An open or closed path that is neither a single segment nor an
// axis-parallel rectangle; only its recorded points matter.
struct Curve {
    std::vector<Point> points;
    Box box() const;
};

// Everything on a page (or a part of it) that tables are built from, each list
// in content-stream order. Lines are kept as their boxes (a slanted line's box
// spans both ends).
struct PageObjects {
    std::vector<Char> chars;
    std::vector<Box> lines;
    std::vector<Box> rects;
    std::vector<Curve> curves;
};

// Keeps the objects lying wholly inside `box` (inclusive edges), dropping
// single points; nothing is clipped. The order of each list is kept.
PageObjects within_bbox(const PageObjects& page, const Box& box);

// Whether within_bbox would keep every object (and so copy them all).
bool all_within(const PageObjects& page, const Box& box);

enum class Orientation { none, horizontal, vertical };

struct Edge {
    Box box;
    Orientation orientation = Orientation::none;
    double length() const;  // width for horizontal edges, height for vertical ones
};

// Edges of the page's lines, then its rectangles' sides, then its curves'
// segments.
std::vector<Edge> page_edges(const PageObjects& page);

// Tolerances of the lines strategy.
inline constexpr double kSnapTolerance = 3;
inline constexpr double kJoinTolerance = 3;
inline constexpr double kEdgeMinLength = 3;
inline constexpr double kIntersectionTolerance = 3;
inline constexpr double kTextTolerance = 3;

// Moves every vertical edge of a chain cluster of x0 values (tolerance 3) to
// the mean x0 of the cluster, and every horizontal edge likewise by top.
std::vector<Edge> snap_edges(const std::vector<Edge>& edges);
// Joins collinear edges whose gap is at most 3 pt.
std::vector<Edge> join_edges(const std::vector<Edge>& edges);
// The whole edge pipeline: orientation pre-filter (length >= 1), snap, join,
// final filter (length >= 3).
std::vector<Edge> merge_edges(const std::vector<Edge>& edges);

// Points where a vertical and a horizontal merged edge meet (within 3 pt),
// sorted by (x, y).
std::vector<Point> intersections(const std::vector<Edge>& merged_edges);

// Cells formed by the intersections of the merged edges, in the order of their
// top-left corners sorted by (x, y).
std::vector<Box> find_cells(const std::vector<Edge>& merged_edges);

// Cells grouped into tables (groups sharing corner points), single-cell groups
// dropped, ordered by their top-most then left-most cell corner.
std::vector<std::vector<Box>> group_tables(const std::vector<Box>& cells);

// Rows of one table, top to bottom; one slot per column (the distinct left
// edges of its cells), empty where no cell begins at that column.
using CellRow = std::vector<std::optional<Box>>;
std::vector<CellRow> table_rows(const std::vector<Box>& table_cells);

// Text of a cell from its characters (stream order): words split at white
// space and at gaps of more than 3 pt, lines more than 3 pt apart joined by
// "\n".
std::string chars_to_text(const std::vector<const Char*>& chars);

// A table with where it stands: its box (the union of its cells) and, for
// every entry of its rows, the cell it was read from.
struct LocatedTable {
    Box box;
    std::vector<CellRow> cells;  // the shape of rows
    Table rows;
};

// Tables found from the ruling lines of the objects lying wholly inside `box`.
std::vector<Table> find_tables(const PageObjects& page, const Box& box);
// Tables found from the ruling lines of all the objects given, wherever they lie.
std::vector<Table> find_tables(const PageObjects& objects);
std::vector<LocatedTable> find_located_tables(const PageObjects& objects);

}  // namespace dalmiro::f29
