// What text read from a scanned form's cells must look like, and where the
// programs find the OCR's language data.

#include "f29/scan_reading.hpp"
#include "scan_text_rules.hpp"
#include "support/files.hpp"
#include "text/utf8_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace dalmiro::f29 {
namespace {

namespace fs = std::filesystem;

// Checks the rules that judge and repair text read by OCR, using plain strings, so no scan or OCR
// engine is involved. Headings and amounts run as parameterised suites, one test per case; the
// other rules are checked by direct calls or small tables. Repair rules return the corrected text
// and must leave lookalikes unchanged, while the predicates only accept or refuse. The last test
// is the one that touches the disk: it builds small directory trees and looks up the language data
// from a program's path.
struct HeadingCase {
    const char* read;
    // The heading in its proper spelling, or nullopt when the text must not pass for one.
    std::optional<std::string> label;
};

class Headings : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(Headings, AllowAMisreadButNotAnotherCase) { EXPECT_EQ(heading_label(GetParam().read), GetParam().label); }

// One wrong letter (Cédigo, Giosa) or a stray mark at either end is forgiven. Capitals are not, so
// CÓDIGO is refused although its letters match, and Va is too short to count as Valor.
INSTANTIATE_TEST_SUITE_P(Cases, Headings,
                         ::testing::Values(HeadingCase{"Código", "Código"}, HeadingCase{"Codigo", "Código"},
                                           HeadingCase{"Cédigo", "Código"}, HeadingCase{"|Código", "Código"},
                                           HeadingCase{"Glosa", "Glosa"}, HeadingCase{"Giosa", "Glosa"},
                                           HeadingCase{"Valor.", "Valor"}, HeadingCase{"CÓDIGO", std::nullopt},
                                           HeadingCase{"VALOR", std::nullopt}, HeadingCase{"Va", std::nullopt},
                                           HeadingCase{"Total", std::nullopt}));

struct AmountCase {
    const char* text;
    bool well_formed;
};

class Amounts : public ::testing::TestWithParam<AmountCase> {};

TEST_P(Amounts, HaveTheFormsForm) { EXPECT_EQ(is_well_formed_amount(GetParam().text), GetParam().well_formed); }

// Dots must split the whole part into groups of three, so 1.23.352 and 1.551794 fail, and so does
// 2261113, which has no dots at all. A short decimal part may follow a comma or a dot, as in 7,5
// and 0.25, but a number may not begin or end with a dot.
INSTANTIATE_TEST_SUITE_P(Cases, Amounts,
                         ::testing::Values(AmountCase{"0", true}, AmountCase{"1.232.352", true},
                                           AmountCase{"-4.750", true}, AmountCase{"10.000,5", true},
                                           AmountCase{"7,5", true}, AmountCase{"0.25", true}, AmountCase{"1,5", true},
                                           AmountCase{"2261113", false}, AmountCase{"1.23.352", false},
                                           AmountCase{"1.551794", false}, AmountCase{"1.232.", false},
                                           AmountCase{".5", false}, AmountCase{"S/I", false}, AmountCase{"", false}));

TEST(ScanTextRules, ACommaBeforeThreeDigitsIsADot) {
    // Exactly three digits after the comma make it a thousands separator. The last three checks
    // have one, two and four digits there, and their comma stays.
    EXPECT_EQ(with_thousands_dots("6.031,752"), "6.031.752");
    EXPECT_EQ(with_thousands_dots("146,760"), "146.760");
    EXPECT_EQ(with_thousands_dots("1,113,490"), "1.113.490");
    EXPECT_EQ(with_thousands_dots("10.000,5"), "10.000,5");
    EXPECT_EQ(with_thousands_dots("0,25"), "0,25");
    EXPECT_EQ(with_thousands_dots("1,2345"), "1,2345");
}

TEST(ScanTextRules, BoxNumbersAndTheirGarbledForms) {
    // A round or curly opening bracket is mended, and so is the closing one, but only around a box
    // number: the (Art. 2) further down keeps its brackets.
    EXPECT_EQ(with_box_numbers("(07) 7737552356"), "[07] 7737552356");
    EXPECT_EQ(with_box_numbers("{03] 76.154.263-K"), "[03] 76.154.263-K");
    EXPECT_EQ(with_box_numbers("[15] 202301"), "[15] 202301");
    EXPECT_EQ(with_box_numbers("RECUP. IMP. ESP. DIESEL (Art. 2)"), "RECUP. IMP. ESP. DIESEL (Art. 2)");
    // Here the digits themselves were lost, so the number can't be restored, only reported. A
    // sound box number and a plain word must not be reported.
    EXPECT_TRUE(garbled_box_number("pn] 7897628816"));
    EXPECT_FALSE(garbled_box_number("[07] 7897628816"));
    EXPECT_FALSE(garbled_box_number("FOLIO"));
}

TEST(ScanTextRules, TheFormsNoInformationMarkAndItsMisreadings) {
    // The mark is mended only when it is the whole text: S/11 has one character too many and 5/1
    // does not start with S, so both stay as read.
    const struct {
        std::string_view read, expected;
    } cases[] = {
        {"S/l", "S/I"},   {"S/1", "S/I"}, {"S/|", "S/I"},     {"S/I", "S/I"},
        {"S/11", "S/11"}, {"5/1", "5/1"}, {"1.000", "1.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(with_no_information_mark(c.read), c.expected) << c.read;
}

TEST(ScanTextRules, AnAsteriskAfterAnNIsTheFormsDegreeSign) {
    // The asterisk must come straight after an N. In IVA*1 it follows an A and in Total *1 a
    // space, so both keep it.
    const struct {
        std::string_view read, expected;
    } cases[] = {
        {"Retención 3% art. 42 N*1", "Retención 3% art. 42 N°1"},
        {"Ley N* 20.899", "Ley N° 20.899"},
        {"N*", "N°"},
        {"Retención 3% art. 42 N°2", "Retención 3% art. 42 N°2"},
        {"Total *1", "Total *1"},
        {"IVA*1", "IVA*1"},
    };
    for (const auto& c : cases) EXPECT_EQ(with_degree_signs(c.read), c.expected) << c.read;
}

TEST(ScanTextRules, CodesAndNumbers) {
    EXPECT_TRUE(is_well_formed_code("089"));
    EXPECT_TRUE(is_well_formed_code("91"));
    // A capital letter may end a code; a small one, a second letter or a run of five digits is
    // refused.
    EXPECT_TRUE(is_well_formed_code("20B"));
    EXPECT_FALSE(is_well_formed_code("20b"));
    EXPECT_FALSE(is_well_formed_code("20BB"));
    EXPECT_FALSE(is_well_formed_code("12345"));
    // A RUT counts as a number even with K as its check digit, but a box number in front of the
    // digits rules the text out, and a lone sign has no digits.
    EXPECT_TRUE(reads_as_number("76.154.263-K"));
    EXPECT_TRUE(reads_as_number("2.261.113"));
    EXPECT_FALSE(reads_as_number("[07] 7737552356"));
    EXPECT_FALSE(reads_as_number("+"));
    EXPECT_TRUE(looks_like_rut("76.154.263-K"));
    // A negative amount also has dots and a hyphen, so those alone must not make a RUT.
    EXPECT_FALSE(looks_like_rut("-4.750"));
    // Folding lowers the case, drops accents and turns a run of spaces into one, so labels can be
    // compared however they were printed.
    EXPECT_EQ(folded("Tipo de  Declaración"), "tipo de declaracion");
    EXPECT_EQ(folded("TOTAL A PAGAR"), "total a pagar");
}

// Beside the program, installed (bin/ and share/dalmiro/tessdata), and in
// the build tree (build/cli and build/tessdata); the first that holds the
// Spanish model.
TEST(TessdataDir, IsFoundFromTheProgramsPath) {
    const testing::TempDir temp("tessdata_dir");
    // The file holds a dummy word, not a real model, so the lookup has to go by the file's name
    // and place without loading it.
    const auto model_in = [](const fs::path& dir) {
        fs::create_directories(dir);
        testing::write_file(dir / "spa.traineddata", "model");
    };
    // Paths cross as UTF-8 both ways: a narrow string is no UTF-8 on Windows.
    const auto found_for = [](const fs::path& program) {
        return text::path_from_utf8(find_tessdata_dir(text::utf8_from_path(program)));
    };
    const fs::path installed = temp / "usr";
    fs::create_directories(installed / "bin");
    model_in(installed / "share" / "dalmiro" / "tessdata");
    // The program file is never created: the search works from the path alone, going up from bin
    // to usr and down into share.
    EXPECT_EQ(found_for(installed / "bin" / "dalmiro-cli"), installed / "share" / "dalmiro" / "tessdata");

    const fs::path build = temp / "build";
    fs::create_directories(build / "cli");
    model_in(build / "tessdata");
    EXPECT_EQ(found_for(build / "cli" / "dalmiro-cli"), build / "tessdata");

    // Both the program's folder and its parent hold a model here, and the one beside the program
    // must win. The ñ checks that the path survives the trip through UTF-8.
    const fs::path year = temp / text::path_from_utf8("Año");
    const fs::path beside = year / "Dalmiro";
    model_in(beside / "tessdata");
    model_in(year / "tessdata");
    EXPECT_EQ(found_for(beside / "dalmiro.exe"), beside / "tessdata");

    // Its parent is the temporary root, so a model put directly in a tessdata folder there would
    // be found through the build-tree rule and break this case.
    const fs::path nowhere = temp / text::path_from_utf8("vacío");
    fs::create_directories(nowhere);
    EXPECT_EQ(find_tessdata_dir(text::utf8_from_path(nowhere / "dalmiro")), "");
}

}  // namespace
}  // namespace dalmiro::f29
