// Identification of a declaration (folio, RUT, period) from its first page.
#include "f29/declaration.hpp"
#include "f29/identity.hpp"
#include "identity_search.hpp"
#include "support/fixtures.hpp"
#include "support/pdf_builder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dalmiro::f29::Identity;
using dalmiro::f29::ReadFailureKind;
using dalmiro::testing::PdfBuilder;

// Marks the cases that expect a failure, and (kAnyMupdfReason) the ones MuPDF words.
constexpr const char* kFails = "falla";
constexpr const char* kAnyMupdfReason = "*";

// Corner lines at x 420 (inside the top-right 35 % x 20 % of a Letter page).
PdfBuilder corner(std::vector<std::string> lines, PdfBuilder b = {}) {
    b.page();
    double y = 40;
    for (const std::string& l : lines) {
        b.text(420, y, l, 9);
        y += 16;
    }
    return b;
}

const std::vector<std::string> kNormal = {"FOLIO [07] 9123456701", "RUT [03] 76.543.210-K", "PERIODO [15] 202301"};

struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    dalmiro::f29::Identity expected;  // when error is empty
    std::string error = {};  // kFails or kAnyMupdfReason when the reading fails
    ReadFailureKind kind = ReadFailureKind::no_declaration;  // when error is not empty
};

std::function<void(const fs::path&)> save(PdfBuilder b, PdfBuilder::Protection p = PdfBuilder::Protection::none) {
    return [b, p](const fs::path& path) { b.save(path, p); };
}

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"normal_corner", save(corner(kNormal)), {"9123456701", "76.543.210-K", "202301"}});
    c.push_back(
        {"box_13_before_box_03",
         save(corner({"CODIGO [13] 555", "FOLIO [07] 9123456701", "RUT [03] 76.543.210-K", "PERIODO [15] 202301"})),
         {"9123456701", "555", "202301"}});
    c.push_back({"folio_longer_than_12_digits",
                 save(corner({"FOLIO [07] 91234567890123", "RUT [03] 1-9", "PERIODO [15] 202301"})),
                 {"912345678901", "1-9", "202301"}});
    c.push_back({"short_folio_found_by_page_search",
                 save(corner({"FOLIO [07] 123456", "RUT [03] 1-9", "PERIODO [15] 202301"})),
                 {"123456", "1-9", "202301"}});
    // Six digits after box 15 that do not begin with "20" are no period for
    // the corner search; the corner's next six-character number is.
    c.push_back({"period_needs_its_20",
                 save(corner({"FOLIO [07] 9123456701", "RUT [03] 1-9", "PERIODO [15] 199912", "202301"})),
                 {"9123456701", "1-9", "202301"}});
    c.push_back({"period_of_seven_digits",
                 save(corner({"FOLIO [07] 9123456701", "RUT [03] 1-9", "PERIODO [15] 2023015"})),
                 {"9123456701", "1-9", "202301"}});
    c.push_back({"rut_with_lower_case_k_in_corner",
                 save(corner({"FOLIO [07] 9123456701", "RUT [03] 76.543.210-k", "PERIODO [15] 202301"})),
                 {"9123456701", "76.543.210-k", "202301"}});
    {
        PdfBuilder b = corner({"FOLIO [07] 9123456701", "PERIODO [15] 202301"});
        b.text(40, 300, "RUT [03] 77.321.908-K", 9);
        c.push_back({"rut_with_k_found_by_page_search", save(b), {"9123456701", "77.321.908-K", "202301"}});
    }
    c.push_back({"rut_like_number_taken_as_folio",
                 save(corner({"RUT [03] 99.999.999-9", "N FOLIO 9123456701", "PERIODO [15] 202301"})),
                 {"99.999.999-9", "99.999.999-9", "202301"}});
    c.push_back({"dotted_period_from_candidates",
                 save(corner({"FOLIO [07] 9123456701", "RUT [03] 1-9", "PERIODO 20.123"})),
                 {"9123456701", "1-9", "20.123"}});
    c.push_back({"candidates_without_box_numbers",
                 save(corner({"N° DE FOLIO 8012345678", "RUT [03] 76.980.654-3", "PERÍODO 202107"})),
                 {"8012345678", "76.980.654-3", "202107"}});
    {
        PdfBuilder b;
        b.page()
            .text(40, 200, "FOLIO [07] 9123456701", 9)
            .text(40, 220, "RUT [03] 76.543.210-K", 9)
            .text(40, 240, "PERIODO [15] 202301", 9);
        c.push_back({"identity_outside_the_corner", save(b), {"9123456701", "76.543.210-K", "202301"}});
    }
    {
        PdfBuilder b;
        b.page().text(40, 200, "Página 1", 9);
        corner(kNormal, b);
        c.push_back({"identity_only_on_page_2", save(b), {}, kFails, ReadFailureKind::no_declaration});
    }
    {
        // The corner clip is applied to the unrotated page: text at x 400..510
        // is outside it, a decoy at x 530 is inside it and wins the corner.
        PdfBuilder b;
        b.page(612, 792, 90)
            .text(400, 40, "[07] 9123456701", 9)
            .text(400, 56, "[03] 1-9", 9)
            .text(400, 72, "[15] 202301", 9)
            .text(530, 100, "[07] 8000000001", 9);
        c.push_back({"rotated_page_read_unrotated", save(b), {"8000000001", "1-9", "202301"}});
    }
    {
        PdfBuilder b;
        b.image_page();
        c.push_back({"scanned_page", save(b), {}, kFails, ReadFailureKind::no_text_layer});
    }
    c.push_back({"empty_file",
                 [](const fs::path& p) { dalmiro::testing::write_file(p, ""); },
                 {},
                 kFails,
                 ReadFailureKind::empty_file});
    c.push_back({"text_file",
                 [](const fs::path& p) { dalmiro::testing::write_file(p, "hola\nno soy un PDF\n"); },
                 {},
                 kAnyMupdfReason,
                 ReadFailureKind::not_pdf});
    c.push_back({"missing_file", [](const fs::path&) {}, {}, kFails, ReadFailureKind::missing});
    c.push_back({"user_password",
                 save(corner(kNormal), PdfBuilder::Protection::user_password),
                 {},
                 kFails,
                 ReadFailureKind::password});
    c.push_back({"owner_password_only",
                 save(corner(kNormal), PdfBuilder::Protection::owner_password_only),
                 {"9123456701", "76.543.210-K", "202301"}});
    c.push_back({"zero_pages", save(PdfBuilder()), {}, kFails, ReadFailureKind::unreadable});
    return c;
}

class IdentificationTest : public ::testing::Test {
protected:
    dalmiro::testing::TempDir temp_{"identification"};
    fs::path dir_ = temp_.path();
};

// The kind of the reading's failure when it found no identity, for messages.
std::string identity_failure(const dalmiro::f29::Declaration& d) {
    return d.identity_failure ? dalmiro::f29::read_failure_code(d.identity_failure->kind) : "";
}

// The identity as the one reading of a declaration that the run uses gives it
// (the first page interpreted once for its text and its rules).
TEST_F(IdentificationTest, CasesBuiltWithTheFixtureBuilder) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_ / (c.name + ".pdf");
        c.make(path);
        const dalmiro::f29::Declaration d = dalmiro::f29::read_declaration(path.string());
        if (c.error.empty()) {
            ASSERT_TRUE(d.identity) << identity_failure(d);
            EXPECT_EQ(*d.identity, c.expected);
            continue;
        }
        if (d.identity) {
            ADD_FAILURE() << "no failure, got " << d.identity->folio << " / " << d.identity->rut << " / "
                          << d.identity->periodo;
            continue;
        }
        ASSERT_TRUE(d.identity_failure);
        EXPECT_EQ(d.identity_failure->kind, c.kind);
        // MuPDF's own words come with what MuPDF refused.
        if (c.error == kAnyMupdfReason) {
            EXPECT_FALSE(d.identity_failure->mupdf_message.empty());
        }
    }
}

// The search itself, on texts no WinAnsi PDF can carry.
TEST(IdentificationSearch, UnicodeDigitsBoundariesAndWhiteSpace) {
    EXPECT_EQ(dalmiro::f29::collapse_spaces("\u00a0 FOLIO\t[07]\n\u2003 912\u00a0"), "FOLIO [07] 912");

    // Arabic-Indic digits are decimal digits for \d.
    const auto area = dalmiro::f29::search_corner(
        "07] \u0669\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668 03] \u0667\u0666.\u0665-K 15] "
        "20\u0662\u0663\u0660\u0661");
    EXPECT_EQ(area.folio, "\u0669\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668");
    EXPECT_EQ(area.rut, "\u0667\u0666.\u0665-K");
    EXPECT_EQ(area.periodo, "20\u0662\u0663\u0660\u0661");

    // A lone hyphen after box 03 is a RUT; digits glued to a later box number
    // belong to it ("115]" satisfies the period pattern).
    EXPECT_EQ(dalmiro::f29::search_corner("03] - x").rut, "-");
    EXPECT_EQ(dalmiro::f29::search_corner("115] 202312").periodo, "202312");

    struct Candidates {
        std::string text;
        std::vector<std::string> expected;
    };
    const Candidates table[] = {
        {"[07] 9123456701 x", {"07", "9123456701"}},
        {"a1234 1234b 12_3 2023k 2023kx", {"2023k"}},  // letters and _ are word characters
        {"\u0669\u0661\u0662 x\u0661\u0662", {"\u0669\u0661\u0662"}},  // any script's digits too
        {"1234\u0301 5", {"1234"}},  // a combining mark is not
        {"12.- 7-8.9", {"12", "7-8.9"}},  // gives back a trailing dot or hyphen
        {"20.123, 99.999.999-9", {"20.123", "99.999.999-9"}},
    };
    for (const Candidates& c : table) EXPECT_EQ(dalmiro::f29::candidate_numbers(c.text), c.expected) << c.text;

    // Folio and period tests of the candidate scan, chosen independently.
    dalmiro::f29::IdentityFields campos;
    dalmiro::f29::fill_from_candidates(
        campos, {"07", "\u0669\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668", "20.12k", "87.654.321-0", "202301"});
    EXPECT_EQ(campos.folio, "87.654.321-0");
    EXPECT_EQ(campos.periodo, "20.12k");
    EXPECT_FALSE(campos.rut);

    // The page search keeps a final k of the RUT, and takes digit runs of any length.
    dalmiro::f29::IdentityFields page;
    dalmiro::f29::fill_from_page(page, "07] 12 03] 77.321.908-k 15] 2023011");
    EXPECT_EQ(page.folio, "12");
    EXPECT_EQ(page.rut, "77.321.908-k");
    EXPECT_EQ(page.periodo, "2023011");
}

// Every sample declaration gives the identity (or the failure) recorded for it.
TEST(IdentificationFixtures, SampleDeclarations) {
    const fs::path& root = dalmiro::testing::fixtures_dir();
    int checked = 0;
    for (const auto& case_dir : fs::directory_iterator(root / "cases")) {
        for (const auto& file : fs::directory_iterator(case_dir.path())) {
            if (file.path().extension() != ".pdf") continue;
            const std::string name = file.path().filename().string();
            SCOPED_TRACE(case_dir.path().filename().string() + "/" + name);
            std::ifstream in(root / "expected" / case_dir.path().filename() / (name + ".json"));
            ASSERT_TRUE(in) << "no expected result";
            const nlohmann::json expected = nlohmann::json::parse(in);
            ++checked;
            const dalmiro::f29::Declaration d = dalmiro::f29::read_declaration(file.path().string());
            if (expected.contains("error") && !expected["error"].is_null()) {
                const std::string message = expected["error"];
                if (d.identity) {
                    ADD_FAILURE() << "expected failure " << message;
                    continue;
                }
                // The words are the run's (the whole-run fixture tests read them);
                // a scan is told by its kind.
                ASSERT_TRUE(d.identity_failure);
                if (message.find("imagen escaneada") != std::string::npos) {
                    EXPECT_EQ(d.identity_failure->kind, dalmiro::f29::ReadFailureKind::no_text_layer);
                }
                continue;
            }
            ASSERT_TRUE(d.identity) << identity_failure(d);
            EXPECT_EQ(d.identity->folio, expected["folio"].get<std::string>());
            EXPECT_EQ(d.identity->rut, expected["rut"].get<std::string>());
            EXPECT_EQ(d.identity->periodo, expected["periodo"].get<std::string>());
        }
    }
    EXPECT_GE(checked, 12);
}

}  // namespace
