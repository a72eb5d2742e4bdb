// Tables found on PDF pages drawn the ways the worked examples of the table
// finder describe: the MuPDF object collector and the geometry together.

#include "f29/identity.hpp"
#include "mupdf_support.hpp"
#include "page_objects.hpp"
#include "page_text.hpp"
#include "support/pdf_builder.hpp"
#include "table_finder.hpp"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dalmiro::f29 {
namespace {

using nlohmann::json;
using testing::Font;
using testing::PdfBuilder;

// Turns the finder's result into JSON so that a whole page's tables can be compared with a literal
// in one check. The nesting is tables, rows, entries.
json to_json(const std::vector<Table>& tables) {
    json out = json::array();
    for (const Table& t : tables) {
        json jt = json::array();
        for (const Row& r : t) {
            json jr = json::array();
            // An entry without a value becomes null and an entry with an empty string stays "".
            // The examples depend on the difference: null marks a column where the row has no cell
            // of its own, "" a cell that holds no text.
            for (const Entry& e : r) jr.push_back(e ? json(*e) : json(nullptr));
            jt.push_back(jr);
        }
        out.push_back(jt);
    }
    return out;
}

class PageTables : public ::testing::Test {
protected:
    // Goes through a real file, so the expectations cover the written PDF and its collection
    // together. Each call overwrites t.pdf in the test's directory.
    // PatternAndShadingPaintsCountAsPaths opens that same file again after calling this, so the
    // name must match there.
    std::vector<PageContent> read(const PdfBuilder& pdf) {
        const auto path = dir_ / "t.pdf";
        pdf.save(path);
        return read_page_objects(path.string());
    }
    // Must stay declared before dir_: members are initialised in declaration order, and dir_ takes
    // its path from this one.
    testing::TempDir temp_{"page_tables"};
    std::filesystem::path dir_ = temp_.path();
};

// Helvetica 8 pt, the default text of the examples.
void t(PdfBuilder& b, double x, double baseline, std::string_view s) { b.text(x, baseline, s, 8); }

// Rules across the right half: h rules at every top from x0 to x1.
void h_rules(PdfBuilder& b, std::initializer_list<double> tops, double x0, double x1) {
    // Coordinates here are measured down from the top of the page, so equal tops make a horizontal
    // rule.
    for (double top : tops) b.line(x0, top, x1, top);
}
void v_rules(PdfBuilder& b, std::initializer_list<double> xs, double top, double bottom) {
    for (double x : xs) b.line(x, top, x, bottom);
}

// Header row shared by E1 and E2. Each word starts 3 pt to the right of its column's left edge
// (320, 360, 520), and the baseline 114 lies in the row from 100 to 120.
void e1_cells(PdfBuilder& b) {
    b.text(323, 114, "Código", 8, Font::HelveticaBold);
    b.text(363, 114, "Glosa", 8, Font::HelveticaBold);
    b.text(523, 114, "Valor", 8, Font::HelveticaBold);
}

// Draws a 2 x 2 table whose top rule comes in two pieces, the first ending at x 400 and the second
// starting at second_piece. At 403 the gap is 3 pt and the pieces join. At 403.5 they stay apart:
// the second piece still closes the cell of "b" (440 to 480), but no single rule spans 320 to 440,
// so "a" has no cell and its entry is null.
void e5_e6(PdfBuilder& b, double second_piece) {
    b.line(320, 100, 400, 100).line(second_piece, 100, 480, 100);
    h_rules(b, {120, 140}, 320, 480);
    v_rules(b, {320, 440, 480}, 100, 140);
    t(b, 323, 114, "a"), t(b, 443, 114, "b"), t(b, 323, 134, "c"), t(b, 443, 134, "d");
}

// One drawing and the tables expected from it. The draw function receives a builder that already
// has its page, so it must add content without starting another one.
struct Example {
    const char* name;
    std::function<void(PdfBuilder&)> draw;
    const char* right_half;  // JSON of the tables found in (W/2, 0, W, H)
};

// Converts a distance from the top of a 792 pt high page into the upward y that raw PDF operators
// use: y(100) gives 692. It is needed just for content passed to raw(), and is wrong for a page of
// another height.
std::string y(double top) { return testing::pdf_number(792 - top); }

const std::vector<Example>& examples() {
    static const std::vector<Example> all = {
        {"E1_grid",
         [](PdfBuilder& b) {
             // Three columns by three rows. The last row has no text in its middle column, and
             // since that cell is drawn it must come out as "" and not as null.
             b.grid({320, 360, 520, 590}, {100, 120, 140, 160});
             e1_cells(b);
             t(b, 323, 134, "020"), t(b, 363, 134, "EXPORTACIONES"), t(b, 523, 134, "1.234.567");
             t(b, 323, 154, "538"), t(b, 523, 154, "99");
         },
         R"([[["Código","Glosa","Valor"],["020","EXPORTACIONES","1.234.567"],["538","","99"]]])"},
        {"E2_rect_per_cell",
         [](PdfBuilder& b) {
             // The same cells as E1, each drawn as its own rectangle, so inner borders are drawn
             // twice. The doubled edges must not add columns or rows, and the last row stays in
             // the result although it has no text.
             const double xs[] = {320, 360, 520, 590}, tops[] = {100, 120, 140, 160};
             for (int i = 0; i < 3; ++i)
                 for (int j = 0; j < 3; ++j) b.rect(xs[i], tops[j], xs[i + 1], tops[j + 1]);
             e1_cells(b);
             t(b, 323, 134, "020"), t(b, 523, 134, "5");
         },
         R"([[["Código","Glosa","Valor"],["020","","5"],["","",""]]])"},
        {"E3_across_the_middle",
         [](PdfBuilder& b) {
             // The horizontal rules run from 250 to 500 and cross the middle at 306. They are left
             // out of both halves and not cut at the edge, so the remaining verticals meet nothing
             // and neither half has a table.
             b.grid({250, 300, 400, 500}, {100, 120, 140, 160});
             t(b, 403, 114, "x");
         },
         "[]"},
        {"E4_rules_from_the_middle",
         [](PdfBuilder& b) {
             // The left rule lies exactly on the edge of the searched area (306 = 612 / 2) and
             // must still count as inside, or the first column would be lost.
             b.grid({306, 360, 420}, {100, 120, 140});
             t(b, 309, 114, "A"), t(b, 363, 114, "B"), t(b, 309, 134, "C"), t(b, 363, 134, "D");
         },
         R"([[["A","B"],["C","D"]]])"},
        {"E5_gap_of_3_joined", [](PdfBuilder& b) { e5_e6(b, 403); }, R"([[["a","b"],["c","d"]]])"},
        {"E6_gap_of_3_5_not_joined", [](PdfBuilder& b) { e5_e6(b, 403.5); }, R"([[[null,"b"],["c","d"]]])"},
        {"E7_snapped_verticals",
         [](PdfBuilder& b) {
             h_rules(b, {100, 120, 140}, 320, 480);
             v_rules(b, {320, 480}, 100, 140);
             // The divider stands at 400 in the upper row and at 402 in the lower one. The 2 pt
             // offset is within the tolerance, so both pieces act as one column border instead of
             // opening a third column.
             b.line(400, 100, 400, 120).line(402, 120, 402, 140);
             t(b, 323, 114, "a"), t(b, 405, 114, "b"), t(b, 323, 134, "c"), t(b, 405, 134, "d");
         },
         R"([[["a","b"],["c","d"]]])"},
        {"E8_merged_cell",
         [](PdfBuilder& b) {
             h_rules(b, {100, 120, 140}, 320, 480);
             v_rules(b, {320, 360, 480}, 100, 140);
             // This divider stops at 120, so the lower row has one cell from 360 to 480. Its text
             // goes in the column where the cell starts, and the column starting at 420 gets null.
             b.line(420, 100, 420, 120);
             t(b, 323, 114, "1"), t(b, 363, 114, "x"), t(b, 423, 114, "y");
             t(b, 323, 134, "2"), t(b, 363, 134, "merged");
         },
         R"([[["1","x","y"],["2","merged",null]]])"},
        {"E9_word_gaps_and_lines",
         [](PdfBuilder& b) {
             // Two grids that share the rule at 140 must give one table of two rows.
             b.grid({320, 480}, {100, 140}).grid({320, 480}, {140, 160});
             // Courier advances 0.6 em, so at 10 pt "12" runs from 323 to 335. "34" at 337.5
             // leaves a gap of 2.5 and is glued on, giving "1234". On the next line "78" at 338.5
             // leaves 3.5, which yields a space: "56 78".
             b.text(323, 114, "12", 10, Font::Courier).text(337.5, 114, "34", 10, Font::Courier);
             b.text(323, 128, "56", 10, Font::Courier).text(338.5, 128, "78", 10, Font::Courier);
             t(b, 323, 154, "x");
         },
         R"([[["1234\n56 78"],["x"]]])"},
        {"E10_centre_on_a_rule",
         [](PdfBuilder& b) {
             b.grid({320, 400, 480}, {100, 120, 140});
             // The character is 6 pt wide, from 397 to 403, so its centre falls exactly on the
             // rule at 400. It belongs to the cell on the right: a cell includes its left edge and
             // excludes its right one.
             b.text(397, 114, "0", 10, Font::Courier);
             t(b, 323, 134, "c");
         },
         R"([[["","0"],["c",""]]])"},
        {"E11_single_cell",
         [](PdfBuilder& b) {
             // One closed cell with text is not enough to make a table, so the result is empty.
             b.grid({320, 480}, {100, 120});
             t(b, 323, 114, "alone");
         },
         "[]"},
        {"E12_rules_stopping_short",
         [](PdfBuilder& b) {
             h_rules(b, {100, 120, 140}, 320, 480);
             // The left rule starts 2.9 pt below the top rule and the right one ends 2.9 pt above
             // the bottom rule. Both ends are near enough to count as meeting, so all four cells
             // close.
             b.line(320, 102.9, 320, 140).line(400, 100, 400, 140).line(480, 100, 480, 137.1);
             t(b, 323, 114, "a"), t(b, 403, 114, "b");
         },
         R"([[["a","b"],["",""]]])"},
        {"E13_filled_rectangle_rules",
         [](PdfBuilder& b) {
             // Each rule is a filled rectangle 0.5 pt thick, with edges at 99.75 and 100.25 for
             // the first. The two edges must merge into one, or thin extra rows and columns would
             // appear.
             for (double top : {100, 120, 140}) b.rect(320, top - 0.25, 480, top + 0.25, true);
             for (double x : {320, 400, 480}) b.rect(x - 0.25, 100, x + 0.25, 140, true);
             t(b, 323, 114, "a"), t(b, 403, 114, "b"), t(b, 323, 134, "c");
         },
         R"([[["a","b"],["c",""]]])"},
        {"E14_tables_ordered_by_top",
         [](PdfBuilder& b) {
             // This table starts at 300 and the next at 310, further to the left. The higher one
             // comes first: the top decides before the horizontal position.
             b.grid({450, 500, 550}, {300, 320, 340});
             t(b, 453, 314, "R");
             b.grid({320, 360, 400}, {310, 330, 350});
             t(b, 323, 324, "L");
         },
         R"([[["R",""],["",""]],[["L",""],["",""]]])"},
        {"E15_space_only_cell",
         [](PdfBuilder& b) {
             b.grid({320, 400, 480}, {100, 120, 140});
             // A cell whose text is a single space gives "", the same as a cell with no text.
             t(b, 323, 114, " "), t(b, 403, 114, "v"), t(b, 403, 134, "w");
         },
         R"([[["","v"],["","w"]]])"},
        {"E16_text_close_to_a_rule",
         [](PdfBuilder& b) {
             b.grid({320, 480}, {100, 120, 140});
             // With a box of 8 pt whose bottom is 0.207 em below the baseline, "mid" spans 116.256
             // to 124.256. It overlaps the rule at 120, but its centre at 120.256 puts it in the
             // lower row.
             t(b, 323, 112, "up"), t(b, 323, 122.6, "mid");
         },
         R"([[["up"],["mid"]]])"},
        {"E17_text_across_the_middle",
         [](PdfBuilder& b) {
             b.grid({306, 400}, {100, 120, 140});
             // "A" ends at 305.336 and "B" runs from there to 310.672, across the middle at 306. A
             // character must lie wholly inside the area, so "B" is dropped along with "A" and the
             // cell reads "CD".
             t(b, 300, 114, "ABCD"), t(b, 310, 134, "x");
         },
         R"([[["CD"],["x"]]])"},
        {"E18_slanted_line",
         [](PdfBuilder& b) {
             b.grid({320, 400, 480}, {100, 120, 140});
             // The slanted line counts as a vertical rule at its left end, x 330. It therefore
             // adds a column from 320 to 330, and "a" and "c", which start at 336, fall into the
             // second one.
             b.line(330, 100, 350, 140);
             t(b, 336, 114, "a"), t(b, 403, 114, "b"), t(b, 336, 134, "c");
         },
         R"([[["","a","b"],["","c",""]]])"},
        {"E19_closed_path_frame",
         [](PdfBuilder& b) {
             // The h operator closes the path, which supplies the left side at x 320. E20 draws
             // the same points without it.
             b.raw("320 " + y(100) + " m 480 " + y(100) + " l 480 " + y(140) + " l 320 " + y(140) + " l h S\n");
             b.line(320, 120, 480, 120).line(400, 100, 400, 140);
             t(b, 323, 114, "a"), t(b, 403, 114, "b"), t(b, 323, 134, "c"), t(b, 403, 134, "d");
         },
         R"([[["a","b"],["c","d"]]])"},
        {"E20_open_path_frame",
         [](PdfBuilder& b) {
             // Without h the path has a top, a right side and a bottom but no left side. The
             // column left of 400 cannot close, so "a" and "c" belong to no table.
             b.raw("320 " + y(100) + " m 480 " + y(100) + " l 480 " + y(140) + " l 320 " + y(140) + " l S\n");
             b.line(320, 120, 480, 120).line(400, 100, 400, 140);
             t(b, 323, 114, "a"), t(b, 403, 114, "b"), t(b, 323, 134, "c"), t(b, 403, 134, "d");
         },
         R"([[["b"],["d"]]])"},
    };
    return all;
}

// Draws each example on a fresh page and searches both halves of it.
TEST_F(PageTables, WorkedExamples) {
    for (const Example& ex : examples()) {
        SCOPED_TRACE(ex.name);
        PdfBuilder pdf;
        pdf.page();
        ex.draw(pdf);
        const auto pages = read(pdf);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].width, 612);
        ASSERT_EQ(pages[0].height, 792);
        EXPECT_EQ(to_json(find_tables(pages[0].objects, {306, 0, 612, 792})), json::parse(ex.right_half));
        // The left half must stay empty for every example, including those that touch or cross the
        // middle (E3, E4, E17).
        EXPECT_EQ(to_json(find_tables(pages[0].objects, {0, 0, 306, 792})), json::array());
    }
}

// The character box spans the advance by one font size from the standard
// descent (-0.207 em for Helvetica, -0.194 for Courier).
TEST_F(PageTables, CharacterBoxesUseTheStandardDescent) {
    PdfBuilder pdf;
    pdf.page().text(100, 200, "Ab", 10, Font::Helvetica).text(100, 300, "x", 10, Font::Courier);
    const auto pages = read(pdf);
    const auto& chars = pages.at(0).objects.chars;
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].text, "A");
    EXPECT_NEAR(chars[0].box.x0, 100, 1e-4);
    EXPECT_NEAR(chars[0].box.x1, 106.67, 1e-4);  // Helvetica "A" is 667/1000 em wide
    // The bottom is the baseline plus the descent, 200 + 0.207 x 10, and the top is one font size
    // above it. For the Courier "x" below, the same sum is 300 + 0.194 x 10.
    EXPECT_NEAR(chars[0].box.bottom, 202.07, 1e-4);
    EXPECT_NEAR(chars[0].box.top, 192.07, 1e-4);
    EXPECT_TRUE(chars[0].upright);
    EXPECT_NEAR(chars[1].box.x0, 106.67, 1e-4);
    EXPECT_NEAR(chars[2].box.bottom, 301.94, 1e-4);
    EXPECT_NEAR(chars[2].box.x1, 106, 1e-4);
}

// Copies a PDF, giving its first page a CropBox (MuPDF calls, C style).
std::string add_crop_box(const std::string& in, const std::string& out, fz_rect crop) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_document* doc = nullptr;
    std::string error;
    // doc is assigned inside fz_try, which is built on setjmp. Without this mark its value could
    // be lost when an error jumps out, and the cleanup would drop the wrong pointer.
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, in.c_str());
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
        pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), crop);
        pdf_save_document(ctx, doc, out.c_str(), nullptr);
    }
    // Runs after success and after an error alike. If opening failed, doc is still null, which
    // MuPDF's drop functions accept.
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    // The message belongs to the context, so it is copied into the string before the context is
    // dropped. An empty result means success.
    fz_catch(ctx) { error = fz_caught_message(ctx); }
    fz_drop_context(ctx);
    return error;
}

// A CropBox moves MuPDF's origin; the collected objects stay measured from
// the MediaBox, and the page size is the MediaBox's.
TEST_F(PageTables, CropBoxKeepsMediaBoxCoordinates) {
    const auto plain_path = dir_ / "plain.pdf";
    const auto cropped_path = dir_ / "cropped.pdf";
    PdfBuilder pdf;
    pdf.page().line(320, 100, 480, 100).rect(330, 200, 400, 250).text(340, 150, "z", 10);
    pdf.save(plain_path);
    // The rectangle is in PDF coordinates, so its upper edge at 700 is 92 pt below the top of the
    // page. Measured from the crop's corner, the rule at (320, 100) would be read at (270, 8),
    // which the checks below would catch.
    ASSERT_EQ(add_crop_box(plain_path.string(), cropped_path.string(), fz_make_rect(50, 60, 500, 700)), "");

    const auto plain = read_page_objects(plain_path.string());
    const auto cropped = read_page_objects(cropped_path.string());
    ASSERT_EQ(cropped.size(), 1u);
    EXPECT_EQ(cropped[0].width, 612);
    EXPECT_EQ(cropped[0].height, 792);
    EXPECT_EQ(cropped[0].objects.lines, (std::vector<Box>{{320, 100, 480, 100}}));
    EXPECT_EQ(cropped[0].objects.rects, plain[0].objects.rects);
    ASSERT_EQ(cropped[0].objects.chars.size(), 1u);
    EXPECT_EQ(cropped[0].objects.chars[0].box, plain[0].objects.chars[0].box);
}

// Text counts in every render mode (invisible included, fill-and-stroke
// once); a path filled and stroked counts once; clipping paths are not drawn.
TEST_F(PageTables, WhatCountsAsPageContent) {
    PdfBuilder pdf;
    pdf.page();
    // Render mode 3 is invisible text and mode 2 is fill and stroke, so "i" and "s" must give one
    // character each.
    pdf.raw("BT /F1 10 Tf 3 Tr 1 0 0 1 100 700 Tm (i) Tj 2 Tr 1 0 0 1 120 700 Tm (s) Tj ET\n");
    pdf.raw("100 600 50 20 re B\n");
    // W n sets the clip without painting, so this rectangle must not show up beside the one above.
    pdf.raw("q 100 500 50 20 re W n Q\n");
    pdf.raw("200 500 m 300 500 l S\n");
    const auto pages = read(pdf);
    const auto& o = pages.at(0).objects;
    ASSERT_EQ(o.chars.size(), 2u);
    EXPECT_EQ(o.chars[0].text + o.chars[1].text, "is");
    // PDF's y runs upward: the rectangle from 600 to 620 becomes 792 - 620 = 172 at the top and
    // 792 - 600 = 192 at the bottom.
    EXPECT_EQ(o.rects, (std::vector<Box>{{100, 172, 150, 192}}));
    EXPECT_EQ(o.lines, (std::vector<Box>{{200, 292, 300, 292}}));
    EXPECT_TRUE(o.curves.empty());
}

// A path painted with a pattern or a shading counts like any painted path
// (MuPDF sends it as a clip to its shape followed by the paint), once, with
// its ordinary classification. Clipping paths, a shading painted into a clip
// with `sh` and the drawing inside a pattern's cell are not page content.
TEST_F(PageTables, PatternAndShadingPaintsCountAsPaths) {
    struct Case {
        const char* name;
        const char* operators;
        std::vector<Box> rects, lines;
        std::size_t chars = 0;
    };
    const Box thin_rule{100, 291.28, 300, 292};  // 100 500 200 0.72 re
    const Box frame{100, 172, 150, 192};  // 100 600 50 20 re
    const Box rule{100, 392, 300, 392};  // 100 400 m 300 400 l
    const std::vector<Case> cases = {
        {"tiling pattern fill", "/Pattern cs /P1 scn 100 500 200 0.72 re f", {thin_rule}, {}},
        {"shading pattern fill", "/Pattern cs /Sh1 scn 100 500 200 0.72 re f", {thin_rule}, {}},
        {"tiling pattern stroke", "/Pattern CS /P1 SCN 100 400 m 300 400 l S", {}, {rule}},
        {"shading pattern stroke", "/Pattern CS /Sh1 SCN 100 400 m 300 400 l S", {}, {rule}},
        {"pattern fill, plain stroke", "/Pattern cs /P1 scn 100 600 50 20 re B", {frame}, {}},
        {"pattern fill and stroke", "/Pattern cs /P1 scn /Pattern CS /Sh1 SCN 100 600 50 20 re B", {frame}, {}},
        {"plain fill, pattern stroke", "/Pattern CS /P1 SCN 100 600 50 20 re B", {frame}, {}},
        {"pattern fill inside a clip",
         "q 0 0 612 792 re W n /Pattern cs /P1 scn 100 500 200 0.72 re f Q",
         {thin_rule},
         {}},
        {"shading painted into a clip", "q 100 500 200 0.72 re W n /Sh2 sh Q", {}, {}},
        {"pattern-filled text inside a clip",
         "q 100 500 200 0.72 re W n BT /F1 10 Tf /Pattern cs /P1 scn 1 0 0 1 100 700 Tm (x) Tj ET Q",
         {},
         {},
         1},
    };
    PdfBuilder pdf;
    for (const Case& c : cases) {
        // The pattern's cell is a small filled square: never page content.
        pdf.page().tiling_pattern("P1", 4, "0 0 2 2 re f");
        // Sh1 is selected as a colour through scn, while Sh2 is painted directly by the sh
        // operator. The resources are declared again after each page() so that every case finds
        // them on its own page.
        pdf.shading("Sh1").shading("Sh2", PdfBuilder::ShadingUse::sh_operator);
        pdf.raw(c.operators);
    }
    const auto pages = read(pdf);
    // Each case has its own page, so pages[i] belongs to cases[i]. The size is asserted first
    // because the loop indexes both.
    ASSERT_EQ(pages.size(), cases.size());
    const PdfDocument doc(thread_context(), (dir_ / "t.pdf").string());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const PageObjects& o = pages[i].objects;
        EXPECT_EQ(o.rects, cases[i].rects);
        EXPECT_EQ(o.lines, cases[i].lines);
        EXPECT_TRUE(o.curves.empty());
        EXPECT_EQ(o.chars.size(), cases[i].chars);
        // The same when the interpretation also feeds the text reader, as on a
        // declaration's first page (the pattern's cell then runs).
        const PdfPage page(doc, static_cast<int>(i));
        // The capture owns the device that receives the page during the shared reading, so it has
        // to be alive while read_page_objects runs.
        PageTextCapture text(page, page.bounds());
        const PageObjects shared = read_page_objects(page, text.device()).objects;
        EXPECT_EQ(shared.rects, o.rects);
        EXPECT_EQ(shared.lines, o.lines);
        EXPECT_EQ(shared.chars.size(), o.chars.size());
    }
}

// The horizontal rules of a table drawn as thin rectangles filled with a
// pattern or a shading: the table is found as with plain rules.
TEST_F(PageTables, RulesPaintedWithAPatternMakeTheirTable) {
    for (const char* paint : {"/Pattern cs /P1 scn", "/Pattern cs /Sh1 scn"}) {
        SCOPED_TRACE(paint);
        PdfBuilder pdf;
        pdf.page().tiling_pattern("P1", 4, "0 0 2 2 re f").shading("Sh1");
        std::string rules = std::string(paint);
        // Each rectangle is 0.72 pt high and starts 0.36 below its rule, so the first covers 99.64
        // to 100.36, centred on 100. The paint set once at the start of the string holds for all
        // three fills.
        for (double top : {100, 120, 140}) rules += " 320 " + y(top + 0.36) + " 160 0.72 re f";
        pdf.raw(rules);
        v_rules(pdf, {320, 400, 480}, 100, 140);
        t(pdf, 323, 114, "a"), t(pdf, 403, 114, "b"), t(pdf, 323, 134, "c"), t(pdf, 403, 134, "d");
        const auto pages = read(pdf);
        EXPECT_EQ(to_json(find_tables(pages.at(0).objects, {306, 0, 612, 792})),
                  json::parse(R"([[["a","b"],["c","d"]]])"));
    }
}

// MuPDF computes in float: a box drawn from x = 387.96 with width 9.24 ends at
// 397.19998, and one drawn at 400.2 starts at 400.20001, 3.00003 apart. The
// collected coordinates are the file's (to 1/1000 pt), so a gap of exactly
// 3 pt snaps and joins as the tolerance says: the two boxes make one table.
TEST_F(PageTables, CoordinatesAreJudgedAsWritten) {
    struct Case {
        double second_x;
        const char* right_half;
    };
    // The first box ends at 387.96 + 9.24 = 397.2. From there to 400.2 is exactly 3 pt, which
    // joins the boxes. To 400.21 it is 3.01, which leaves two lone cells, and a lone cell is no
    // table (see E11).
    for (const Case& c : {Case{400.2, R"([[["a","b"]]])"}, Case{400.21, "[]"}}) {
        SCOPED_TRACE(c.second_x);
        PdfBuilder pdf;
        // re takes the lower left corner and extends upward, so y is taken from the bottom edge,
        // 109.24, and the top lands on 100.
        pdf.page().raw("387.96 " + y(109.24) + " 9.24 9.24 re S");
        pdf.raw(testing::pdf_number(c.second_x) + " " + y(109.24) + " 9.24 9.24 re S");
        t(pdf, 389, 107, "a"), t(pdf, c.second_x + 1.5, 107, "b");
        const auto pages = read(pdf);
        const auto& rects = pages.at(0).objects.rects;
        ASSERT_EQ(rects.size(), 2u);
        // These comparisons are exact on purpose: a tolerance would hide the float remainder that
        // decides between joined and separate.
        EXPECT_EQ(rects[0], (Box{387.96, 100, 397.2, 109.24}));
        EXPECT_EQ(rects[1].x0, c.second_x);
        EXPECT_EQ(to_json(find_tables(pages[0].objects, {306, 0, 612, 792})), json::parse(c.right_half));
    }
}

// The page size is taken as written too: on an A4 page (595.276 pt wide) a
// vertical rule drawn on the middle stays in both halves.
TEST_F(PageTables, RuleOnTheMiddleOfTheMediaBoxStaysInBothHalves) {
    PdfBuilder pdf;
    pdf.page(595.276, 841.89).line(297.638, 100, 297.638, 200);
    const auto pages = read(pdf);
    const PageContent& page = pages.at(0);
    EXPECT_EQ(page.width, 595.276);
    EXPECT_EQ(page.height, 841.89);
    // 595.276 / 2 is 297.638, the x of the rule. A width with a float remainder would move the
    // middle off the rule and one of the halves would lose it.
    const double middle = page.width / 2;
    EXPECT_EQ(within_bbox(page.objects, {0, 0, middle, page.height}).lines.size(), 1u);
    EXPECT_EQ(within_bbox(page.objects, {middle, 0, page.width, page.height}).lines.size(), 1u);
}

// Failures are thrown as PdfError. The first two are caught by hand to look at the kind and
// message they carry, and FAIL() ends the test if the reading succeeds.
TEST_F(PageTables, FailuresSayWhyTheFileCannotBeRead) {
    const auto missing = dir_ / "missing.pdf";
    try {
        read_page_objects(missing.string());
        FAIL() << "no error";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.failure.kind, ReadFailureKind::missing);
    }
    testing::write_file(dir_ / "junk.pdf", "not a pdf at all");
    try {
        read_page_objects((dir_ / "junk.pdf").string());
        FAIL() << "no error";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.failure.kind, ReadFailureKind::not_pdf);
        EXPECT_EQ(e.failure.mupdf_message, "no objects found");  // MuPDF's own words
    }

    PdfBuilder locked;
    locked.page().grid({320, 480}, {100, 120, 140});
    locked.save(dir_ / "locked.pdf", PdfBuilder::Protection::user_password);
    EXPECT_THROW(read_page_objects((dir_ / "locked.pdf").string()), PdfError);
    locked.save(dir_ / "owner.pdf", PdfBuilder::Protection::owner_password_only);
    // The owner password alone does not stop the reading. The five lines are the grid's two
    // vertical and three horizontal rules, each drawn in one piece.
    EXPECT_EQ(read_page_objects((dir_ / "owner.pdf").string()).at(0).objects.lines.size(), 5u);

    // A document without pages is no error at this level: the result is an empty list.
    // read_declaration, by contrast, reports such a file as unreadable.
    PdfBuilder empty;
    empty.save(dir_ / "empty.pdf");
    EXPECT_TRUE(read_page_objects((dir_ / "empty.pdf").string()).empty());
}

}  // namespace
}  // namespace dalmiro::f29
