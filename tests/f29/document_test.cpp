// Documents of several declarations (the Carpeta Tributaria): which pages make
// which declaration, the months without one, a Carpeta split into pages, the
// pages read in parallel, and PDFs MuPDF has to repair.

#include "document_assembly.hpp"
#include "f29/declaration.hpp"
#include "page_notes.hpp"
#include "support/files.hpp"
#include "support/sii_documents.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dalmiro::f29 {
namespace {

namespace fs = std::filesystem;
using testing::Carpeta;
using testing::CarpetaMonth;

// ---------------------------------------------------------------- assembly

// A page as the assembly sees it: "F" an identity box, "R" the box of the
// page before repeated, "L" a code list, "x" a page that could not be read,
// "-" anything else (a cover, an F22); "1" marks the first page's staged
// identity.
PageReading page(int number, char what) {
    PageReading p;
    p.number = number;
    const int form = what == 'R' ? number - 1 : number;
    if (what == 'F' || what == '1' || what == 'R')
        p.identity =
            Identity{"90000000" + std::to_string(10 + form), "76.123.456-0", "2025" + std::to_string(10 + form % 3)};
    if (what == '-' && number == 1) p.identity_failure = ReadFailure{.kind = ReadFailureKind::no_declaration};
    if (what == 'L' || what == 'F' || what == '1' || what == 'R') {
        p.holds_code_list = true;
        p.lists.right = {CodeRow::table("5" + std::to_string(number), "G", std::to_string(number))};
    }
    if (what == 'x')
        p.failure =
            ReadFailure{.kind = ReadFailureKind::tables_unreadable, .mupdf_message = "broken page", .page = number};
    return p;
}

std::vector<PageReading> pages_of(const std::string& layout) {
    std::vector<PageReading> pages;
    for (std::size_t i = 0; i < layout.size(); ++i) pages.push_back(page(static_cast<int>(i + 1), layout[i]));
    return pages;
}

TEST(DocumentAssembly, PagesMakeDeclarations) {
    struct Case {
        const char* layout;
        std::vector<std::pair<int, int>> declarations;  // first and last page of each
        bool failed_tables_of_first = false;
        bool document_failure = false;
    };
    const Case cases[] = {
        // One form, continued on pages without identity: as always.
        {"1LL", {{1, 3}}},
        {"1--", {{1, 3}}},
        // The first page is the only identity page: one declaration over all.
        {"1-L-", {{1, 4}}},
        // No identity anywhere: no declaration, the first page's failure.
        {"-LL", {}, false, true},
        // Later identity boxes: a cover, forms, a continuation, an F22.
        {"-FF", {{2, 2}, {3, 3}}},
        {"-FLF--", {{2, 3}, {4, 4}}},
        {"1F", {{1, 1}, {2, 2}}},
        // A form repeating its box on its next page is one declaration.
        {"1R", {{1, 2}}},
        {"-FRF", {{2, 3}, {4, 4}}},
        // A page holding no list ends the declaration: a list after it is none's.
        {"-F-L", {{2, 2}}},
        // An unreadable page goes with the declaration before it, or the next one.
        {"-Fx", {{2, 3}}, true},
        {"-xF", {{3, 3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const Document doc = assemble_document(pages_of(c.layout));
        std::vector<std::pair<int, int>> got;
        for (const Declaration& d : doc.declarations) got.emplace_back(d.first_page, d.last_page);
        EXPECT_EQ(got, c.declarations);
        EXPECT_EQ(doc.failure.has_value(), c.document_failure);
        if (c.document_failure) {
            EXPECT_EQ(doc.failure->kind, ReadFailureKind::no_declaration);
        }
        if (!doc.declarations.empty()) {
            const Declaration& first = doc.declarations.front();
            EXPECT_EQ(first.tables_failure.has_value(), c.failed_tables_of_first);
            EXPECT_EQ(first.sections.has_value(), !c.failed_tables_of_first);
        }
    }
}

TEST(DocumentAssembly, ListsOfEveryPageInSheetOrderAndTheFirstTypePrinted) {
    std::vector<PageReading> pages = pages_of("1LL");
    pages[1].lists.left = {CodeRow::table("503", std::nullopt, "4")};
    pages[2].lists.payment = {CodeRow::table("91", "TOTAL A PAGAR DENTRO DEL PLAZO LEGAL", "9")};
    pages[1].filing = Filing{"Rectificatoria", {"7993448946"}};
    pages[2].filing = Filing{"Primitiva", {}};
    const Document doc = assemble_document(pages);
    ASSERT_EQ(doc.declarations.size(), 1u);
    const Sections& s = doc.declarations[0].sections.value();
    EXPECT_EQ(s.right, (RowList{CodeRow::table("51", "G", "1"), CodeRow::table("52", "G", "2"),
                                CodeRow::table("53", "G", "3")}));
    EXPECT_EQ(s.left, (RowList{CodeRow::table("503", std::nullopt, "4")}));
    EXPECT_EQ(s.payment.size(), 1u);
    EXPECT_EQ(doc.declarations[0].filing, (Filing{"Rectificatoria", {"7993448946"}}));
}

TEST(DocumentAssembly, LostLinesOfEveryPageFailTheirDeclaration) {
    std::vector<PageReading> pages = pages_of("-FLF");
    pages[1].lost = {{2, "503", "4"}};
    pages[2].lost = {{3, "511", "1.000"}, {3, "519", "3"}};
    pages[0].lost = {{1, "999", "1"}};  // the cover's are nobody's
    const Document doc = assemble_document(pages);
    ASSERT_EQ(doc.declarations.size(), 2u);
    const ReadFailure& f = doc.declarations[0].tables_failure.value();
    EXPECT_EQ(f.kind, ReadFailureKind::lost_lines);
    EXPECT_EQ(f.page, 2);
    EXPECT_EQ(f.lost_lines, (std::vector<LostLine>{{2, "503", "4"}, {3, "511", "1.000"}, {3, "519", "3"}}));
    EXPECT_TRUE(doc.declarations[0].sections);
    EXPECT_FALSE(doc.declarations[1].failure());
}

TEST(DocumentAssembly, MonthsWithoutDeclarationTakeTheHeaderBeforeThem) {
    std::vector<PageReading> pages = pages_of("-F-F");
    using K = MonthNote::Kind;
    pages[0].notes = {{{K::header, "202302"}, {K::no_declaration, ""}, {K::header, "202301"}}, "76154263-K", true};
    pages[2].notes.months = {{K::header, "202212"}, {K::no_declaration, ""}, {K::header, "202211"}};
    pages[3].notes.months = {{K::no_declaration, ""}};  // the header of the page before counts
    const Document doc = assemble_document(pages);
    EXPECT_EQ(doc.missing_months, (std::vector<MissingMonth>{{"202302", 1}, {"202212", 3}, {"202211", 4}}));
    EXPECT_EQ(doc.emitter_rut, "76154263-K");
    EXPECT_TRUE(doc.dossier);
}

TEST(MonthHeaders, PeriodOfEachHeaderAndNothingElse) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Septiembre 2025 2/24", "202509"},
        {"Enero 2023 2/12", "202301"},
        {"Diciembre 2022 3 / 12", "202212"},
        {"Setiembre 2021 1/ 2", "202109"},
        {"Año Tributario 2022 1/ 2", std::nullopt},  // an F22's heading
        {"Enero 2023", std::nullopt},
        {"Enero 23 2/12", std::nullopt},
        {"Enero 2023 2/12 PEL", std::nullopt},
        {"enero 2023 2/12", std::nullopt},
        {"Pág. 2 / 17", std::nullopt},
    };
    for (const auto& [line, periodo] : cases) EXPECT_EQ(month_header_periodo(line), periodo) << line;
}

// ---------------------------------------------------------------- Carpetas

class Documents : public ::testing::Test {
protected:
    testing::TempDir temp_{"documents"};
    fs::path dir_ = temp_.path();
};

Carpeta small_carpeta() {
    Carpeta c;
    c.cover_pages = 1;
    const auto month = [](const std::string& periodo, bool declared, std::int64_t folio) {
        CarpetaMonth m{periodo, std::nullopt, false};
        if (declared) m.form = testing::sample_form(periodo, std::to_string(folio), static_cast<int>(folio % 7));
        return m;
    };
    c.months = {month("202302", false, 0), month("202301", true, 7737552356), month("202212", true, 7705234916),
                month("202211", false, 0), month("202210", true, 7642111346)};
    c.months[4].header_on_previous_page = true;
    c.f22_years = {2022, 2021};
    c.trailing_footer_page = true;
    return c;
}

TEST_F(Documents, CarpetaGivesEachDeclarationAndTheMonthsWithoutOne) {
    const Carpeta c = small_carpeta();
    const fs::path path = dir_ / "Carpeta Tributaria 76123456-0.pdf";
    testing::carpeta_pdf(c).save(path);
    const std::vector<int> month_pages = testing::carpeta_month_pages(c);
    // Cover and first month without declaration; two forms; the month
    // without declaration with the next month's header; its form; two F22s;
    // the footer page.
    ASSERT_EQ(month_pages, (std::vector<int>{1, 2, 3, 4, 5}));
    const Document doc = read_document(path.string());
    EXPECT_FALSE(doc.failure);
    EXPECT_EQ(doc.page_count, 10);
    EXPECT_TRUE(doc.dossier);
    EXPECT_EQ(doc.emitter_rut, "76123456-0");
    EXPECT_EQ(doc.missing_months, (std::vector<MissingMonth>{{"202302", 1}, {"202211", 4}}));
    ASSERT_EQ(doc.declarations.size(), 3u);
    const std::vector<std::size_t> declared{1, 2, 4};
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const CarpetaMonth& m = c.months[declared[i]];
        const Declaration& d = doc.declarations[i];
        SCOPED_TRACE(m.periodo);
        EXPECT_FALSE(d.failure());
        EXPECT_EQ(d.first_page, month_pages[declared[i]]);
        EXPECT_EQ(d.last_page, d.first_page);
        ASSERT_TRUE(d.identity);
        EXPECT_EQ(*d.identity, (Identity{m.form->folio, m.form->rut, m.periodo}));
        EXPECT_EQ(d.filing.tipo, "Primitiva");
        ASSERT_TRUE(d.sections);
        EXPECT_EQ(d.sections->right.size(), m.form->right.size());
        EXPECT_EQ(d.sections->left.size(), m.form->left.size());
        EXPECT_EQ(d.sections->payment.size(), 1u);
    }
    // The run's reading takes the first declaration.
    const Declaration first = read_declaration(path.string());
    EXPECT_FALSE(first.failure());
    EXPECT_EQ(first.identity, doc.declarations[0].identity);
}

// Each declaration is what its page alone gives, and a page alone that holds
// none is what a file without a declaration is.
TEST_F(Documents, CarpetaSplitIntoPagesGivesTheSameDeclarations) {
    const Carpeta c = small_carpeta();
    const fs::path whole = dir_ / "carpeta.pdf";
    testing::carpeta_pdf(c).save(whole);
    const Document doc = read_document(whole.string());
    std::vector<Declaration> alone;
    for (int p = 1; p <= doc.page_count; ++p) {
        const fs::path one = dir_ / ("page" + std::to_string(p) + ".pdf");
        testing::save_page_alone(whole, p, one);
        const Document single = read_document(one.string());
        if (single.declarations.empty()) {
            EXPECT_TRUE(single.failure) << p;
            continue;
        }
        ASSERT_EQ(single.declarations.size(), 1u);
        alone.push_back(single.declarations[0]);
    }
    ASSERT_EQ(alone.size(), doc.declarations.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alone[i].identity, doc.declarations[i].identity);
        EXPECT_EQ(alone[i].sections->right, doc.declarations[i].sections->right);
        EXPECT_EQ(alone[i].sections->left, doc.declarations[i].sections->left);
        EXPECT_EQ(alone[i].sections->payment, doc.declarations[i].sections->payment);
        EXPECT_EQ(alone[i].filing, doc.declarations[i].filing);
    }
}

TEST_F(Documents, PagesReadOnSeveralThreadsGiveTheSameDocument) {
    const Carpeta c = testing::long_carpeta();
    const fs::path path = dir_ / "larga.pdf";
    testing::carpeta_pdf(c).save(path);
    const Document one = read_document(path.string(), {.threads = 1});
    ASSERT_EQ(one.page_count, 32);
    ASSERT_EQ(one.declarations.size(), 21u);
    EXPECT_EQ(one.missing_months.size(), 3u);
    for (unsigned threads : {2u, 5u, 16u, 64u}) {
        SCOPED_TRACE(threads);
        const Document many = read_document(path.string(), {.threads = threads});
        EXPECT_EQ(many.page_count, one.page_count);
        EXPECT_EQ(many.missing_months, one.missing_months);
        ASSERT_EQ(many.declarations.size(), one.declarations.size());
        for (std::size_t i = 0; i < one.declarations.size(); ++i) {
            const Declaration& a = one.declarations[i];
            const Declaration& b = many.declarations[i];
            EXPECT_EQ(a.first_page, b.first_page);
            EXPECT_EQ(a.identity, b.identity);
            EXPECT_FALSE(b.failure());
            EXPECT_EQ(a.sections->right, b.sections->right);
            EXPECT_EQ(a.sections->left, b.sections->left);
            EXPECT_EQ(a.sections->payment, b.sections->payment);
        }
    }
}

// ---------------------------------------------------------------- repaired PDFs

// A download cut short opens only after MuPDF repairs it: damaged, never ok
// and never a scan, however much of it is left.
TEST_F(Documents, PdfCutShortIsDamaged) {
    const std::string bytes = testing::file_bytes(fs::path(DALMIRO_EXAMPLES_DIR) / "F29_2023-04.pdf");
    ASSERT_EQ(bytes.size(), 3476u);
    for (std::size_t size : {2500u, 2000u, 1500u, 1000u, 300u}) {
        SCOPED_TRACE(size);
        const fs::path cut = dir_ / ("cortado" + std::to_string(size) + ".pdf");
        testing::write_file(cut, bytes.substr(0, size));
        const Document doc = read_document(cut.string());
        ASSERT_TRUE(doc.failure);
        EXPECT_EQ(doc.failure->kind, ReadFailureKind::damaged);
        const Declaration d = read_declaration(cut.string());
        ASSERT_TRUE(d.failure());
        EXPECT_EQ(d.failure()->kind, ReadFailureKind::damaged);
    }
    testing::write_file(dir_ / "entero.pdf", bytes);
    EXPECT_FALSE(read_document((dir_ / "entero.pdf").string()).failure);
}

}  // namespace
}  // namespace dalmiro::f29
