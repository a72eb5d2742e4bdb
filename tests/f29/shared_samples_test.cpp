// Every shared sample (four PDF writers, the SII's real layout, a Carpeta
// Tributaria) and the example year: no line lost, nothing damaged, and every
// code line the real-layout samples drew read with its value.

#include "f29/declaration.hpp"
#include "support/fixtures.hpp"
#include "text/utf8_path.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace dalmiro::f29 {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::pdfs_under;
using testing::real_layout_dir;

// Each file is read twice, through read_document and through read_declaration. A failure of the
// whole document may be of another kind than damaged, but a declaration found inside it must carry
// no failure at all.
TEST(SharedSamples, NoLineLostAndNothingDamaged) {
    std::vector<fs::path> pdfs = pdfs_under(testing::fixtures_dir() / "cases");
    for (const fs::path& p : pdfs_under(real_layout_dir())) pdfs.push_back(p);
    for (const fs::path& p : pdfs_under(DALMIRO_EXAMPLES_DIR)) pdfs.push_back(p);
    // A floor on the count, since a sample folder that moved or came up empty would otherwise
    // leave the loop little to check and the test green.
    ASSERT_GE(pdfs.size(), 60u);
    for (const fs::path& pdf : pdfs) {
        SCOPED_TRACE(pdf.string());
        const Document doc = read_document(pdf.string());
        if (doc.failure) {
            EXPECT_NE(doc.failure->kind, ReadFailureKind::damaged) << read_failure_code(doc.failure->kind);
        }
        for (const Declaration& d : doc.declarations)
            if (const ReadFailure* f = d.failure()) ADD_FAILURE() << read_failure_code(f->kind);
        // The single reading may refuse a file, for instance one that holds no single declaration,
        // but neither because of damage nor because the guard found lines the tables lost.
        const Declaration d = read_declaration(pdf.string());
        if (const ReadFailure* f = d.failure()) {
            EXPECT_NE(f->kind, ReadFailureKind::damaged) << read_failure_code(f->kind);
            EXPECT_NE(f->kind, ReadFailureKind::lost_lines) << read_failure_code(f->kind);
        }
    }
}

// Each entry of the expected JSON is an array of code, glosa and value, in that order, and the
// rows keep the order of the array, because the lists are compared in order.
RowList drawn_rows(const json& lines) {
    RowList rows;
    for (const json& l : lines) rows.push_back(CodeRow::table(l[0], l[1].get<std::string>(), l[2]));
    return rows;
}

// The reader gives a payment line only when it holds a value, so lines drawn with an empty amount
// are left out here. An amount of "0" is not empty and stays.
RowList drawn_payment(const json& pay) {
    RowList rows;
    for (const json& l : pay)
        if (!l[2].get<std::string>().empty()) rows.push_back(CodeRow::table(l[0], l[1].get<std::string>(), l[2]));
    return rows;
}

// What a real-layout sample drew against what its declaration reads.
void expect_drawn(const json& drawn, const Declaration& d) {
    // A failed ASSERT leaves this helper but not the test that called it, so the caller's loop
    // still goes on to the next sample.
    ASSERT_FALSE(d.failure()) << read_failure_code(d.failure()->kind);
    const json& id = drawn.at("identity");
    EXPECT_EQ(d.identity, (Identity{id.at("folio"), id.at("rut"), id.at("periodo")}));
    // Checked before the three comparisons below, which dereference the sections.
    ASSERT_TRUE(d.sections);
    EXPECT_EQ(d.sections->left, drawn_rows(drawn.at("left")));
    EXPECT_EQ(d.sections->right, drawn_rows(drawn.at("right")));
    EXPECT_EQ(d.sections->payment, drawn_payment(drawn.at("pay")));
    const json& tipo = drawn.at("tipo");
    Filing filing{tipo.at("Tipo de Declaración"), {}};
    // An empty text means no folio, not one empty folio. A text that is present is taken whole as
    // one folio, so an expected file can name one corrected folio per declaration here.
    if (!tipo.at("Corrige a Folio(s)").get<std::string>().empty())
        filing.corrected_folios.push_back(tipo.at("Corrige a Folio(s)"));
    EXPECT_EQ(d.filing, filing);
}

TEST(SharedSamples, RealLayoutGivesEveryDrawnLine) {
    int declarations = 0;
    for (const char* folder : {"sii_year", "sii_year_xoff3", "sii_amendment"}) {
        std::ifstream in(real_layout_dir() / "expected" / (std::string(folder) + ".json"));
        ASSERT_TRUE(in) << folder;
        const json expected = json::parse(in);
        for (const json& file : expected.at("files")) {
            // The JSON holds names in UTF-8, while a path built straight from a narrow string uses
            // the platform's own encoding, so names with accents need the conversion.
            const fs::path pdf = real_layout_dir() / folder / text::path_from_utf8(file.at("file").get<std::string>());
            SCOPED_TRACE(pdf.string());
            const Document doc = read_document(pdf.string());
            ASSERT_EQ(doc.declarations.size(), 1u);
            EXPECT_FALSE(doc.dossier);
            // The same expectation is held against both ways of reading, so they cannot drift
            // apart on these samples.
            expect_drawn(file, doc.declarations[0]);
            expect_drawn(file, read_declaration(pdf.string()));
            ++declarations;
        }
    }
    // Fixes the total over the three folders: an expected file whose list went empty would run no
    // check above and still pass without this.
    EXPECT_EQ(declarations, 37);
}

TEST(SharedSamples, CarpetaGivesEveryDeclarationAndMonth) {
    std::ifstream in(real_layout_dir() / "expected" / "carpeta.json");
    ASSERT_TRUE(in);
    const json drawn = json::parse(in).at("files").at(0);
    const fs::path pdf = real_layout_dir() / "carpeta" / text::path_from_utf8(drawn.at("file").get<std::string>());
    // Read with four threads, yet the checks below go by position, so the declarations must come
    // back in the order of the expected file.
    const Document doc = read_document(pdf.string(), {.threads = 4});
    EXPECT_FALSE(doc.failure);
    EXPECT_TRUE(doc.dossier);
    EXPECT_EQ(doc.emitter_rut, "76154263-K");
    EXPECT_EQ(doc.page_count, drawn.at("pages"));

    std::vector<MissingMonth> missing;
    std::map<std::string, int> page_of;
    // A month without a declaration is expected among the missing ones, with the page that says
    // so. The others go into a map from period to page, used below to place each declaration.
    for (const json& m : drawn.at("months")) {
        if (m.at("declaration").is_null())
            missing.push_back({m.at("periodo"), m.at("page")});
        else
            page_of[m.at("periodo")] = m.at("page");
    }
    EXPECT_EQ(doc.missing_months, missing);

    const json& declarations = drawn.at("declarations");
    // The loop indexes both lists in step, so unequal sizes must stop the test here.
    ASSERT_EQ(doc.declarations.size(), declarations.size());
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        const std::string periodo = declarations[i].at("identity").at("periodo");
        SCOPED_TRACE(periodo);
        // First and last page are the same: each monthly declaration of this sample takes up one
        // page.
        EXPECT_EQ(doc.declarations[i].first_page, page_of.at(periodo));
        EXPECT_EQ(doc.declarations[i].last_page, page_of.at(periodo));
        expect_drawn(declarations[i], doc.declarations[i]);
    }
}

}  // namespace
}  // namespace dalmiro::f29
