// A Carpeta Tributaria in a folder: each of its declarations goes through the
// folder's rules like a single F29 does (one taxpayer, one declaration per
// period, amendments), its months without declaration are named, and the
// same declaration twice counts once.

#include "recording_listener.hpp"
#include "run/folder_check.hpp"
#include "run/folders.hpp"
#include "run/job.hpp"
#include "run/messages.hpp"
#include "support/files.hpp"
#include "support/sii_documents.hpp"
#include "support/workbook_diff.hpp"
#include "workbook/model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using dalmiro::run::FailureKind;
using dalmiro::run::NoteKind;
using dalmiro::testing::Carpeta;
using dalmiro::testing::CarpetaMonth;
using dalmiro::testing::SiiForm;

namespace {

const std::string kRut = "76.123.456-0";
const std::string kOtherRut = "77.654.321-5";

// Four months, newest first: one without declaration.
Carpeta small_carpeta(const std::string& rut = kRut, const std::string& emitter = "76123456-0") {
    Carpeta c;
    c.emitter_rut = emitter;
    const std::vector<std::string> periods{"202504", "202503", "202502", "202501"};
    for (std::size_t k = 0; k < periods.size(); ++k) {
        CarpetaMonth m{periods[k], std::nullopt, false};
        if (k != 1) {
            m.form = dalmiro::testing::sample_form(periods[k], std::to_string(8400000006LL - 1000 * k),
                                                   static_cast<int>(k) + 1);
            m.form->rut = rut;
        }
        c.months.push_back(std::move(m));
    }
    c.f22_years = {2024};
    return c;
}

std::vector<std::string> sheet_names(const fs::path& book) {
    std::vector<std::string> names;
    for (const auto& s : dalmiro::workbook::load(book).sheets) names.push_back(s.name);
    return names;
}

struct Verdicts {
    std::vector<std::string> problems;  // "source: kind"
    std::vector<std::string> notes;  // "source: kind"
};

Verdicts verdicts_of(const dalmiro::run::FolderCheck& check) {
    Verdicts v;
    for (const auto& e : check.entries) {
        const std::string where = dalmiro::run::source_name(e.source) + ": ";
        if (e.failure) v.problems.push_back(where + dalmiro::run::failure_code(e.failure->kind));
        if (e.note) {
            const char* kind = e.note->kind == NoteKind::copy        ? "copy"
                               : e.note->kind == NoteKind::set_aside ? "set_aside"
                                                                     : "missing_month";
            v.notes.push_back(where + kind);
        }
    }
    return v;
}

const std::string kCarpeta = "Carpeta Tributaria 76123456-0.pdf";

// Where things land in a case's folder: the page of each month of the
// Carpeta, and the folder's listing order.
struct Layout {
    std::vector<int> pages;  // small_carpeta()'s months
    std::vector<std::string> order;
    // "Carpeta Tributaria 76123456-0.pdf, pág. N" for the k-th month.
    std::string month(std::size_t k) const { return kCarpeta + ", pág. " + std::to_string(pages.at(k)); }
    bool listed_before(const std::string& a, const std::string& b) const {
        return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
    }
};

using Expected = std::function<std::vector<std::string>(const Layout&)>;

struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> make;
    bool latest_amendment = false;
    Expected problems;  // "source: kind", in listing order
    Expected notes;
    // Written by a run that succeeds; a run that stops writes no Detalle
    // sheet, and what it wrote before depends on the listing order.
    std::vector<std::string> sheets;
};

std::vector<std::string> none(const Layout&) { return {}; }

std::vector<Case> cases() {
    const auto carpeta = [](const fs::path& d, const Carpeta& c) { carpeta_pdf(c).save(d / kCarpeta); };
    const auto single = [](const fs::path& d, const std::string& name, SiiForm form) {
        dalmiro::testing::sii_form_pdf(form).save(d / name);
    };
    // The Carpeta beside another folio for its January 2025.
    const auto with_another_folio = [=](const fs::path& d) {
        const Carpeta c = small_carpeta();
        SiiForm later = *c.months[3].form;
        later.folio = "8500000006";
        single(d, "F29 enero 2025 bis.pdf", later);
        carpeta(d, c);
    };
    return {
        {"a Carpeta alone",
         [=](const fs::path& d) { carpeta(d, small_carpeta()); },
         false,
         none,
         [](const Layout& l) { return std::vector<std::string>{l.month(1) + ": missing_month"}; },
         {"Detalle", "202501", "202502", "202504"}},
        // The same declaration as a single PDF and in the Carpeta: taken once.
        {"the same declaration twice",
         [=](const fs::path& d) {
             const Carpeta c = small_carpeta();
             single(d, "F29 enero 2025.pdf", *c.months[3].form);
             carpeta(d, c);
         },
         false,
         none,
         // The one listed second is the copy.
         [](const Layout& l) {
             if (l.listed_before("F29 enero 2025.pdf", kCarpeta))
                 return std::vector<std::string>{l.month(1) + ": missing_month", l.month(3) + ": copy"};
             return std::vector<std::string>{l.month(1) + ": missing_month", "F29 enero 2025.pdf: copy"};
         },
         {"Detalle", "202501", "202502", "202504"}},
        // Another folio for one of the Carpeta's periods: one period, two
        // declarations, until the latest amendment is kept.
        {"another declaration of a Carpeta's period",
         with_another_folio,
         false,
         [](const Layout& l) {
             return std::vector<std::string>{l.listed_before("F29 enero 2025 bis.pdf", kCarpeta)
                                                 ? l.month(3) + ": duplicate_period"
                                                 : "F29 enero 2025 bis.pdf: duplicate_period"};
         },
         [](const Layout& l) { return std::vector<std::string>{l.month(1) + ": missing_month"}; },
         {}},
        {"another declaration of a Carpeta's period, latest amendment",
         with_another_folio,
         true,
         none,
         // The Carpeta's, of the lower folio, is set aside wherever it is listed.
         [](const Layout& l) {
             return std::vector<std::string>{l.month(1) + ": missing_month", l.month(3) + ": set_aside"};
         },
         {"Detalle", "202501", "202502", "202504"}},
        // Two single PDFs of one taxpayer outvote a Carpeta of another.
        {"a Carpeta of another taxpayer",
         [=](const fs::path& d) {
             SiiForm a = dalmiro::testing::sample_form("202410", "8100000006");
             a.rut = kOtherRut;
             SiiForm b = dalmiro::testing::sample_form("202411", "8200000006");
             b.rut = kOtherRut;
             single(d, "F29 octubre 2024.pdf", a);
             single(d, "F29 noviembre 2024.pdf", b);
             carpeta(d, small_carpeta());
         },
         false,
         [](const Layout& l) {
             return std::vector<std::string>{l.month(0) + ": other_taxpayer", l.month(2) + ": other_taxpayer",
                                             l.month(3) + ": other_taxpayer"};
         },
         [](const Layout& l) { return std::vector<std::string>{l.month(1) + ": missing_month"}; },
         {}},
        // A declaration of another RUT than the Carpeta's own.
        {"a declaration of another RUT in the Carpeta",
         [=](const fs::path& d) {
             Carpeta c = small_carpeta();
             c.months[2].form->rut = kOtherRut;
             carpeta(d, c);
         },
         false,
         [](const Layout& l) { return std::vector<std::string>{l.month(2) + ": other_emitter"}; },
         [](const Layout& l) { return std::vector<std::string>{l.month(1) + ": missing_month"}; },
         {}},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Carpetas : public ::testing::TestWithParam<Case> {
protected:
    dalmiro::testing::TempDir temp_{"dalmiro-carpeta"};
    const fs::path& dir = temp_.path();
};

// The check names what the run stops at, the run writes what the check
// allows, and the Carpeta's own lines are named in both.
TEST_P(Carpetas, EachDeclarationGoesThroughTheFolderRules) {
    const Case& c = GetParam();
    c.make(dir);
    const dalmiro::run::FolderCheck check =
        dalmiro::run::check_folder(dir.string(), {.latest_amendment = c.latest_amendment});
    const Layout layout{dalmiro::testing::carpeta_month_pages(small_carpeta()), dalmiro::run::list_pdfs(dir.string())};
    const Verdicts v = verdicts_of(check);
    const std::vector<std::string> problems = c.problems(layout);
    EXPECT_EQ(v.problems, problems);
    EXPECT_EQ(v.notes, c.notes(layout));

    dalmiro::testing::RecordingListener listener;
    dalmiro::run::run_folder(dir.string(), listener, {.latest_amendment = c.latest_amendment});
    ASSERT_EQ(listener.outcomes.size(), 1u);
    const dalmiro::run::FolderOutcome& outcome = listener.outcomes.front();
    EXPECT_EQ(outcome.ending == dalmiro::run::Ending::success, problems.empty());
    if (!problems.empty()) {
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(dalmiro::run::source_name(outcome.failure->source) + ": " +
                      dalmiro::run::failure_code(outcome.failure->kind),
                  problems.front());
    }
    // Every note of the check is a line of the run (as far as the run went).
    for (const auto& e : check.entries) {
        if (!e.note || !problems.empty()) continue;
        const std::string line = "line " + dalmiro::run::describe(*e.note);
        EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), line), listener.events.end()) << line;
    }
    if (problems.empty()) {
        EXPECT_EQ(sheet_names(dir / "Kestrova.xlsx"), c.sheets);
    } else if (fs::exists(dir / "Kestrova.xlsx")) {
        const std::vector<std::string> written = sheet_names(dir / "Kestrova.xlsx");
        EXPECT_EQ(std::count(written.begin(), written.end(), "Detalle"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(InAFolder, Carpetas, ::testing::ValuesIn(cases()), [](const auto& param_info) {
    std::string name = param_info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
});

// A Carpeta split into single pages writes the same workbook; two years of
// months make the Detalle sheet of several years.
TEST(CarpetaSplit, WritesTheWorkbookOfItsPages) {
    dalmiro::testing::TempDir temp{"dalmiro-carpeta-split"};
    const fs::path whole = temp.path() / "carpeta", pages = temp.path() / "paginas";
    fs::create_directories(whole);
    fs::create_directories(pages);
    const Carpeta c = dalmiro::testing::long_carpeta();
    carpeta_pdf(c).save(whole / "Carpeta Tributaria.pdf");
    int declared = 0;
    for (const CarpetaMonth& m : c.months)
        if (m.form) {
            dalmiro::testing::sii_form_pdf(*m.form).save(pages / ("F29 " + m.periodo + ".pdf"));
            ++declared;
        }
    for (const fs::path& folder : {whole, pages}) {
        dalmiro::testing::RecordingListener listener;
        dalmiro::run::run_folder(folder.string(), listener);
        ASSERT_EQ(listener.outcomes.at(0).ending, dalmiro::run::Ending::success)
            << ::testing::PrintToString(listener.events);
    }
    const auto a = dalmiro::workbook::load(whole / "Kestrova.xlsx");
    const auto b = dalmiro::workbook::load(pages / "Kestrova.xlsx");
    EXPECT_EQ(a.sheets.size(), static_cast<std::size_t>(declared + 1));
    EXPECT_EQ(dalmiro::testing::diff_workbooks(b, a), std::vector<std::string>{});
    // 24 months from October 2023: the totals row follows the last period.
    const dalmiro::workbook::Sheet* detalle = a.find("Detalle");
    ASSERT_NE(detalle, nullptr);
    EXPECT_GT(detalle->row_count(), 15);
}

}  // namespace
