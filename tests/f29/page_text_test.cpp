// Plain text of a page, whole or clipped, checked against worked examples.
#include "mupdf_support.hpp"
#include "page_text.hpp"
#include "support/pdf_builder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using dalmiro::testing::Font;
using dalmiro::testing::PdfBuilder;

// Each test draws lines into a PdfBuilder and passes it to read, which saves it, opens it with
// MuPDF and returns the text of page 1, compared with a literal string. The raw lines give
// baselines up from the page's bottom, while clips count down from its top: on a page 792 high,
// baseline 750 is y 42 in a clip.
class PageTextTest : public ::testing::Test {
protected:
    // Text of page 1 of the built document, clipped or whole.
    std::string read(const PdfBuilder& b, std::optional<fz_rect> clip) {
        const auto path = dir_ / "p.pdf";
        b.save(path);
        // The order matters: the document is built on the context and the page on the document,
        // and C++ destroys them in reverse.
        dalmiro::f29::MupdfContext ctx;
        dalmiro::f29::PdfDocument doc(ctx, path.string());
        dalmiro::f29::PdfPage page(doc, 0);
        return dalmiro::f29::page_text(page, clip ? &*clip : nullptr);
    }
    dalmiro::testing::TempDir temp_{"page-text"};
    // Must stay below temp_: members are initialised in declaration order, and this one calls
    // temp_.path().
    std::filesystem::path dir_ = temp_.path();
};

// Helvetica 10 pt lines at PDF-space baselines 750, 730, 710, 640, 630.
PdfBuilder fixture_a(int rotate) {
    PdfBuilder b;
    b.page(612, 792, rotate)
        .raw("BT /F1 10 Tf 1 0 0 1 390 750 Tm (07] 123456789 RUT) Tj ET")
        .raw("BT /F1 10 Tf 1 0 0 1 397 730 Tm (ABCDEF) Tj ET")
        .raw("BT /F1 10 Tf 1 0 0 1 420 710 Tm (Hello) Tj 30 0 Td (World) Tj ET")
        .raw("BT /F1 10 Tf 1 0 0 1 420 640 Tm (bottom) Tj ET")
        .raw("BT /F1 10 Tf 1 0 0 1 420 630 Tm (below) Tj ET");
    return b;
}

TEST_F(PageTextTest, ClipKeepsOnlyCharactersWhoseWholeBoxIsInside) {
    // World starts 30 points after Hello in the same text object, which gives a space, not a new
    // line.
    const std::string whole = "07] 123456789 RUT\nABCDEF\nHello World\nbottom\nbelow\n";
    struct Case {
        int rotate;
        std::optional<fz_rect> clip;
        std::string expected;
    };
    // In the first case the left edge 397.8 cuts the 7 (about 395.6 to 401.1) and the A starting
    // at 397, so both go, while the bottom edge 158.4 keeps the baseline at 152 and drops the one
    // at 162.
    const Case cases[] = {
        {0, fz_make_rect(397.8f, 0, 612, 158.4f), "] 123456789 RUT\nBCDEF\nHello World\nbottom\n"},
        {0, std::nullopt, whole},
        // A rotated page is read unrotated while the clip keeps its coordinates.
        {90, fz_make_rect(514.8f, 0, 792, 122.4f), ""},
        {90, fz_make_rect(100, 0, 500, 100), "07] 123456789 RUT\nABCDEF\nHello World\n"},
        {90, std::nullopt, whole},
    };
    for (const Case& c : cases) EXPECT_EQ(read(fixture_a(c.rotate), c.clip), c.expected) << "rotate " << c.rotate;
}

TEST_F(PageTextTest, TextStickingOutOfThePageIsMissing) {
    PdfBuilder b;
    // One point decides at each edge: baselines 782 and 2 are missing, 781 and 3 are read.
    b.page()
        .raw("BT /F1 10 Tf 1 0 0 1 20 782 Tm (top10) Tj ET")
        .raw("BT /F1 10 Tf 1 0 0 1 100 781 Tm (top11) Tj ET")
        .raw("BT /F1 10 Tf 1 0 0 1 20 2 Tm (bot) Tj ET")
        .raw("BT /F1 10 Tf 1 0 0 1 100 3 Tm (bot3) Tj ET");
    EXPECT_EQ(read(b, std::nullopt), "top11\nbot3\n");
}

TEST_F(PageTextTest, ShortFontBoxIsCorrectedToTheFontSize) {
    PdfBuilder b;
    b.page().text(400, 100, "abc", 10, Font::ZapfDingbats);
    // The two clips differ by 0.05 points, so they pin the bottom of the corrected box between
    // 101.47 and 101.52.
    EXPECT_EQ(read(b, fz_make_rect(300, 0, 612, 101.47f)), "");
    EXPECT_EQ(read(b, fz_make_rect(300, 0, 612, 101.52f)), "abc\n");
}

TEST_F(PageTextTest, GapsBecomeSpacesOrLines) {
    PdfBuilder b;
    // A ends near 426.7, so B at 427.5 joins it, while C at 437.5 is over 3 points past B and gets
    // a space.
    b.page()
        .text(420, 100, "Hello")
        .text(460, 100, "World")
        .raw(
            "BT /F1 10 Tf 1 0 0 1 420 600 Tm (A) Tj ET BT /F1 10 Tf 1 0 0 1 427.5 600 Tm (B) Tj ET"
            " BT /F1 10 Tf 1 0 0 1 437.5 600 Tm (C) Tj ET")
        .text(420, 300, "15]")
        .text(450, 295, "202305")
        .raw("BT /F1 10 Tf 1 0 0 1 100 400 Tm (a\\011b) Tj ET");
    // The octal escape 011 is a tab, read as U+FFFD (EF BF BD). The literal is split because the b
    // after it would otherwise count as another hex digit of the escape.
    EXPECT_EQ(read(b, std::nullopt),
              "Hello\nWorld\nAB C\n15]\n202305\na\xEF\xBF\xBD"
              "b\n");
}

TEST_F(PageTextTest, ImagePageHasNoText) {
    PdfBuilder b;
    b.image_page();
    EXPECT_EQ(read(b, std::nullopt), "");
}

}  // namespace
