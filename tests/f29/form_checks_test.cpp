// The form's arithmetic: every check holds on every declaration of the shared
// samples, and each one fails, naming its codes, when one of its lines is off.

#include "f29/declaration.hpp"
#include "f29/form_checks.hpp"
#include "support/fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace dalmiro::f29 {
namespace {

namespace fs = std::filesystem;

// Gathers the PDFs of both sample folders, at any depth. Directory iteration has no guaranteed
// order, so the sort keeps the run and its traces the same on every machine.
std::vector<fs::path> text_samples() {
    std::vector<fs::path> pdfs;
    for (const fs::path& dir : {testing::fixtures_dir() / "cases", testing::real_layout_dir()})
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
    std::sort(pdfs.begin(), pdfs.end());
    return pdfs;
}

TEST(FormChecks, HoldOnEveryDeclarationOfTheSamples) {
    int declarations = 0;
    for (const fs::path& pdf : text_samples()) {
        SCOPED_TRACE(pdf.string());
        // The loop keeps the temporary document alive because it ranges directly over its data
        // member. Through an accessor returning a reference, the document could be gone before the
        // first pass.
        for (const Declaration& d : read_document(pdf.string()).declarations) {
            // Without sections there is no arithmetic to check. Such a declaration is not counted
            // either, so the minimum below also notices when many samples stop being read.
            if (!d.sections) continue;
            ++declarations;
            for (const FailedCheck& f : failed_checks(*d.sections))
                ADD_FAILURE() << "page " << d.first_page << ": " << check_formula(f.kind);
        }
    }
    // The four writers' samples, the real layout's three folders and the
    // Carpeta's ten declarations.
    EXPECT_GE(declarations, 50);
}

// January 2023 of the real layout, as its form prints it (right list, left
// list, payment block).
Sections january() {
    Sections s;
    // The amounts must agree with each other, since every off case starts from them: 520 + 525 +
    // 544 = 3.897.625 + 500.140 + 0 = 4.397.765, the 537, and 538 - 537 = 2.222.271, the 089.
    for (const auto& [c, v] : std::vector<std::pair<const char*, const char*>>{{"502", "6.620.036"},
                                                                               {"538", "6.620.036"},
                                                                               {"562", "336"},
                                                                               {"520", "3.897.625"},
                                                                               {"525", "500.140"},
                                                                               {"544", "0"},
                                                                               {"779", "0"},
                                                                               {"537", "4.397.765"},
                                                                               {"089", "2.222.271"},
                                                                               {"062", "34.842"},
                                                                               {"595", "2.261.113"},
                                                                               {"547", "2.261.113"}})
        s.right.push_back(CodeRow::table(c, "glosa", v));
    // 563 at the rate in 115 gives 062: 0.1 % of 34.842.295 is 34.842,295, printed 34.842. Then
    // 089 + 062 + 155 + 151 = 2.222.271 + 34.842 + 1.250 + 2.750 = 2.261.113, the 595.
    for (const auto& [c, v] : std::vector<std::pair<const char*, const char*>>{{"503", "9"},
                                                                               {"511", "4.397.765"},
                                                                               {"155", "1.250"},
                                                                               {"151", "2.750"},
                                                                               {"563", "34.842.295"},
                                                                               {"115", "0.1"}})
        s.left.push_back(CodeRow::table(c, "glosa", v));
    s.payment.push_back(CodeRow::table("91", "TOTAL A PAGAR DENTRO DEL PLAZO LEGAL", "2.261.113"));
    return s;
}

// Overwrites the value in every row with this code, whichever list holds it. Codes are compared as
// text, so "89" does not find "089", and a code that no row has changes nothing.
void set(Sections& s, const std::string& code, const std::string& value) {
    for (RowList* rows : {&s.right, &s.left, &s.payment})
        for (CodeRow& row : *rows)
            if (row.codigo == code) row.valor = value;
}

// One line of january() replaced, and the checks that must then fail. Both the order of the checks
// and the order of the codes inside each one count in the comparison.
struct OffCase {
    const char* name;
    const char* code;
    const char* value;
    std::vector<FailedCheck> failed;
};

class FormChecksOff : public ::testing::TestWithParam<OffCase> {};

TEST_P(FormChecksOff, NameTheirCodes) {
    Sections s = january();
    // The untouched form has to pass first; otherwise a failure below could not be put down to the
    // one changed line.
    ASSERT_TRUE(failed_checks(s).empty());
    set(s, GetParam().code, GetParam().value);
    EXPECT_EQ(failed_checks(s), GetParam().failed);
}

using K = FormCheckKind;
// With 089 at 2.222.277 the parts of 595 add up to 2.261.119, 6 above it, and front_subtotal
// fails. With 062 at 34.042 they add up to 2.260.313, 800 below it, and only ppm is expected:
// parts that fall short of 595 are not reported.
const OffCase kOffCases[] = {
    // A digit of a total read wrong shows in the totals it makes and is made of.
    {"debits_total_too_small",
     "538",
     "5.620.036",
     {{K::debits_total, {"538", "502"}}, {K::vat_payable, {"089", "538", "537"}}}},
    {"credits_total_too_small",
     "537",
     "3.397.765",
     {{K::credits_total, {"537", "520", "525", "544"}}, {K::vat_payable, {"089", "538", "537"}}}},
    {"vat_payable",
     "089",
     "2.222.277",
     {{K::vat_payable, {"089", "538", "537"}}, {K::front_subtotal, {"595", "089", "062", "151", "155"}}}},
    {"ppm", "062", "34.042", {{K::ppm, {"062", "563", "115"}}}},
    {"front_subtotal", "595", "2.251.113", {{K::front_subtotal, {"595", "089", "062", "151", "155"}}}},
    {"determined_total",
     "547",
     "2.261.013",
     {{K::determined_total, {"595", "547"}}, {K::payable_on_time, {"91", "547"}}}},
    {"payable_on_time", "91", "2.261.118", {{K::payable_on_time, {"91", "547"}}}},
    // A value that is no amount leaves its checks unmade.
    {"not_an_amount", "089", "S/I", {}},
};
// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FormChecksOff, ::testing::ValuesIn(kOffCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FormChecks, CreditCarriedAndLatePayment) {
    Sections s;
    // Credits exceed debits here: 1.500 - 1.000 = 500 goes to 077, and 089 stays at 0.
    s.right = {CodeRow::table("538", "g", "1.000"), CodeRow::table("537", "g", "1.500"),
               CodeRow::table("077", "g", "500"), CodeRow::table("089", "g", "0")};
    // 795 is subtracted from the late total: 398.576 + 0 + 14.350 - 10.045 = 402.881.
    s.payment = {CodeRow::table("91", "g", "398.576"), CodeRow::table("92", "g", "0"),
                 CodeRow::table("93", "g", "14.350"), CodeRow::table("795", "g", "10.045"),
                 CodeRow::table("94", "g", "402.881")};
    EXPECT_TRUE(failed_checks(s).empty());
    s.right[2].valor = "50";
    s.payment[4].valor = "402.887";
    // A total only 6 too high is already reported. The changed 077 brings no vat_payable failure,
    // as 089 is still 0.
    EXPECT_EQ(failed_checks(s), (std::vector<FailedCheck>{{K::credit_carried, {"077", "537", "538"}},
                                                          {K::payable_late, {"94", "91", "92", "93", "795"}}}));
}

TEST(FormChecks, CodesWithoutLeadingZerosAndARateWithAComma) {
    Sections s;
    s.right = {CodeRow::table("538", "g", "14.176.976"), CodeRow::table("537", "g", "6.655.009"),
               CodeRow::table("89", "g", "7.521.967"), CodeRow::table("62", "g", "1.902.714")};
    // 2,5 % of 76.108.554 is 1.902.713,85, which the form rounds to 1.902.714. In a rate both the
    // comma and the point mark decimals, while in an amount the point groups thousands.
    s.left = {CodeRow::table("563", "g", "76.108.554"), CodeRow::table("115", "g", "2,5")};
    EXPECT_TRUE(failed_checks(s).empty());
    s.left[1].valor = "2.6";
    // The failed check names the code as the row prints it, "62" and not "062".
    EXPECT_EQ(failed_checks(s), (std::vector<FailedCheck>{{K::ppm, {"62", "563", "115"}}}));
}

}  // namespace
}  // namespace dalmiro::f29
