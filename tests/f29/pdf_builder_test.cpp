// The fixture builder writes PDFs that MuPDF reads back as intended.
#include "support/pdf_builder.hpp"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using dalmiro::testing::Font;
using dalmiro::testing::PdfBuilder;

// Carries what read_back learns about a saved PDF, so the tests can check the builder's output
// through an independent reader. For a locked file pages stays 0 and the text stays empty, because
// the reading stops after the password check.
struct Reading {
    bool needs_password = false;
    int pages = 0;
    std::string first_page_text;
};

// Whole-page text of page 1 with MuPDF's plain-text output.
Reading read_back(const std::filesystem::path& path) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) throw std::runtime_error("no MuPDF context");
    fz_document* doc = nullptr;
    fz_stext_page* text = nullptr;
    fz_buffer* buf = nullptr;
    Reading r;
    std::string error;
    int failed = 0;
    // MuPDF reports errors by a long jump. Without fz_var, locals changed inside fz_try could hold
    // stale values in the cleanup below.
    fz_var(doc);
    fz_var(text);
    fz_var(buf);
    fz_var(failed);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, path.string().c_str());
        // Asked before the page count, since the pages of a locked document can't be read yet.
        r.needs_password = fz_needs_password(ctx, doc) != 0;
        if (!r.needs_password) {
            r.pages = fz_count_pages(ctx, doc);
            if (r.pages > 0) {
                // No extraction flags, at scale 1.
                fz_stext_options opts = {0, 1};
                text = fz_new_stext_page_from_page_number(ctx, doc, 0, &opts);
                buf = fz_new_buffer_from_stext_page(ctx, text);
                // The returned pointer belongs to the buffer, so the text is copied into the
                // string before the buffer is dropped.
                r.first_page_text = fz_string_from_buffer(ctx, buf);
            }
        }
    }
    // Runs on success and on failure. Pointers that were never set are still null, which the drop
    // functions accept.
    fz_always(ctx) {
        fz_drop_buffer(ctx, buf);
        fz_drop_stext_page(ctx, text);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        // The message belongs to the context, so it is copied here, and the C++ exception waits
        // until the context has been dropped.
        failed = 1;
        error = fz_caught_message(ctx);
    }
    fz_drop_context(ctx);
    if (failed) throw std::runtime_error(error);
    return r;
}

class PdfBuilderTest : public ::testing::Test {
protected:
    dalmiro::testing::TempDir temp_{"pdf-builder"};
    std::filesystem::path dir_ = temp_.path();
};

// Mixes what the writer has to encode: accents, parentheses, a backslash, the euro sign, rules and
// right-aligned text. In the last line, -500 thousandths at 10 pt moves "34" right by 5 pt, which
// reads back as a space.
PdfBuilder sample_page() {
    PdfBuilder b;
    b.page()
        .text(400, 50, "FOLIO [07] 9123456701")
        .text(40, 100, "Razón social: Año (ñandú) \\ €", 9, Font::HelveticaBold)
        .grid({30, 80, 296}, {200, 215, 230})
        .text(33, 210, "Código", 8)
        .text_right(293, 225, "1.234.567", 8)
        .raw("BT /F1 10 Tf 1 0 0 1 400 500 Tm [(12) -500 (34)] TJ ET");
    return b;
}

TEST_F(PdfBuilderTest, TextReadsBackWithAccentsEscapesAndGaps) {
    const auto path = dir_ / "page.pdf";
    // The second page shows that the page count grows while the reading still takes its text from
    // the first page.
    sample_page().page().text(50, 50, "second page").save(path);
    const Reading r = read_back(path);
    EXPECT_FALSE(r.needs_password);
    EXPECT_EQ(r.pages, 2);
    // The newline in the searched text requires the string to end its line, so trailing stray
    // characters would fail the test.
    EXPECT_NE(r.first_page_text.find("FOLIO [07] 9123456701\n"), std::string::npos) << r.first_page_text;
    EXPECT_NE(r.first_page_text.find("Razón social: Año (ñandú) \\ €\n"), std::string::npos) << r.first_page_text;
    EXPECT_NE(r.first_page_text.find("Código\n"), std::string::npos);
    EXPECT_NE(r.first_page_text.find("1.234.567\n"), std::string::npos);
    EXPECT_NE(r.first_page_text.find("12 34\n"), std::string::npos) << r.first_page_text;
}

// Seven digits and two dots make 4.448 em, or about 35.58 pt at size 8, so text ending at x 293
// has to start near 257.42.
TEST_F(PdfBuilderTest, RightAlignedTextEndsAtTheGivenX) {
    const double w = dalmiro::testing::text_width("1.234.567", 8);
    EXPECT_NEAR(w, 8 * (7 * 0.556 + 2 * 0.278), 0.01);  // Helvetica digits and dots
    // Parentheses and backslashes get a backslash, and ó becomes its single-byte code in octal,
    // 363.
    EXPECT_EQ(dalmiro::testing::pdf_literal("a(b)\\ó"), "(a\\(b\\)\\\\\\363)");
    EXPECT_EQ(dalmiro::testing::pdf_number(12.5), "12.5");
    EXPECT_EQ(dalmiro::testing::pdf_number(792 - 10.0), "782");
}

// A user password blocks reading, whereas an owner password alone leaves the text readable without
// one.
TEST_F(PdfBuilderTest, ProtectionModes) {
    const auto user = dir_ / "user.pdf";
    const auto owner = dir_ / "owner.pdf";
    sample_page().save(user, PdfBuilder::Protection::user_password);
    sample_page().save(owner, PdfBuilder::Protection::owner_password_only);
    EXPECT_TRUE(read_back(user).needs_password);
    const Reading r = read_back(owner);
    EXPECT_FALSE(r.needs_password);
    EXPECT_NE(r.first_page_text.find("FOLIO [07] 9123456701"), std::string::npos);
}

TEST_F(PdfBuilderTest, SpecialDocuments) {
    const auto empty = dir_ / "empty.pdf";
    const auto image = dir_ / "image.pdf";
    // A builder with no page added still has to save a file that opens, with a page count of 0.
    PdfBuilder().save(empty);
    PdfBuilder().image_page().save(image);
    EXPECT_EQ(read_back(empty).pages, 0);
    const Reading r = read_back(image);
    EXPECT_EQ(r.pages, 1);
    EXPECT_EQ(r.first_page_text, "");
}

}  // namespace
