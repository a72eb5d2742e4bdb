// F29 pages laid out as the SII prints them: both code lists read wherever
// they stand, the payment block, the type line, and the guard that names the
// code lines the tables lost.

#include "f29/declaration.hpp"
#include "support/files.hpp"
#include "support/sii_documents.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dalmiro::f29 {
namespace {

namespace fs = std::filesystem;
using testing::CodeLine;
using testing::SiiForm;

// The expectation comes from the form that was drawn, so a change in the sample data needs no
// change in the tests.
RowList rows_of(const std::vector<CodeLine>& lines) {
    RowList rows;
    for (const CodeLine& l : lines) rows.push_back(CodeRow::table(l.codigo, l.glosa, l.valor));
    return rows;
}

// Flat "code=value" text, used in failure messages to show what was read.
std::string codes(const RowList& rows) {
    std::string out;
    for (const CodeRow& r : rows) out += r.codigo + "=" + r.valor + " ";
    return out;
}

// Gives an empty list both when the tables had no failure and when they failed for another reason.
// A test that expects no lost line must therefore check failure() as well.
std::vector<LostLine> lost_of(const Declaration& d) {
    if (!d.tables_failure || d.tables_failure->kind != ReadFailureKind::lost_lines) return {};
    return d.tables_failure->lost_lines;
}

class SiiLayout : public ::testing::Test {
protected:
    // Saves the form and reads it back through the file. With the default name each call
    // overwrites the previous PDF, and f29.pdf in dir_ is then the form drawn last, which some
    // tests open again with read_declaration.
    Document read(const SiiForm& form, const std::string& name = "f29.pdf") {
        const fs::path path = dir_ / name;
        testing::sii_form_pdf(form).save(path);
        return read_document(path.string());
    }
    testing::TempDir temp_{"sii_layout"};
    // Initialised from temp_, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    fs::path dir_ = temp_.path();
};

// The boundary between the lists lies near the page's middle, not on it: the
// form moved a few points either way, its lists drawn as two tables a gap
// apart, as two tables sharing their border, or as one grid of six columns.
TEST_F(SiiLayout, BothListsReadWhereverTheyStand) {
    struct Layout {
        const char* name;
        SiiForm::Lists lists;
        double gap;
    };
    // The gap is the space between the two tables in points; 0 makes them share a border. Each
    // layout is tried at every offset below.
    const Layout layouts[] = {
        {"two_tables_3pt_apart", SiiForm::Lists::two_tables, 3},
        {"two_tables_sharing_a_border", SiiForm::Lists::two_tables, 0},
        {"two_tables_8pt_apart", SiiForm::Lists::two_tables, 8},
        {"one_grid", SiiForm::Lists::one_grid, 0},
    };
    const SiiForm base = testing::sample_form("202509", "8301234566", 4);
    for (const Layout& layout : layouts) {
        // Nine positions from -6 to 6, which makes 36 forms over the four layouts. The step of 1.5
        // is exact in binary, so the sum reaches 6 without rounding and the last position is not
        // missed.
        for (double offset = -6; offset <= 6; offset += 1.5) {
            SCOPED_TRACE(std::string(layout.name) + " moved " + std::to_string(offset));
            SiiForm form = base;
            form.lists = layout.lists;
            form.gap = layout.gap;
            form.x_offset = offset;
            const Document doc = read(form);
            ASSERT_EQ(doc.declarations.size(), 1u);
            const Declaration& d = doc.declarations[0];
            EXPECT_FALSE(d.failure()) << read_failure_code(d.failure()->kind);
            ASSERT_TRUE(d.sections);
            EXPECT_EQ(d.sections->right, rows_of(form.right)) << codes(d.sections->right);
            // Left and right are compared apart, so a row assigned to the wrong side of the middle
            // fails both comparisons.
            EXPECT_EQ(d.sections->left, rows_of(form.left)) << codes(d.sections->left);
        }
    }
}

TEST_F(SiiLayout, PaymentBlockGivesTheLinesThatHoldAValue) {
    struct Case {
        const char* name;
        // The amounts go by position, one for each of the five payment codes, and an empty string
        // draws the line without an amount.
        std::vector<std::string> values;  // 91, 92, 93, 795, 94
        RowList expected;
    };
    const Case cases[] = {
        {"on_time",
         {"258.510", "", "", "", ""},
         {CodeRow::table("91", "TOTAL A PAGAR DENTRO DEL PLAZO LEGAL", "258.510")}},
        {"late",
         {"398.576", "0", "14.350", "10.045", "402.881"},
         {CodeRow::table("91", "TOTAL A PAGAR DENTRO DEL PLAZO LEGAL", "398.576"), CodeRow::table("92", "Más IPC", "0"),
          CodeRow::table("93", "Más Interes y Multas", "14.350"), CodeRow::table("795", "CONDONACIÓN", "10.045"),
          CodeRow::table("94", "TOTAL A PAGAR CON RECARGO", "402.881")}},
        {"nothing_to_pay", {"", "", "", "", ""}, {}},
        {"only_a_surcharge", {"", "", "1.200", "", ""}, {CodeRow::table("93", "Más Interes y Multas", "1.200")}},
    };
    // In the late case all five lines come back, the "0" of code 92 included. In only_a_surcharge
    // just the third amount is set, so the result is the single row of code 93, although the lines
    // before it are empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiiForm form = testing::sample_form("202307", "7924756846");
        form.payment = c.values;
        const Document doc = read(form);
        ASSERT_EQ(doc.declarations.size(), 1u);
        const Declaration& d = doc.declarations[0];
        EXPECT_FALSE(d.failure());
        ASSERT_TRUE(d.sections);
        EXPECT_EQ(d.sections->payment, c.expected) << codes(d.sections->payment);
    }
}

TEST_F(SiiLayout, TypeAndCorrectedFolios) {
    struct Case {
        const char* name;
        // When false the line is not drawn at all, and the expected filing is the empty one even
        // though tipo still says "Primitiva": the reader must not assume a type that the page does
        // not show.
        bool type_line;
        // Two folios are drawn as one text with a space between them and must come back as two
        // entries, in the same order.
        std::string tipo, corrige;
        Filing expected;
    };
    const Case cases[] = {
        {"primitiva", true, "Primitiva", "", {"Primitiva", {}}},
        {"rectificatoria", true, "Rectificatoria", "7993448946", {"Rectificatoria", {"7993448946"}}},
        {"two_folios_corrected",
         true,
         "Rectificatoria",
         "7993448946 8012345676",
         {"Rectificatoria", {"7993448946", "8012345676"}}},
        {"not_printed", false, "Primitiva", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiiForm form = testing::sample_form("202309", "8037589796");
        form.type_line = c.type_line;
        form.tipo = c.tipo;
        form.corrige = c.corrige;
        const Document doc = read(form);
        ASSERT_EQ(doc.declarations.size(), 1u);
        EXPECT_EQ(doc.declarations[0].filing, c.expected);
        // Opens the file that read() has just written, so the single reading is held to the same
        // filing as the whole document.
        EXPECT_EQ(read_declaration((dir_ / "f29.pdf").string()).filing, c.expected);
    }
}

// A list or a row the tables lose is named, code and amount, never dropped
// in silence; the rows the tables did read stay for the caller to show.
TEST_F(SiiLayout, GuardNamesEveryLostLine) {
    const SiiForm base = testing::sample_form("202509", "8301234566", 2);
    struct Case {
        const char* name;
        // The fault alters a copy of the base form. The lost lines are then worked out from that
        // altered copy, so both functions see the same form.
        std::function<void(SiiForm&)> fault;
        std::function<std::vector<CodeLine>(const SiiForm&)> lost;
    };
    const auto none = [](const SiiForm&) { return std::vector<CodeLine>{}; };
    // Looks up a drawn line by its code. An unknown code gives an empty CodeLine, which then fails
    // the comparison instead of silently shortening the expected list.
    const auto line = [](const std::vector<CodeLine>& lines, const std::string& code) {
        for (const CodeLine& l : lines)
            if (l.codigo == code) return l;
        return CodeLine{};
    };
    const Case cases[] = {
        {"sound_form", [](SiiForm&) {}, none},
        {"left_header_broken", [](SiiForm& f) { f.broken_header = {"left"}; }, [](const SiiForm& f) { return f.left; }},
        {"right_header_broken", [](SiiForm& f) { f.broken_header = {"right"}; },
         [](const SiiForm& f) { return f.right; }},
        {"right_header_broken_in_one_grid",
         [](SiiForm& f) {
             // With one grid both lists share their rules, yet breaking the header of the right
             // one must cost the right list alone: the left lines are not expected among the lost.
             f.lists = SiiForm::Lists::one_grid;
             f.broken_header = {"right"};
         },
         [](const SiiForm& f) { return f.right; }},
        {"left_row_under_a_broken_rule", [](SiiForm& f) { f.code_merged_with_glosa = {"511"}; },
         [&](const SiiForm& f) { return std::vector<CodeLine>{line(f.left, "511")}; }},
        {"right_rows_under_broken_rules_across_the_middle",
         [](SiiForm& f) {
             // The shift moves the boundary between the lists away from the page's middle, so the
             // lost rows have to be found where the form really stands.
             f.x_offset = 4.5;
             f.code_merged_with_glosa = {"538", "547"};
         },
         [&](const SiiForm& f) {
             return std::vector<CodeLine>{line(f.right, "538"), line(f.right, "547")};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiiForm form = base;
        c.fault(form);
        const Document doc = read(form);
        ASSERT_EQ(doc.declarations.size(), 1u);
        const Declaration& d = doc.declarations[0];
        std::vector<LostLine> expected;
        // A lost line is its page, code and amount. A whole broken list is expected line by line
        // in its drawn order, since the vectors are compared in order.
        for (const CodeLine& l : c.lost(form)) expected.push_back({1, l.codigo, l.valor});
        EXPECT_EQ(lost_of(d), expected);
        // The sound form ends here: it must have no failure of any kind, which lost_of alone could
        // not tell.
        if (expected.empty()) {
            EXPECT_FALSE(d.failure());
            continue;
        }
        ASSERT_TRUE(d.tables_failure);
        EXPECT_EQ(d.tables_failure->page, 1);
        // The two ways to the sections differ on a failure: the field still holds what was read,
        // while sections_or_throw refuses to hand it over.
        EXPECT_TRUE(d.sections);
        EXPECT_THROW(d.sections_or_throw(), PdfError);
        // The run's reading stops there too.
        const Declaration single = read_declaration((dir_ / "f29.pdf").string());
        ASSERT_TRUE(single.failure());
        EXPECT_EQ(single.failure()->kind, ReadFailureKind::lost_lines);
        EXPECT_EQ(single.failure()->lost_lines, expected);
    }
}

// Turning the guard off (to measure its cost) reads the same rows.
TEST_F(SiiLayout, GuardOffReadsTheSameRows) {
    SiiForm form = testing::sample_form("202509", "8301234566", 5);
    // Gives the guard something to report. On a sound form both readings would be without failure
    // and the test could not tell whether the option works.
    form.broken_header = {"left"};
    const fs::path path = dir_ / "f29.pdf";
    testing::sii_form_pdf(form).save(path);
    const Document on = read_document(path.string());
    const Document off = read_document(path.string(), {.threads = 1, .find_lost_lines = false});
    ASSERT_EQ(on.declarations.size(), 1u);
    ASSERT_EQ(off.declarations.size(), 1u);
    // The unbroken right list must be the same in both readings; the difference lies in the
    // failure checked below, which is set with the guard and absent without it.
    EXPECT_EQ(on.declarations[0].sections->right, off.declarations[0].sections->right);
    EXPECT_TRUE(on.declarations[0].tables_failure);
    EXPECT_FALSE(off.declarations[0].tables_failure);
}

}  // namespace
}  // namespace dalmiro::f29
