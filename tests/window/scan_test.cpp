// Scanned F29s from the window: a clean scan is listed as read from an image
// and runs like a text PDF; what OCR is unsure of is asked before the run,
// and only when nothing else stands in the way.

#include "report/period_sheet.hpp"
#include "run/folder_check.hpp"
#include "support/pdf_builder.hpp"
#include "support/scans.hpp"
#include "support/sii_documents.hpp"
#include "window/status_lines.hpp"
#include "window_test_support.hpp"
#include "workbook/model.hpp"

#include <string>

namespace dalmiro::testing {
namespace {

using Model = window::CheckModel;

class ScanWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        services_.tessdata = tessdata_dir().string();
    }

    // The scan of a sample March 2025 form at `target`; `blot` inks over the
    // right list's amounts, which OCR then cannot be sure of.
    static void scan_into(const fs::path& target, bool blot) {
        PdfBuilder pdf = sii_form_pdf(sample_form("202503", "8400000006", 2));
        if (blot) pdf.rect(470, 200, 560, 420, true);
        const fs::path text = target.parent_path() / "texto.tmp";
        pdf.save(text);
        save_scan(text, target, {300, blot ? 0.4 : 0, 0, 1});
        fs::remove(text);
    }

    static bool workbook_written(const fs::path& folder) { return fs::exists(folder / "Kestrova.xlsx"); }
};

TEST_F(ScanWindowTest, ACleanScanIsListedAsReadFromAnImageAndRunsAtOnce) {
    const fs::path folder = make_folder("escaneado");
    scan_into(folder / "F29 marzo 2025.pdf", false);
    auto window = main_screen();
    choose(*window, folder);

    const Model& model = window->check_model();
    ASSERT_EQ(model.row_count(0), 1);
    EXPECT_EQ(model.state(0, 0), Model::RowState::from_image);
    const run::FolderCheck check = run::check_folder(folder.string(), {.tessdata_dir = services_.tessdata});
    EXPECT_EQ(model.texts(0, 0)[Model::kStatus], QString::fromStdString(check.entries.at(0).message()));
    EXPECT_EQ(model.texts(0, 0)[Model::kPeriodo], QStringLiteral("202503"));
    EXPECT_EQ(run_button(*window).text(), QStringLiteral("INICIAR PROCESAMIENTO"));

    run_button(*window).click();
    wait_for_run(*window);
    EXPECT_TRUE(services_.confirmations.empty());
    ASSERT_TRUE(workbook_written(folder)) << status(*window).toStdString();
    const workbook::Workbook book = workbook::load(folder / "Kestrova.xlsx");
    bool noted = false;
    for (const workbook::Sheet& sheet : book.sheets)
        for (int r = 0; r < sheet.row_count(); ++r)
            if (const auto* cell = sheet.find(r, 0); cell && cell->text == report::kImageNote) noted = true;
    EXPECT_TRUE(noted);
}

// Refused, nothing is written and the question comes again; accepted, the
// folder is checked again with the reading accepted and the run follows.
TEST_F(ScanWindowTest, WhatOcrIsUnsureOfIsAskedBeforeTheRun) {
    const fs::path folder = make_folder("manchado");
    scan_into(folder / "F29 marzo 2025.pdf", true);
    auto window = main_screen();
    choose(*window, folder);

    EXPECT_EQ(window->check_model().state(0, 0), Model::RowState::problem);
    EXPECT_TRUE(status(*window).contains(QStringLiteral("El OCR no está seguro"))) << status(*window).toStdString();
    EXPECT_EQ(run_button(*window).text(), QStringLiteral("Revisar la lectura de 1 PDF escaneado…"));
    ASSERT_TRUE(run_button(*window).isEnabled());

    services_.confirm_answer = false;
    run_button(*window).click();
    ASSERT_EQ(services_.confirmations.size(), 1u);
    const Shown& asked = services_.confirmations[0];
    EXPECT_EQ(asked.title, QStringLiteral("Lectura de PDF escaneados"));
    EXPECT_TRUE(asked.details.startsWith(QStringLiteral("F29 marzo 2025.pdf: Revise en la imagen ")))
        << asked.details.toStdString();
    EXPECT_FALSE(window->controller().running());
    EXPECT_FALSE(workbook_written(folder));
    EXPECT_EQ(run_button(*window).text(), QStringLiteral("Revisar la lectura de 1 PDF escaneado…"));

    services_.confirm_answer = true;
    run_button(*window).click();
    ASSERT_EQ(services_.confirmations.size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workbook_written(folder) && !window->controller().running(); }, 30000))
        << status(*window).toStdString();
    EXPECT_EQ(services_.message_lines().back(), QStringLiteral("Éxito | Archivo generado: Kestrova.xlsx"));

    // Another folder chosen forgets the acceptance.
    const fs::path again = make_folder("manchado otra vez");
    scan_into(again / "F29 marzo 2025.pdf", true);
    choose(*window, again);
    EXPECT_EQ(run_button(*window).text(), QStringLiteral("Revisar la lectura de 1 PDF escaneado…"));
}

// A doubt beside a problem OCR has nothing to do with: nothing to accept
// until the other is solved.
TEST_F(ScanWindowTest, ADoubtBesideAnotherProblemCannotBeAccepted) {
    const fs::path folder = make_folder("manchado y roto");
    scan_into(folder / "F29 marzo 2025.pdf", true);
    write_file(folder / "roto.pdf", "no es un PDF");
    auto window = main_screen();
    choose(*window, folder);

    EXPECT_FALSE(run_button(*window).isEnabled());
    EXPECT_FALSE(run_button(*window).text().startsWith(QStringLiteral("Revisar la lectura")))
        << run_button(*window).text().toStdString();
    run_button(*window).click();
    EXPECT_TRUE(services_.confirmations.empty());
    EXPECT_FALSE(workbook_written(folder));
}

}  // namespace
}  // namespace dalmiro::testing
