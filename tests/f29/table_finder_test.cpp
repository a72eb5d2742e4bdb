// The geometry of the table finder on hand-made edges, cells and characters.

#include "table_finder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dalmiro::f29 {
namespace {

// Boxes are x0, top, x1, bottom, with top growing downwards. These edges have no thickness, so x0
// equals x1.
Edge v_edge(double x, double top, double bottom) { return {{x, top, x, bottom}, Orientation::vertical}; }
// Takes the height first and then the two ends, unlike v_edge, where the position across comes
// first and the span is vertical.
Edge h_edge(double top, double x0, double x1) { return {{x0, top, x1, top}, Orientation::horizontal}; }

// A character of a fixed-pitch font: `pitch` wide, 10 pt tall, top at `top`.
std::vector<Char> chars_at(double x, double top, std::string_view text, double pitch = 6) {
    std::vector<Char> out;
    for (char c : text) {
        // One Char per byte of the text. Characters of more than one byte that must stay whole,
        // such as the no-break space and the ligature below, are built by hand instead.
        out.push_back({{x, top, x + pitch, top + 10}, std::string(1, c), true});
        x += pitch;
    }
    return out;
}

// chars_to_text takes pointers, which here point into the caller's vector and are not used after
// the call.
std::string text_of(const std::vector<Char>& chars) {
    std::vector<const Char*> ptrs;
    for (const Char& c : chars) ptrs.push_back(&c);
    return chars_to_text(ptrs);
}

// Keeps the parts in the order given, which stands for the order of the page's stream and need not
// be the reading order.
std::vector<Char> concat(std::initializer_list<std::vector<Char>> parts) {
    std::vector<Char> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(SnapEdges, ChainClustersMoveToTheMeanOfTheirEdges) {
    // Neighbours are compared, not the ends of the cluster: 100, 102 and 104.5 lie 2 and 2.5 apart
    // and form one cluster although it spans 4.5, while 108 is 3.5 from its neighbour and stays.
    // The horizontal edges at 10 and 12.5 snap to 11.25 even though their spans do not overlap.
    const auto snapped = snap_edges({v_edge(100, 0, 50), v_edge(102, 0, 50), v_edge(104.5, 0, 50), v_edge(108, 0, 50),
                                     h_edge(10, 0, 50), h_edge(12.5, 60, 90)});
    std::vector<double> xs, tops;
    for (const Edge& e : snapped) {
        if (e.orientation == Orientation::vertical) {
            xs.push_back(e.box.x0);
            EXPECT_EQ(e.box.x0, e.box.x1);  // moved as a whole
        } else {
            tops.push_back(e.box.top);
            EXPECT_EQ(e.box.top, e.box.bottom);
        }
    }
    const double mean = (100 + 102 + 104.5) / 3;  // 102.1666...
    EXPECT_EQ(xs, (std::vector<double>{mean, mean, mean, 108}));
    EXPECT_EQ(tops, (std::vector<double>{11.25, 11.25}));
}

TEST(JoinEdges, JoinsGapsOfAtMostThreePoints) {
    const auto joined = join_edges({h_edge(5, 22, 30), h_edge(5, 10, 20), h_edge(5, 34, 40), h_edge(6, 0, 8),
                                    v_edge(50, 0, 10), v_edge(50, 13, 20)});
    std::vector<Box> boxes;
    for (const Edge& e : joined) boxes.push_back(e.box);
    // At height 5 the pieces are given out of order: 20 to 22 is a gap of 2 and closes, 30 to 34
    // is a gap of 4 and stays. The edge at height 6 never joins those at 5. The vertical pieces
    // are exactly 3 apart, which still joins.
    EXPECT_EQ(boxes, (std::vector<Box>{{10, 5, 30, 5}, {34, 5, 40, 5}, {0, 6, 8, 6}, {50, 0, 50, 20}}));
}

TEST(MergeEdges, DropsShortEdgesBeforeAndAfterJoining) {
    // 0.9 long: dropped before snapping. Two 2 pt pieces 1 pt apart: joined to
    // 5 pt and kept. A lone 2.9 pt piece: dropped at the end. Unoriented
    // (slanted curve segment): dropped.
    const auto merged = merge_edges({h_edge(10, 0, 0.9),
                                     h_edge(20, 0, 2),
                                     h_edge(20, 3, 5),
                                     h_edge(30, 0, 2.9),
                                     {{0, 0, 5, 5}, Orientation::none}});
    // Each 2 pt piece is shorter than the 2.9 pt one that is dropped, so the final length limit
    // must be applied after joining. Applied earlier, it would take the pieces of a dashed rule
    // away.
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].box, (Box{0, 20, 5, 20}));
}

TEST(Intersections, RulesMeetWithinThreePoints) {
    const std::vector<Edge> h = {h_edge(100, 0, 80)};
    auto with_v = [&](Edge v) {
        std::vector<Edge> all = h;
        all.push_back(v);
        return intersections(all);
    };
    // The vertical edge ends at 97, exactly 3 short of the rule at 100, and still meets it. The
    // point takes its x from the vertical edge and its height from the horizontal one, so it may
    // lie on neither of them as drawn.
    EXPECT_EQ(with_v(v_edge(50, 10, 97)), (std::vector<Point>{{50, 100}}));
    EXPECT_TRUE(with_v(v_edge(50, 10, 96.9)).empty());
    EXPECT_EQ(with_v(v_edge(83, 10, 120)), (std::vector<Point>{{83, 100}}));  // 3 pt past the rule's end
    EXPECT_TRUE(with_v(v_edge(83.1, 10, 120)).empty());
}

TEST(FindCells, EachPointOpensTheSmallestClosedCell) {
    // A 2 x 2 grid whose middle vertical rule stops at the middle row.
    const std::vector<Edge> edges = {h_edge(0, 0, 20), h_edge(10, 0, 20), h_edge(20, 0, 20),
                                     v_edge(0, 0, 20), v_edge(20, 0, 20), v_edge(10, 0, 10)};
    // The middle rule ends at height 10, so (10, 20) is no corner and the cell opened at (0, 10)
    // runs on to (20, 20). At (10, 10) nothing leads down and no cell opens. The cells come
    // ordered by x, then by top.
    EXPECT_EQ(find_cells(edges), (std::vector<Box>{{0, 0, 10, 10}, {0, 10, 20, 20}, {10, 0, 20, 10}}));
}

TEST(FindCells, AGapInARuleBreaksTheConnection) {
    // The top rule is in two pieces 3.5 pt apart: no cell starts at (0, 0).
    const auto merged = merge_edges({h_edge(0, 0, 10), h_edge(0, 13.5, 30), h_edge(20, 0, 30), v_edge(0, 0, 20),
                                     v_edge(15, 0, 20), v_edge(30, 0, 20)});
    EXPECT_EQ(find_cells(merged), (std::vector<Box>{{15, 0, 30, 20}}));
}

TEST(GroupTables, SharedCornersJoinSingleCellsDropAndTopMostComesFirst) {
    // Listed out of order on purpose: the table at top 0 stands last here and must come out first.
    const std::vector<Box> cells = {
        {100, 50, 110, 60}, {110, 50, 120, 60},  // table at top 50, further right
        {0, 80, 10, 90},  // lone cell
        {0, 0, 10, 10},     {10, 10, 20, 20},  // two cells touching only at (10, 10)
    };
    const auto tables = group_tables(cells);
    ASSERT_EQ(tables.size(), 2u);
    // Touching at one corner is enough to belong together, while the lone cell at top 80 makes no
    // table.
    EXPECT_EQ(tables[0], (std::vector<Box>{{0, 0, 10, 10}, {10, 10, 20, 20}}));
    EXPECT_EQ(tables[1], (std::vector<Box>{{100, 50, 110, 60}, {110, 50, 120, 60}}));
}

TEST(TableRows, OneSlotPerColumnWithNoCellWhereNothingBegins) {
    // The columns are the distinct left sides, here 0 and 10. The wide cell of the second row
    // begins at 0 and covers both, so its row holds the cell in the first slot and nothing in the
    // second.
    const auto rows = table_rows({{0, 10, 20, 20}, {10, 0, 20, 10}, {0, 0, 10, 10}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (CellRow{Box{0, 0, 10, 10}, Box{10, 0, 20, 10}}));
    EXPECT_EQ(rows[1], (CellRow{Box{0, 10, 20, 20}, std::nullopt}));
}

TEST(WithinBbox, KeepsWhollyInsideObjectsOnly) {
    PageObjects page;
    // In order: ends on the border, begins on it, runs along it, crosses it, and a point without
    // length. Touching the border counts as inside, so the line along x 306 belongs to both halves
    // and the crossing one to neither.
    page.lines = {{100, 10, 306, 10}, {306, 20, 400, 20}, {306, 30, 306, 60}, {300, 40, 310, 40}, {320, 5, 320, 5}};
    page.rects = {{300, 100, 400, 200}, {310, 100, 400, 200}};
    page.curves = {Curve{{{310, 300}, {320, 300}, {320, 310}}}, Curve{{{300, 300}, {320, 300}}}};
    // The border falls between A and B, so the four characters are shared out without loss or
    // repetition.
    page.chars = chars_at(300, 400, "ABCD");  // A: 300-306, B: 306-312, ...
    const Box left{0, 0, 306, 792}, right{306, 0, 612, 792};

    const PageObjects l = within_bbox(page, left);
    EXPECT_EQ(l.lines, (std::vector<Box>{{100, 10, 306, 10}, {306, 30, 306, 60}}));
    EXPECT_TRUE(l.rects.empty());
    EXPECT_TRUE(l.curves.empty());
    EXPECT_EQ(text_of(l.chars), "A");

    const PageObjects r = within_bbox(page, right);
    EXPECT_EQ(r.lines, (std::vector<Box>{{306, 20, 400, 20}, {306, 30, 306, 60}}));  // the point is dropped
    EXPECT_EQ(r.rects, (std::vector<Box>{{310, 100, 400, 200}}));
    ASSERT_EQ(r.curves.size(), 1u);
    // A curve is judged by the box around all its points, so the one reaching from 300 to 320 is
    // dropped whole, not cut at the border.
    EXPECT_EQ(r.curves[0].box(), (Box{310, 300, 320, 310}));
    EXPECT_EQ(text_of(r.chars), "BCD");
}

TEST(PageEdges, RectsGiveFourSidesAndCurvesTheirStraightSegments) {
    PageObjects page;
    page.lines = {{0, 5, 10, 5}, {0, 0, 4, 8}};  // flat, then slanted (a vertical edge)
    page.rects = {{0, 0, 10, 20}};
    page.curves = {Curve{{{0, 0}, {10, 0}, {10, 10}, {12, 14}}}};
    const auto edges = page_edges(page);
    std::vector<Orientation> kinds;
    for (const Edge& e : edges) kinds.push_back(e.orientation);
    using O = Orientation;
    // Edges come as lines, then rectangles, then curves, each rectangle giving its two horizontal
    // sides before the vertical ones. Slanted pieces differ by origin: a slanted line counts as
    // vertical, a slanted curve segment has no orientation and merge_edges drops it.
    EXPECT_EQ(kinds, (std::vector<O>{O::horizontal, O::vertical, O::horizontal, O::horizontal, O::vertical, O::vertical,
                                     O::horizontal, O::vertical, O::none}));
    EXPECT_EQ(edges[3].box, (Box{0, 20, 10, 20}));
    EXPECT_EQ(edges[5].box, (Box{10, 0, 10, 20}));
}

struct TextCase {
    const char* name;
    std::vector<Char> chars;
    std::string expected;
};

std::vector<TextCase> text_cases() {
    Char nbsp{{20, 0, 26, 10}, "\u00A0", true};
    // Begins where the "o" drawn at 20 ends, so no gap adds a space. One Char may give several
    // letters of text.
    Char lig{{26, 0, 32, 10}, "\uFB01", true};
    // The two rotated characters are stacked and touch at height 56, so they form one word read
    // downwards. The upright "u" comes first in the stream but stands lower, so its line comes
    // second.
    Char rotated{{0, 50, 10, 56}, "R", false};
    Char rotated2{{0, 56, 10, 62}, "S", false};
    return {
        {"gap_of_three_or_less_is_no_space", concat({chars_at(0, 0, "12"), chars_at(14.5, 0, "34")}), "1234"},
        {"gap_over_three_is_a_space", concat({chars_at(0, 0, "56"), chars_at(15.5, 0, "78")}), "56 78"},
        {"lines_more_than_three_apart", concat({chars_at(0, 0, "ab"), chars_at(0, 3.5, "cd")}), "ab\ncd"},
        {"lines_three_apart_merge_by_x", concat({chars_at(6, 0, "b"), chars_at(0, 3, "a")}), "ab"},
        {"stream_order_does_not_matter", concat({chars_at(6, 20, "z"), chars_at(0, 0, "x"), chars_at(0, 20, "y")}),
         "x\nyz"},
        {"white_space_splits_and_collapses", concat({chars_at(0, 0, "a  b"), {nbsp}}), "a b"},
        {"white_space_only_is_empty", concat({chars_at(0, 0, "   "), {nbsp}}), ""},
        {"ligatures_expand", concat({chars_at(20, 0, "o"), {lig}}), "ofi"},
        {"zero_width_space_is_text", chars_at(0, 0, "\u200B"), "\u200B"},
        // Lines are ordered by top whatever the orientation of their words.
        {"rotated_words_join_lines_by_top", {chars_at(0, 80, "u")[0], rotated, rotated2}, "RS\nu"},
    };
}

TEST(CharsToText, WordsAndLinesFollowTheToleranceRules) {
    // The cases share one test, so the name in the message tells which of them failed.
    for (const TextCase& c : text_cases()) EXPECT_EQ(text_of(c.chars), c.expected) << c.name;
}

}  // namespace
}  // namespace dalmiro::f29
