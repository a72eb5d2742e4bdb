/*
 * Turns the rulings and characters of a page into tables of cell text. Lines, rectangle sides and
 * curve segments become edges, which are snapped to common positions, joined where they nearly
 * touch, and filtered by length. Crossings of the merged edges give points, four linked points
 * give a cell, and cells that share corners form a table. A cell's text comes from the characters
 * whose centre falls in it. Later steps compare coordinates with exact equality, which works
 * because snapping gives a whole cluster one position, so the order of the steps must be kept.
 */
#include "table_finder.hpp"

#include "text/white_space.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <numeric>
#include <utility>

namespace dalmiro::f29 {

namespace {

// ---------------------------------------------------------------- clustering

// Chain clustering of numbers: sorted distinct values, a value joins the
// current cluster when it is at most `tolerance` above the previous one.
// Returns, for each input value, the index of its cluster (clusters numbered
// from the smallest values up).
std::vector<std::size_t> chain_cluster_ids(const std::vector<double>& values, double tolerance) {
    std::vector<double> distinct = values;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    std::vector<std::size_t> cluster_of_distinct(distinct.size(), 0);
    for (std::size_t i = 1; i < distinct.size(); ++i) {
        // Each value is compared with its neighbour, not with the start of the cluster, so a
        // cluster can grow wider than the tolerance. With a tolerance of 3, the values 10, 12, 14
        // and 20 get the clusters 0, 0, 0 and 1, although 10 and 14 are 4 apart.
        const bool joins = distinct[i] <= distinct[i - 1] + tolerance;
        cluster_of_distinct[i] = cluster_of_distinct[i - 1] + (joins ? 0 : 1);
    }

    std::vector<std::size_t> ids;
    ids.reserve(values.size());
    for (double v : values) {
        // The search hits v itself, since distinct was built from these same values.
        const auto it = std::lower_bound(distinct.begin(), distinct.end(), v);
        ids.push_back(cluster_of_distinct[static_cast<std::size_t>(it - distinct.begin())]);
    }
    return ids;
}

// Groups item indexes by chain cluster of `key(item)`: clusters in ascending
// order, items of a cluster in their original order.
template <typename T, typename Key>
std::vector<std::vector<std::size_t>> chain_clusters(const std::vector<T>& items, Key key, double tolerance) {
    std::vector<double> values;
    values.reserve(items.size());
    for (const T& item : items) values.push_back(key(item));
    const std::vector<std::size_t> ids = chain_cluster_ids(values, tolerance);

    std::vector<std::vector<std::size_t>> clusters;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items need not arrive in ascending order of cluster, so the list grows to whatever id
        // comes up.
        if (ids[i] >= clusters.size()) clusters.resize(ids[i] + 1);
        clusters[ids[i]].push_back(i);
    }
    std::erase_if(clusters, [](const auto& c) { return c.empty(); });
    return clusters;
}

// ---------------------------------------------------------------- boxes

Box curve_box(const std::vector<Point>& pts) {
    // The box grows from the first point, so the curve must hold at least one. Starting from zeros
    // would stretch it to the page's origin.
    Box b{pts.front().x, pts.front().y, pts.front().x, pts.front().y};
    for (const Point& p : pts) {
        b.x0 = std::min(b.x0, p.x);
        b.x1 = std::max(b.x1, p.x);
        b.top = std::min(b.top, p.y);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

// The overlap of `object` and `box` equals the object itself, and the object
// is not a single point.
bool lies_within(const Box& object, const Box& box) {
    const double left = std::max(object.x0, box.x0);
    const double right = std::min(object.x1, box.x1);
    const double top = std::max(object.top, box.top);
    const double bottom = std::min(object.bottom, box.bottom);
    const double width = right - left;
    const double height = bottom - top;
    // A ruling has no width or no height and still passes, as the sum of both is above zero. A
    // negative width or height means that object and box do not meet.
    if (!(width >= 0 && height >= 0 && width + height > 0)) return false;
    // The clipped box differs from the object as soon as a part sticks out: a ruling from x 10 to
    // 310 in a box that ends at 300 is clipped to 300 and so rejected. Touching the border is
    // allowed.
    return Box{left, top, right, bottom} == object;
}

template <typename T, typename BoxOf>
std::vector<T> keep_within(const std::vector<T>& objects, const Box& box, BoxOf box_of) {
    std::vector<T> kept;
    for (const T& o : objects)
        if (lies_within(box_of(o), box)) kept.push_back(o);
    return kept;
}

// ---------------------------------------------------------------- edges

bool is_vertical(const Edge& e) { return e.orientation == Orientation::vertical; }
bool is_horizontal(const Edge& e) { return e.orientation == Orientation::horizontal; }

// Position of an edge's group: x0 for vertical edges, top for horizontal ones.
double position(const Edge& e) { return is_vertical(e) ? e.box.x0 : e.box.top; }
// start and end run along the edge, while position lies across it. With these three, joining can
// treat both orientations with the same code.
double start(const Edge& e) { return is_vertical(e) ? e.box.top : e.box.x0; }
double end(const Edge& e) { return is_vertical(e) ? e.box.bottom : e.box.x1; }

// Moves the far end only and leaves the position alone, so an edge lengthened by join_edges stays
// in its group.
void set_end(Edge& e, double value) {
    if (is_vertical(e))
        e.box.bottom = value;
    else
        e.box.x1 = value;
}

std::vector<Edge> snap_orientation(const std::vector<Edge>& edges, Orientation o) {
    std::vector<Edge> same;
    for (const Edge& e : edges)
        if (e.orientation == o) same.push_back(e);

    std::vector<Edge> snapped;
    snapped.reserve(same.size());
    const auto clusters = chain_clusters(same, position, kSnapTolerance);
    for (const auto& cluster : clusters) {
        double sum = 0;
        for (std::size_t i : cluster) sum += position(same[i]);
        // Each edge weighs in the mean, not each distinct position: if 10, 10 and 13 fall into one
        // cluster, all three move to 11.
        const double mean = sum / static_cast<double>(cluster.size());
        for (std::size_t i : cluster) {
            Edge e = same[i];
            // The shift has to be taken before the position is overwritten. The opposite side
            // moves by the same amount, so the edge keeps its thickness.
            const double shift = mean - position(e);
            // Assign the mean itself so every member ends at the same position.
            if (o == Orientation::vertical) {
                e.box.x1 += shift;
                e.box.x0 = mean;
            } else {
                e.box.bottom += shift;
                e.box.top = mean;
            }
            snapped.push_back(e);
        }
    }
    return snapped;
}

// Edges without an orientation, the slanted pieces of curves, are dropped whatever their length.
// An edge of exactly min_length stays.
std::vector<Edge> filter_edges(const std::vector<Edge>& edges, double min_length) {
    std::vector<Edge> kept;
    for (const Edge& e : edges)
        if (e.orientation != Orientation::none && e.length() >= min_length) kept.push_back(e);
    return kept;
}

// ---------------------------------------------------------------- intersections

struct Crossing {
    // These are indexes into the merged edges given to find_intersections. Two points count as
    // linked only through an edge that is listed at both.
    std::vector<std::size_t> v_edges;  // sorted edge indexes
    std::vector<std::size_t> h_edges;
};

using PointKey = std::pair<double, double>;  // (x, y)

// Walks both lists in step, moving past the smaller index each time. This finds a common edge only
// if both lists are sorted; repeated indexes do no harm.
bool share_any(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) {
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i == *j) return true;
        if (*i < *j)
            ++i;
        else
            ++j;
    }
    return false;
}

std::map<PointKey, Crossing> find_intersections(const std::vector<Edge>& edges) {
    std::vector<std::size_t> v, h;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (is_vertical(edges[i])) v.push_back(i);
        if (is_horizontal(edges[i])) h.push_back(i);
    }
    const double tol = kIntersectionTolerance;
    std::map<PointKey, Crossing> crossings;
    for (std::size_t vi : v) {
        const Box& vb = edges[vi].box;
        for (std::size_t hi : h) {
            const Box& hb = edges[hi].box;
            // Edges that stop a little short of each other still cross. With a tolerance of 3, a
            // vertical edge from 100 to 200 at x 50 meets a horizontal one at height 202, and the
            // point is recorded at (50, 202).
            if (vb.top <= hb.top + tol && vb.bottom >= hb.top - tol && vb.x0 >= hb.x0 - tol && vb.x0 <= hb.x1 + tol) {
                // The point takes its x from the vertical edge and its y from the horizontal one,
                // so all crossings along one edge agree exactly in that coordinate. The map orders
                // them by x, then y, and find_cells builds on that order.
                Crossing& c = crossings[{vb.x0, hb.top}];
                c.v_edges.push_back(vi);
                c.h_edges.push_back(hi);
            }
        }
    }
    // share_any needs sorted lists, and horizontal indexes can arrive out of order when more than
    // one vertical edge reaches the same point.
    for (auto& [point, c] : crossings) {
        std::sort(c.v_edges.begin(), c.v_edges.end());
        std::sort(c.h_edges.begin(), c.h_edges.end());
    }
    return crossings;
}

// ---------------------------------------------------------------- text

// Words split at white space as Python's str.split() sees it.
bool is_white_space_char(const Char& c) { return text::is_all_white_space_or_separators(c.text); }

std::string expand_ligature(const std::string& text) {
    static const std::pair<std::string_view, std::string_view> ligatures[] = {
        {"\uFB00", "ff"},  {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"},
        {"\uFB04", "ffl"}, {"\uFB05", "st"}, {"\uFB06", "st"},
    };
    // Only a character whose whole text is the ligature is expanded; a ligature inside a longer
    // text stays.
    for (const auto& [lig, expanded] : ligatures)
        if (text == lig) return std::string(expanded);
    return text;
}

// Reading order: upright characters first, in lines (chain clusters of top)
// from top to bottom and left to right inside a line; then the others, in
// columns of x0 from left to right, top to bottom inside a column.
std::vector<const Char*> reading_order(const std::vector<const Char*>& chars) {
    std::vector<const Char*> ordered;
    ordered.reserve(chars.size());
    for (const bool upright : {true, false}) {
        std::vector<const Char*> part;
        for (const Char* c : chars)
            if (c->upright == upright) part.push_back(c);
        const auto line_key = [upright](const Char* c) { return upright ? c->box.top : c->box.x0; };
        const auto sort_key = [upright](const Char* c) { return upright ? c->box.x0 : c->box.top; };
        // Upright characters form lines by their top and the others form columns by their x0, so a
        // slight difference in height between neighbours does not tear a line apart.
        for (const auto& cluster : chain_clusters(part, line_key, kTextTolerance)) {
            std::vector<const Char*> line;
            for (std::size_t i : cluster) line.push_back(part[i]);
            // Characters at the same place along the line keep their order in the stream, because
            // the sort is stable.
            std::stable_sort(line.begin(), line.end(),
                             [&](const Char* a, const Char* b) { return sort_key(a) < sort_key(b); });
            ordered.insert(ordered.end(), line.begin(), line.end());
        }
    }
    return ordered;
}

// Expects two characters of the same orientation, which split_words sees to. With a tolerance of
// 3, an upright character that starts at 22 continues a word ending at 20, and one at 24 opens a
// new word. A step backwards also opens one, as at the start of the next line.
bool begins_new_word(const Char& prev, const Char& cur) {
    const double tol = kTextTolerance;
    if (cur.upright)
        return cur.box.x0 < prev.box.x0 || cur.box.x0 > prev.box.x1 + tol || cur.box.top > prev.box.top + tol;
    return cur.box.top < prev.box.top || cur.box.top > prev.box.bottom + tol || cur.box.x0 > prev.box.x0 + tol;
}

// top is the smallest top among the word's characters; chars_to_text uses it to sort words into
// lines.
struct Word {
    std::string text;
    double top = 0;
};

std::vector<Word> split_words(const std::vector<const Char*>& ordered) {
    std::vector<Word> words;
    std::vector<const Char*> current;
    const auto finish = [&] {
        // Several blanks in a row, or one at the start, call this with nothing collected and so
        // produce no empty word.
        if (current.empty()) return;
        Word w;
        w.top = current.front()->box.top;
        for (const Char* c : current) {
            w.text += expand_ligature(c->text);
            w.top = std::min(w.top, c->box.top);
        }
        words.push_back(std::move(w));
        current.clear();
    };
    for (const Char* c : ordered) {
        // This comes before begins_new_word, which looks at the orientation of the current
        // character only.
        if (!current.empty() && current.back()->upright != c->upright) finish();
        if (is_white_space_char(*c)) {
            finish();
        } else {
            if (!current.empty() && begins_new_word(*current.back(), *c)) finish();
            current.push_back(c);
        }
    }
    // The last word has no blank after it that would have closed it.
    finish();
    return words;
}

// ---------------------------------------------------------------- cell text lookup

Point centre(const Box& b) { return {(b.x0 + b.x1) / 2, (b.top + b.bottom) / 2}; }

// The left and top borders belong to the box, the right and bottom ones do not. A centre at x 50
// between cells 0 to 50 and 50 to 100 goes to the second one only, so no character is read into
// two neighbours.
bool centre_inside(const Point& c, const Box& b) { return b.x0 <= c.x && c.x < b.x1 && b.top <= c.y && c.y < b.bottom; }

// The characters of a page sorted by the height of their centre, so that the
// characters of a row are found by binary search.
class CharIndex {
public:
    // Keeps a reference to the characters, so the vector must outlive the index and stay
    // unchanged. The characters themselves are not moved; only by_y_, a list of their indexes, is
    // sorted.
    explicit CharIndex(const std::vector<Char>& chars) : chars_(chars) {
        centres_.reserve(chars.size());
        for (const Char& c : chars) centres_.push_back(centre(c.box));
        by_y_.resize(chars.size());
        std::iota(by_y_.begin(), by_y_.end(), std::size_t{0});
        std::stable_sort(by_y_.begin(), by_y_.end(),
                         [&](std::size_t a, std::size_t b) { return centres_[a].y < centres_[b].y; });
    }

    // Indexes (in stream order) of the characters whose centre lies in `box`.
    std::vector<std::size_t> inside(const Box& box) const {
        const auto lo = std::lower_bound(by_y_.begin(), by_y_.end(), box.top,
                                         [&](std::size_t i, double y) { return centres_[i].y < y; });
        std::vector<std::size_t> found;
        // The scan starts at the first centre not above the box and stops at the first one at or
        // below its bottom, so only characters at that height are tested for their x.
        for (auto it = lo; it != by_y_.end() && centres_[*it].y < box.bottom; ++it)
            if (centre_inside(centres_[*it], box)) found.push_back(*it);
        // The search delivers indexes by height. Sorting them brings back the stream order, on
        // which reading_order falls back for characters at equal positions.
        std::sort(found.begin(), found.end());
        return found;
    }

    bool centre_in(std::size_t i, const Box& box) const { return centre_inside(centres_[i], box); }
    const Char& at(std::size_t i) const { return chars_[i]; }

private:
    const std::vector<Char>& chars_;
    std::vector<Point> centres_;
    std::vector<std::size_t> by_y_;
};

Box union_of(const CellRow& row) {
    Box u{};
    bool first = true;
    for (const auto& cell : row) {
        if (!cell) continue;
        // The first cell replaces the zero box instead of being merged with it, or every union
        // would reach to the page's origin. A row without cells gives the zero box.
        if (first) {
            u = *cell;
            first = false;
        } else {
            u.x0 = std::min(u.x0, cell->x0);
            u.top = std::min(u.top, cell->top);
            u.x1 = std::max(u.x1, cell->x1);
            u.bottom = std::max(u.bottom, cell->bottom);
        }
    }
    return u;
}

// Expects at least one cell; group_tables delivers two or more. The table's box grows cell by cell
// through union_of, used here on a row made of the box so far and the next cell.
LocatedTable extract_table(const std::vector<Box>& cells, const CharIndex& index) {
    LocatedTable table;
    table.box = cells.front();
    for (const Box& c : cells) table.box = union_of(CellRow{table.box, c});
    table.cells = table_rows(cells);
    for (const CellRow& row : table.cells) {
        // The page's characters are searched once for a row, and each cell then picks from that
        // short list. A cell that spans several rows stands in the row of its top, and the union
        // reaches down to its bottom.
        const std::vector<std::size_t> row_chars = index.inside(union_of(row));
        Row entries;
        entries.reserve(row.size());
        for (const auto& cell : row) {
            // nullopt says that no cell starts in this column of the row, whereas a cell that is
            // drawn but blank gives an empty string. Readers of the rows can tell the two apart.
            if (!cell) {
                entries.emplace_back(std::nullopt);
                continue;
            }
            std::vector<const Char*> cell_chars;
            for (std::size_t i : row_chars)
                if (index.centre_in(i, *cell)) cell_chars.push_back(&index.at(i));
            entries.emplace_back(chars_to_text(cell_chars));
        }
        table.rows.push_back(std::move(entries));
    }
    return table;
}

}  // namespace

// ==================================================================== public

Box Curve::box() const { return curve_box(points); }

double Edge::length() const { return orientation == Orientation::vertical ? box.bottom - box.top : box.x1 - box.x0; }

// Keeps or drops whole objects and cuts none, so a ruling that leaves the box is missing from the
// result rather than shortened.
PageObjects within_bbox(const PageObjects& page, const Box& box) {
    PageObjects kept;
    kept.chars = keep_within(page.chars, box, [](const Char& c) { return c.box; });
    kept.lines = keep_within(page.lines, box, [](const Box& b) { return b; });
    kept.rects = keep_within(page.rects, box, [](const Box& b) { return b; });
    kept.curves = keep_within(page.curves, box, [](const Curve& c) { return c.box(); });
    return kept;
}

// Applies the same test as within_bbox, so true means that within_bbox would keep every object. A
// page without objects gives true.
bool all_within(const PageObjects& page, const Box& box) {
    const auto in = [&](const Box& b) { return lies_within(b, box); };
    return std::all_of(page.chars.begin(), page.chars.end(), [&](const Char& c) { return in(c.box); }) &&
           std::all_of(page.lines.begin(), page.lines.end(), in) &&
           std::all_of(page.rects.begin(), page.rects.end(), in) &&
           std::all_of(page.curves.begin(), page.curves.end(), [&](const Curve& c) { return in(c.box()); });
}

std::vector<Edge> page_edges(const PageObjects& page) {
    std::vector<Edge> edges;
    for (const Box& line : page.lines) {
        const bool flat = line.top == line.bottom;
        edges.push_back({line, flat ? Orientation::horizontal : Orientation::vertical});
    }
    // A rectangle counts by its four sides. A ruling drawn as a thin rectangle thus gives two
    // close parallel edges, which snapping can bring to one position and joining then makes into
    // one.
    for (const Box& r : page.rects) {
        edges.push_back({{r.x0, r.top, r.x1, r.top}, Orientation::horizontal});
        edges.push_back({{r.x0, r.bottom, r.x1, r.bottom}, Orientation::horizontal});
        edges.push_back({{r.x0, r.top, r.x0, r.bottom}, Orientation::vertical});
        edges.push_back({{r.x1, r.top, r.x1, r.bottom}, Orientation::vertical});
    }
    for (const Curve& c : page.curves) {
        // Writing i + 1 on the left avoids the underflow that size() - 1 would give for a curve
        // without points. A curve of n points gives n - 1 edges, with none added from the last
        // point back to the first.
        for (std::size_t i = 0; i + 1 < c.points.size(); ++i) {
            const Point p = c.points[i];
            const Point q = c.points[i + 1];
            Edge e;
            e.box = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
            e.orientation = p.x == q.x   ? Orientation::vertical
                            : p.y == q.y ? Orientation::horizontal
                                         : Orientation::none;
            edges.push_back(e);
        }
    }
    return edges;
}

std::vector<Edge> snap_edges(const std::vector<Edge>& edges) {
    // Each orientation is clustered by itself, as positions are x values for one and heights for
    // the other. Edges without an orientation are left out here.
    std::vector<Edge> snapped = snap_orientation(edges, Orientation::vertical);
    std::vector<Edge> h = snap_orientation(edges, Orientation::horizontal);
    snapped.insert(snapped.end(), h.begin(), h.end());
    return snapped;
}

std::vector<Edge> join_edges(const std::vector<Edge>& edges) {
    // Groups by (orientation, exact position): horizontal groups first, each
    // kind from the smallest position up.
    std::vector<Edge> sorted;
    for (const Edge& e : edges)
        if (is_horizontal(e)) sorted.push_back(e);
    for (const Edge& e : edges)
        if (is_vertical(e)) sorted.push_back(e);
    // Puts edges of the same orientation and position next to each other, so that the loop below
    // can cut the list into groups. Equality of positions is exact, so unsnapped edges a hair
    // apart would never be joined.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Edge& a, const Edge& b) {
        if (a.orientation != b.orientation) return is_horizontal(a);
        return position(a) < position(b);
    });

    std::vector<Edge> joined;
    std::size_t group_begin = 0;
    while (group_begin < sorted.size()) {
        std::size_t group_end = group_begin + 1;
        while (group_end < sorted.size() && sorted[group_end].orientation == sorted[group_begin].orientation &&
               position(sorted[group_end]) == position(sorted[group_begin]))
            ++group_end;

        std::vector<Edge> group(sorted.begin() + static_cast<std::ptrdiff_t>(group_begin),
                                sorted.begin() + static_cast<std::ptrdiff_t>(group_end));
        std::stable_sort(group.begin(), group.end(), [](const Edge& a, const Edge& b) { return start(a) < start(b); });
        // An index is used instead of a reference because push_back may move the elements of
        // joined.
        std::size_t current = joined.size();
        joined.push_back(group.front());
        for (std::size_t i = 1; i < group.size(); ++i) {
            const Edge& e = group[i];
            // Since the group is sorted by start, comparing with the current edge is enough. With
            // a tolerance of 3, the spans 0 to 50, 52 to 100 and 110 to 150 become 0 to 100 and
            // 110 to 150.
            if (start(e) <= end(joined[current]) + kJoinTolerance) {
                // An edge that lies inside the current one must not shorten it: 20 to 60 after 0
                // to 100 leaves the end at 100.
                if (end(e) > end(joined[current])) set_end(joined[current], end(e));
            } else {
                current = joined.size();
                joined.push_back(e);
            }
        }
        group_begin = group_end;
    }
    return joined;
}

std::vector<Edge> merge_edges(const std::vector<Edge>& edges) {
    // Vertical edges first, then horizontal ones, as the strategy collects them.
    std::vector<Edge> oriented;
    for (const Edge& e : filter_edges(edges, 1))
        if (is_vertical(e)) oriented.push_back(e);
    for (const Edge& e : filter_edges(edges, 1))
        if (is_horizontal(e)) oriented.push_back(e);
    // The full minimum length is asked for only after joining. Ten dashes of length 2 with gaps of
    // 2 make one edge of length 38 if the join tolerance spans the gaps, whereas an earlier test
    // could drop every dash.
    return filter_edges(join_edges(snap_edges(oriented)), kEdgeMinLength);
}

std::vector<Point> intersections(const std::vector<Edge>& merged_edges) {
    std::vector<Point> points;
    for (const auto& [p, c] : find_intersections(merged_edges)) points.push_back({p.first, p.second});
    return points;
}

std::vector<Box> find_cells(const std::vector<Edge>& merged_edges) {
    const std::map<PointKey, Crossing> crossings = find_intersections(merged_edges);
    std::vector<PointKey> points;
    std::vector<const Crossing*> info;
    // The map hands out the points sorted by x and then y, and the searches below depend on it.
    // info points into the map, which stays unchanged while it is used.
    for (const auto& [p, c] : crossings) {
        points.push_back(p);
        info.push_back(&c);
    }
    // Points of each height, left to right.
    std::map<double, std::vector<std::size_t>> by_y;
    for (std::size_t i = 0; i < points.size(); ++i) by_y[points[i].second].push_back(i);

    // Two points are linked when they lie on the same vertical or horizontal position and one edge
    // passes through both. Equal coordinates alone do not do, as there may be a gap between two
    // edges.
    const auto connected = [&](std::size_t a, std::size_t b) {
        if (points[a].first == points[b].first && share_any(info[a]->v_edges, info[b]->v_edges)) return true;
        return points[a].second == points[b].second && share_any(info[a]->h_edges, info[b]->h_edges);
    };

    std::vector<Box> cells;
    for (std::size_t p = 0; p < points.size(); ++p) {
        const auto [px, py] = points[p];
        const std::vector<std::size_t>& same_y = by_y[py];
        // Indexes of one height ascend with x, so what follows p in this list lies to its right.
        const auto right_begin = std::upper_bound(same_y.begin(), same_y.end(), p);
        bool found = false;
        // Each point is tried as the upper left corner of a cell. Points of the same x follow each
        // other from top to bottom, so the nearest lower corner comes first, and the first
        // rectangle that closes ends the search. A point therefore starts at most one cell.
        for (std::size_t b = p + 1; b < points.size() && points[b].first == px && !found; ++b) {
            if (!connected(p, b)) continue;
            for (auto r = right_begin; r != same_y.end() && !found; ++r) {
                if (!connected(p, *r)) continue;
                const PointKey corner{points[*r].first, points[b].second};
                const auto at = std::lower_bound(points.begin(), points.end(), corner);
                // The fourth corner must be a crossing too. If points exist at heights 0, 10 and
                // 20 on the left but only at 0 and 20 on the right, height 10 fails here and the
                // cell reaches down to 20, provided its sides are linked.
                if (at == points.end() || *at != corner) continue;
                const auto c = static_cast<std::size_t>(at - points.begin());
                if (connected(c, *r) && connected(c, b)) {
                    cells.push_back({px, py, points[c].first, points[c].second});
                    found = true;
                }
            }
        }
    }
    return cells;
}

std::vector<std::vector<Box>> group_tables(const std::vector<Box>& cells) {
    // Union-find over cells that share a corner point.
    std::vector<std::size_t> parent(cells.size());
    // Each cell starts as its own group; root follows the parents up and shortens the path on its
    // way.
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    const auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::map<PointKey, std::size_t> first_cell_at;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Box& c = cells[i];
        for (const PointKey& corner :
             {PointKey{c.x0, c.top}, PointKey{c.x0, c.bottom}, PointKey{c.x1, c.top}, PointKey{c.x1, c.bottom}}) {
            // emplace leaves an existing entry alone, so a corner remembers the first cell that
            // had it, and later cells with exactly the same corner join that cell's group.
            const auto [it, inserted] = first_cell_at.emplace(corner, i);
            if (!inserted) parent[root(i)] = root(it->second);
        }
    }

    std::map<std::size_t, std::vector<Box>> groups;  // keyed by root
    std::vector<std::size_t> order;  // roots by first cell
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t r = root(i);
        if (!groups.contains(r)) order.push_back(r);
        groups[r].push_back(cells[i]);
    }

    std::vector<std::vector<Box>> tables;
    // A cell that shares no corner with another, such as a lone frame, is not a table.
    for (std::size_t r : order)
        if (groups[r].size() > 1) tables.push_back(std::move(groups[r]));

    const auto key = [](const std::vector<Box>& t) {
        std::pair<double, double> k{t.front().top, t.front().x0};
        // Takes the position of the topmost cell, and of the leftmost one among equals, not the
        // smallest top and smallest left edge taken apart. Tables are therefore ordered from top
        // to bottom, then left to right.
        for (const Box& c : t) k = std::min(k, std::pair<double, double>{c.top, c.x0});
        return k;
    };
    std::stable_sort(tables.begin(), tables.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return tables;
}

std::vector<CellRow> table_rows(const std::vector<Box>& table_cells) {
    std::vector<double> columns;
    // Each distinct left edge is a column. If one row has cells starting at 0, 50 and 100 and the
    // next has one from 0 to 100 and one at 100, the second row becomes cell, nothing, cell.
    for (const Box& c : table_cells) columns.push_back(c.x0);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());

    std::vector<Box> sorted = table_cells;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Box& a, const Box& b) {
        return std::pair{a.top, a.x0} < std::pair{b.top, b.x0};
    });

    std::vector<CellRow> rows;
    for (std::size_t i = 0; i < sorted.size();) {
        CellRow row(columns.size());
        std::size_t j = i;
        // Cells belong to one row when their tops are exactly equal, which the snapped edges make
        // possible.
        for (; j < sorted.size() && sorted[j].top == sorted[i].top; ++j) {
            const auto col = std::lower_bound(columns.begin(), columns.end(), sorted[j].x0);
            row[static_cast<std::size_t>(col - columns.begin())] = sorted[j];
        }
        rows.push_back(std::move(row));
        i = j;
    }
    return rows;
}

std::string chars_to_text(const std::vector<const Char*>& chars) {
    const std::vector<Word> words = split_words(reading_order(chars));
    std::string text;
    bool first_line = true;
    // Words are grouped into lines by their top and keep the order of split_words within a line.
    // No characters give an empty string.
    for (const auto& line : chain_clusters(
             words, [](const Word& w) { return w.top; }, kTextTolerance)) {
        if (!first_line) text += '\n';
        first_line = false;
        bool first_word = true;
        for (std::size_t i : line) {
            if (!first_word) text += ' ';
            first_word = false;
            text += words[i].text;
        }
    }
    return text;
}

// The objects are cut down before any edge is built, so rulings and characters outside the box
// have no influence on the cells.
std::vector<Table> find_tables(const PageObjects& page, const Box& box) { return find_tables(within_bbox(page, box)); }

std::vector<Table> find_tables(const PageObjects& objects) {
    std::vector<Table> tables;
    for (LocatedTable& t : find_located_tables(objects)) tables.push_back(std::move(t.rows));
    return tables;
}

std::vector<LocatedTable> find_located_tables(const PageObjects& objects) {
    const std::vector<Box> cells = find_cells(merge_edges(page_edges(objects)));
    // One index serves all tables of the page, and objects.chars stays alive for the whole call,
    // as the index requires.
    const CharIndex index(objects.chars);
    std::vector<LocatedTable> tables;
    for (const std::vector<Box>& table_cells : group_tables(cells)) tables.push_back(extract_table(table_cells, index));
    return tables;
}

}  // namespace dalmiro::f29
