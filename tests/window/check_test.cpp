// The window's check of the chosen folders: every problem at once, nothing
// written while one stands, amendments, copies, several folders, the list's
// order and columns, the status line, the result and the keyboard.

#include "run/folder_check.hpp"
#include "run/messages.hpp"
#include "support/fixtures.hpp"
#include "support/pdf_builder.hpp"
#include "window/check_view.hpp"
#include "window/status_lines.hpp"
#include "window/theme.hpp"
#include "window_test_support.hpp"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace dalmiro::testing {
namespace {

using Model = window::CheckModel;

// Looks at the folder's direct entries only, so a workbook in a subfolder does not count, and the
// extension must be exactly ".xlsx" in lower case.
bool has_workbook(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".xlsx") return true;
    return false;
}

// (file, message) of every line `check` gives for the folder, in any order.
std::multiset<std::pair<std::string, std::string>> check_lines(const fs::path& folder, bool latest = false) {
    // A multiset drops the order, which the window changes by sorting, but keeps repeats: two
    // files with the same name and message must appear twice on both sides. The lines come from
    // run::check_folder itself, so a test that compares them with model_lines finds the window
    // adding, losing or rewording a line.
    std::multiset<std::pair<std::string, std::string>> lines;
    for (const run::EntryCheck& e :
         run::check_folder(text::utf8_from_path(folder), {.latest_amendment = latest}).entries)
        lines.emplace(run::source_name(e.source), e.message());
    return lines;
}

std::multiset<std::pair<std::string, std::string>> model_lines(const window::MainWindow& window,
                                                               std::size_t folder = 0) {
    // The same pairs as check_lines gives, read from the rows the window holds for the folder at
    // this position; the two results can be compared directly.
    std::multiset<std::pair<std::string, std::string>> lines;
    const Model& model = window.check_model();
    for (int r = 0; r < model.row_count(folder); ++r)
        lines.emplace(run::source_name(model.entry(folder, r).source), model.entry(folder, r).message());
    return lines;
}

// A folder of good months and three files that would stop a run.
fs::path make_messy(const fs::path& folder) {
    // Three different ways to be unreadable as a declaration: a file with no bytes, plain text
    // under a .pdf name, and a real PDF whose only page is an image. The folder is returned so
    // that the call can wrap make_clean_folder.
    write_file(folder / text::path_from_utf8("vacío.pdf"), "");
    write_file(folder / "nota.pdf", "Recordar pagar el IVA");
    PdfBuilder().image_page().save(folder / "escaneo.pdf");
    return folder;
}

TEST_F(WindowTest, AMessyFolderShowsEveryProblemFirstAndNothingIsWrittenUntilTheyAreFixed) {
    const fs::path folder = make_messy(make_clean_folder("Kestrova clientes", 3));
    auto window = main_screen();
    choose(*window, folder);

    // One row per PDF, with what `check` says of it; problems first, then the months in order.
    const Model& model = window->check_model();
    EXPECT_EQ(model_lines(*window), check_lines(folder));
    // Three good months plus the three files of make_messy. The ASSERT stops the test here on
    // another count, since the lines below read rows 0 to 5 by position.
    ASSERT_EQ(model.row_count(0), 6);
    // Rows 0, 1 and 2 must be problems and rows 3, 4 and 5 must not be, which checks the sorting
    // and the judging in one comparison.
    for (int r = 0; r < 6; ++r) EXPECT_EQ(model.state(0, r) == Model::RowState::problem, r < 3) << r;
    EXPECT_EQ(model.texts(0, 3)[Model::kPeriodo], QStringLiteral("202301"));
    EXPECT_EQ(model.texts(0, 5)[Model::kPeriodo], QStringLiteral("202303"));
    // One notation for a value a row does not have, rows included.
    for (int r = 0; r < 3; ++r) {
        const QStringList texts = model.texts(0, r);
        for (int c : {Model::kPeriodo, Model::kFolio, Model::kRut, Model::kTipo, Model::kRows})
            EXPECT_EQ(texts[c], QStringLiteral("-")) << r << " " << c;
    }

    // The start button says why it cannot start, and a press writes nothing.
    EXPECT_EQ(run_button(*window).text(), QStringLiteral("Hay 3 problemas: corríjalos y vuelva a revisar"));
    EXPECT_FALSE(run_button(*window).isEnabled());
    // Called directly because a disabled button cannot be pressed: the refusal has to be in
    // start_run as well, or another path to it, such as the keyboard, could start a run while
    // problems stand.
    window->start_run();
    EXPECT_FALSE(window->controller().running());
    EXPECT_FALSE(has_workbook(folder));
    EXPECT_EQ(status(*window), QStringLiteral("❌ Corrija los archivos marcados y pulse «Revisar de nuevo»."));

    // Fixed: two files taken out, one left. "Revisar de nuevo" reads again.
    fs::remove(folder / text::path_from_utf8("vacío.pdf"));
    // With two of the three bad files gone, nota.pdf remains, so the button's text must change to
    // the singular "1 problema: corríjalo".
    fs::remove(folder / "escaneo.pdf");
    recheck_button(*window).click();
    wait_for_check(*window);
    EXPECT_EQ(run_button(*window).text(), QStringLiteral("Hay 1 problema: corríjalo y vuelva a revisar"));
    fs::remove(folder / "nota.pdf");
    recheck_button(*window).click();
    wait_for_check(*window);
    EXPECT_EQ(run_button(*window).text(), QStringLiteral("INICIAR PROCESAMIENTO"));
    EXPECT_TRUE(run_button(*window).isEnabled());
    EXPECT_EQ(status(*window), QStringLiteral("✅ 3 PDF revisados, todo en orden. Listo para comenzar."));
    // The check has now passed and still no workbook exists: only a run may leave one in the
    // folder.
    EXPECT_FALSE(has_workbook(folder));
}

TEST_F(WindowTest, AnotherTaxpayersFileShowsItsOwnRut) {
    const fs::path folder = make_clean_folder("mezcla", 3);
    // Three files of one taxpayer against one of another make this file the odd one out. Its
    // period, 202304, is later than the three good months, so calendar order alone would list it
    // last; finding it in row 0 shows that problems go first.
    write_declaration(folder / "A_otro.pdf", "202304", {}, {}, "9123456799", "11.111.111-1");
    auto window = main_screen();
    choose(*window, folder);
    EXPECT_EQ(model_lines(*window), check_lines(folder));
    const Model& model = window->check_model();
    for (int r = 0; r < model.row_count(0); ++r) {
        const QStringList row = model.texts(0, r);
        const bool other = row[Model::kFile] == QStringLiteral("A_otro.pdf");
        // Compared for every row, so the test fails both when the foreign file goes unmarked and
        // when one of the majority's files is marked with it.
        EXPECT_EQ(model.state(0, r) == Model::RowState::problem, other) << row.join(u'|').toStdString();
        if (other) {
            EXPECT_EQ(r, 0);  // problems first
            // The row shows the RUT read from the file, not the one the rest of the folder shares,
            // and the message names it too.
            EXPECT_EQ(row[Model::kRut], QStringLiteral("11.111.111-1"));
            EXPECT_TRUE(row[Model::kStatus].contains(QStringLiteral("11.111.111-1")))
                << row[Model::kStatus].toStdString();
        }
    }
    EXPECT_FALSE(run_button(*window).isEnabled());
}

// One file of each of two taxpayers: a tie, said as a tie, never "la mayoría".
TEST_F(WindowTest, ATieOfTwoTaxpayersIsSaidAsATie) {
    const fs::path folder = make_clean_folder("empate", 1);
    // One file against one leaves no majority to measure by, so the message has to say that each
    // taxpayer has as many files as the other.
    write_declaration(folder / "B_otro.pdf", "202302", {}, {}, "9123456799", "11.111.111-1");
    auto window = main_screen();
    choose(*window, folder);
    const Model& model = window->check_model();
    ASSERT_EQ(model.row_count(0), 2);
    EXPECT_EQ(model.state(0, 0), Model::RowState::problem);
    const QString said = model.texts(0, 0)[Model::kStatus];
    EXPECT_TRUE(said.contains(QStringLiteral("tantos archivos"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("mayoría"))) << said.toStdString();
}

TEST_F(WindowTest, TheAmendmentBoxSetsTheOriginalAsideAndTheRunKeepsTheAmendment) {
    const fs::path folder = make_clean_folder("rectificatoria", 2);
    // A second declaration of a month that make_clean_folder already wrote as F29_202302.pdf, so
    // the folder holds three PDFs for two periods.
    write_declaration(folder / "F29_202302_rect.pdf", "202302", {}, {}, "9123456790");
    auto window = main_screen();
    choose(*window, folder);
    EXPECT_TRUE(amendment_box(*window).isVisible());
    EXPECT_EQ(amendment_box(*window).text(),
              QStringLiteral("Usar solo la rectificatoria más reciente de cada período"));
    EXPECT_FALSE(run_button(*window).isEnabled());  // two declarations of 202302

    // The click starts a new check with the option on, and the model is read only after that check
    // ends; before then its rows would still be those of the earlier one.
    amendment_box(*window).click();
    wait_for_check(*window);
    EXPECT_TRUE(window->controller().latest_amendment());
    EXPECT_EQ(model_lines(*window), check_lines(folder, true));
    const Model& model = window->check_model();
    // Records that the loop met a noted row at all. Without it the expectations inside the loop
    // would pass when no row was set aside.
    bool set_aside = false;
    for (int r = 0; r < model.row_count(0); ++r) {
        if (model.state(0, r) != Model::RowState::noted) continue;
        set_aside = true;
        EXPECT_EQ(model.texts(0, r)[Model::kFile], QStringLiteral("F29_202302.pdf"));
        // The original's message names the file that replaces it, so the user can see which of the
        // two is kept.
        EXPECT_TRUE(model.texts(0, r)[Model::kStatus].contains(QStringLiteral("F29_202302_rect.pdf")));
    }
    EXPECT_TRUE(set_aside);
    ASSERT_TRUE(run_button(*window).isEnabled());

    // Choosing the same folder again keeps the box as it was.
    choose(*window, folder);
    EXPECT_TRUE(amendment_box(*window).isVisible());
    EXPECT_TRUE(amendment_box(*window).isChecked());
    EXPECT_TRUE(window->controller().latest_amendment());
    ASSERT_TRUE(run_button(*window).isEnabled());

    run_button(*window).click();
    wait_for_run(*window);
    ASSERT_EQ(window->controller().outcomes().size(), 1u);
    EXPECT_EQ(window->controller().outcomes()[0].ending, run::Ending::success);
    // Three PDFs but two sheets, 202301 and 202302: the original set aside does not get a sheet of
    // its own.
    EXPECT_EQ(window->controller().outcomes()[0].sheets, 2u);  // one sheet per period

    // Another folder: the box starts unchecked again.
    choose(*window, make_clean_folder("otra", 2));
    // The choice belongs to the folder it was made for. This one has a single declaration per
    // month, so the box is hidden as well as cleared, and the controller's option must go back
    // with it; a hidden box left on would still affect the next check.
    EXPECT_FALSE(amendment_box(*window).isChecked());
    EXPECT_FALSE(amendment_box(*window).isVisible());
    EXPECT_FALSE(window->controller().latest_amendment());
}

// The same declaration twice is a copy, counted once: no amendment to choose.
TEST_F(WindowTest, AnExactCopyIsCountedOnceAndOffersNoAmendment) {
    const fs::path folder = make_clean_folder("copias", 2);
    // A byte for byte copy under another name has the same folio, RUT and period as the file it
    // came from, which is what separates it from an amendment.
    fs::copy_file(folder / "F29_202302.pdf", folder / "F29_202302 (1).pdf");
    auto window = main_screen();
    choose(*window, folder);
    EXPECT_FALSE(amendment_box(*window).isVisible());
    EXPECT_TRUE(run_button(*window).isEnabled());
    const Model& model = window->check_model();
    int copies = 0;
    // The note is optional, so its presence is tested before its kind is read. The count must be 1
    // and not 2: one of the two files stays as the declaration that is used, and only the other is
    // called a copy.
    for (int r = 0; r < model.row_count(0); ++r)
        if (model.entry(0, r).note && model.entry(0, r).note->kind == run::NoteKind::copy) ++copies;
    EXPECT_EQ(copies, 1);
}

TEST(AmendmentPairs, TwoFoliosOfOnePeriodAreAPairAndACopyIsNot) {
    // Fills only the fields that identify a declaration: file, RUT, period and folio. The others
    // keep their defaults, so the table below changes nothing else between its cases.
    const auto entry = [](const char* file, const char* rut, const char* periodo, const char* folio) {
        return run::EntryCheck{.source = run::Source{file}, .folio = folio, .rut = rut, .periodo = periodo};
    };
    struct Case {
        const char* name;
        std::vector<run::EntryCheck> entries;
        bool pair;
    };
    // A pair needs the same RUT, the same period and two different folios. Each negative case
    // breaks one of those conditions and keeps the others, and the third case shows that dots and
    // the case of the K do not make two RUTs: "76.543.210-K" and "76543210-k" are one.
    const Case cases[] = {
        {"dos folios del período", {entry("a", "1-9", "202302", "10"), entry("b", "1-9", "202302", "11")}, true},
        {"copia exacta", {entry("a", "1-9", "202302", "10"), entry("b", "1-9", "202302", "10")}, false},
        {"RUT escrito de otra forma",
         {entry("a", "76.543.210-K", "202302", "10"), entry("b", "76543210-k", "202302", "11")},
         true},
        {"otro período", {entry("a", "1-9", "202302", "10"), entry("b", "1-9", "202303", "11")}, false},
        {"otro RUT", {entry("a", "1-9", "202302", "10"), entry("b", "2-7", "202302", "11")}, false},
    };
    for (const Case& c : cases) {
        // Built in memory, so the result depends on the entries alone and no file has to exist.
        run::FolderCheck check{.folder = "x", .entries = c.entries, .pdfs = c.entries.size()};
        EXPECT_EQ(run::has_amendments(check), c.pair) << c.name;
    }
}

TEST_F(WindowTest, AParentFolderStandsForItsClientsEachWithItsOwnWorkbook) {
    const fs::path parent = make_folder("clientes");
    // In the separators of the system, as the window lists the subfolders.
    const fs::path quillay = make_clean_folder("clientes/quillay", 2).lexically_normal();
    const fs::path tolten = make_clean_folder("clientes/tolten", 1).lexically_normal();
    // A subfolder without PDFs, which must not appear among the folders to process.
    fs::create_directories(parent / "vacía");
    auto window = main_screen();
    choose(*window, parent);
    EXPECT_EQ(window->controller().folders(),
              (std::vector<std::string>{text::utf8_from_path(quillay), text::utf8_from_path(tolten)}));
    const Model& model = window->check_model();
    // Each client is a group of its own with rows counted from 0, so row_count takes the folder's
    // position: 0 is quillay with two PDFs and 1 is tolten with one.
    EXPECT_EQ(model.folder_count(), 2u);
    EXPECT_EQ(model.row_count(0), 2);
    EXPECT_EQ(model.row_count(1), 1);
    // A count in the header; the clients are the list's groups.
    EXPECT_EQ(folder_header(*window).text(), QStringLiteral("✅ 2 CARPETAS CARGADAS"));
    EXPECT_EQ(model.data(model.folder_index(0)).toString(), QStringLiteral("quillay"));
    EXPECT_EQ(model.folder_status(0), QStringLiteral("2 PDF, sin problemas"));

    run_button(*window).click();
    wait_for_run(*window);
    EXPECT_TRUE(fs::exists(quillay / "Kestrova.xlsx"));
    EXPECT_TRUE(fs::exists(tolten / "Kestrova.xlsx"));
    // One press runs both folders, and it has to end in a single summary message rather than one
    // for each folder.
    ASSERT_EQ(services_.messages.size(), 1u);
    EXPECT_EQ(services_.message_lines().front(),
              QStringLiteral("Resumen | ") + QString::fromStdString(run::run_summary(window->controller().outcomes())));
    EXPECT_EQ(status(*window), QStringLiteral("✅ Las 2 carpetas terminaron con éxito."));
    // The group's status now tells the ending of its run, where before it told the result of the
    // check.
    EXPECT_EQ(model.folder_status(1), QStringLiteral("con éxito (Kestrova.xlsx)"));
    EXPECT_TRUE(result_row(*window).isVisible());

    // The result buttons act on the folder selected in the list.
    auto& view = part<window::CheckView>(*window, "check_view");
    // Goes to the second folder first and then back to the first, so buttons that stayed fixed on
    // either folder would fail one of the two rounds.
    for (const auto& [folder, workbook] :
         {std::pair{std::size_t{1}, tolten / "Kestrova.xlsx"}, std::pair{std::size_t{0}, quillay / "Kestrova.xlsx"}}) {
        // The selected row is a PDF inside the group, not the group itself; the buttons must find
        // the folder from it.
        view.setCurrentIndex(model.index(0, 0, model.folder_index(folder)));
        button(*window, "btn_open_workbook").click();
        button(*window, "btn_show_in_folder").click();
        EXPECT_EQ(services_.opened.back(), text::utf8_from_path(workbook));
        EXPECT_EQ(services_.shown.back(), text::utf8_from_path(workbook));
        EXPECT_EQ(part<QLabel>(*window, "result_label").text(), QStringLiteral("Excel: ") + q(workbook));
    }
}

TEST_F(WindowTest, TheListSortsByEveryHeaderAndKeepsProblemsFirstByDefault) {
    const fs::path folder = make_clean_folder("orden", 3);
    // The folder now holds a problem with a period (202304, another RUT) and a problem without any
    // (the empty file), so the sorts below also show where missing values go.
    write_declaration(folder / "A_otro.pdf", "202304", {}, {}, "9123456799", "11.111.111-1");
    write_file(folder / text::path_from_utf8("0 vacío.pdf"), "");
    auto window = main_screen();
    choose(*window, folder);
    Model& model = window->check_model();
    auto& view = part<window::CheckView>(*window, "check_view");
    EXPECT_EQ(view.header()->sortIndicatorSection(), Model::kStatus);
    const auto column_of = [&](int column) {
        QStringList values;
        for (int r = 0; r < model.row_count(0); ++r) values << model.texts(0, r)[column];
        return values;
    };
    // By Estado: the two problems, then the months in calendar order.
    EXPECT_EQ(column_of(Model::kPeriodo), (QStringList{"202304", "-", "202301", "202302", "202303"}));
    // A header click sorts by its column, a second one the other way round.
    view.header()->setSortIndicator(Model::kFile, Qt::AscendingOrder);
    EXPECT_EQ(column_of(Model::kFile),
              (QStringList{"0 vacío.pdf", "A_otro.pdf", "F29_202301.pdf", "F29_202302.pdf", "F29_202303.pdf"}));
    view.header()->setSortIndicator(Model::kPeriodo, Qt::DescendingOrder);
    // The exact reverse of the ascending order, "-" included: a missing period counts as later
    // than every real one.
    EXPECT_EQ(column_of(Model::kPeriodo), (QStringList{"-", "202304", "202303", "202302", "202301"}));
    view.header()->setSortIndicator(Model::kRut, Qt::AscendingOrder);
    EXPECT_EQ(column_of(Model::kRut).front(), QStringLiteral("11.111.111-1"));
    // As plain text "-" would sort before any digit. Finding it at the end of an ascending sort
    // shows that missing values are placed apart from the text comparison.
    EXPECT_EQ(column_of(Model::kRut).back(), QStringLiteral("-"));
    // The selection stays on its row through a sort.
    view.setCurrentIndex(model.index(2, 0, view.rootIndex()));
    const QString selected = view.currentIndex().data().toString();
    view.header()->setSortIndicator(Model::kStatus, Qt::AscendingOrder);
    // Compares the text of the selected cell and not its row number, since the number is expected
    // to change when the rows are put in another order.
    EXPECT_EQ(view.currentIndex().data().toString(), selected);
}

TEST_F(WindowTest, LongFileNamesLeaveEveryOtherColumnInViewAndShowWholeInTheirTooltip) {
    const fs::path folder = make_folder("nombres");
    // The name is 178 characters long: 4 in front, 150 times x, and 24 at the end. That is far
    // wider than the list can show and still fits the 255 that common file systems allow.
    const std::string name = "F29 " + std::string(150, 'x') + " periodo marzo final.pdf";
    write_declaration(folder / name, "202303");
    auto window = main_screen();
    choose(*window, folder);
    auto& view = part<window::CheckView>(*window, "check_view");
    const Model& model = window->check_model();
    // Every column but Estado ends within the list's width, Estado keeps some of it.
    int right = 0;
    // Adds the widths of the columns before Estado, so the sum is where Estado begins. The
    // expectation below leaves it more than 100 pixels of the visible width.
    for (int c = 0; c < Model::kStatus; ++c) right += view.header()->sectionSize(c);
    EXPECT_LT(right, view.viewport()->width() - 100);
    const QModelIndex file = model.index(0, Model::kFile, model.folder_index(0));
    EXPECT_EQ(model.data(file, Qt::ToolTipRole).toString(), QString::fromStdString(name));
    // The column is narrower than the name, so the list cannot show it whole and the tooltip
    // checked above is where it can be read.
    EXPECT_LT(view.header()->sectionSize(Model::kFile),
              view.fontMetrics().horizontalAdvance(QString::fromStdString(name)));
}

TEST_F(WindowTest, TheStatusLineAndTheHeaderNeverContradictWhatHappened) {
    auto window = main_screen();
    // A successful run: the line, the full path and the two buttons.
    const fs::path folder = make_clean_folder("año 2023", 2);
    choose(*window, folder);
    run_button(*window).click();
    wait_for_run(*window);
    const std::string workbook = text::utf8_from_path(folder / "Kestrova.xlsx");
    EXPECT_EQ(status(*window), QStringLiteral("✅ Proceso finalizado con éxito."));
    EXPECT_EQ(bar_fraction(*window), 1.0);
    EXPECT_TRUE(result_row(*window).isVisible());
    EXPECT_EQ(part<QLabel>(*window, "result_label").text(),
              QStringLiteral("Excel: ") + QString::fromStdString(workbook));
    button(*window, "btn_open_workbook").click();
    button(*window, "btn_show_in_folder").click();
    // Comparing the whole vector also proves that one click opened the workbook once and nothing
    // else was opened before.
    EXPECT_EQ(services_.opened, std::vector<std::string>{workbook});
    EXPECT_EQ(services_.shown, std::vector<std::string>{workbook});

    // Choosing again clears the last ending; the header says what the folder holds.
    struct Case {
        const char* name;
        fs::path folder;
        // Both are beginnings of the expected text, not the whole of it. The two failure lines
        // stop at the opening parenthesis, because the reason the system gives after it differs
        // between platforms.
        QString line, header;
    };
    // Created first so that it has a real path under the test's own root, and removed in the loop
    // just before it is chosen.
    const fs::path removed = make_folder("borrada");
    write_file(root_ / "nota.txt", "x");
    // The first case follows the successful run above, so it is the one that shows the old ending
    // being cleared. The clean folder goes last, to show that the window recovers after three
    // folders it could not use.
    const Case cases[] = {
        {"carpeta sin PDF", make_folder("vacía"),
         QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta."),
         QStringLiteral("⚠️ LA CARPETA NO TIENE PDF")},
        {"carpeta que ya no existe", removed,
         QStringLiteral("❌ No se puede leer la carpeta ") + q(removed) + QStringLiteral(": no existe ("),
         QStringLiteral("❌ LA CARPETA NO EXISTE")},
        {"un archivo que no es carpeta", root_ / "nota.txt",
         QStringLiteral("❌ No se puede leer la carpeta ") + q(root_ / "nota.txt") +
             QStringLiteral(": no es una carpeta ("),
         QStringLiteral("❌ NO ES UNA CARPETA")},
        {"carpeta limpia", make_clean_folder("limpia"),
         QStringLiteral("✅ 1 PDF revisado, todo en orden. Listo para comenzar."), QStringLiteral("✅ CARPETA CARGADA")},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // The test's services answer the folder dialog with this path, so the click on the button
        // goes through the same steps as a user's choice.
        services_.dialog_answer = q(test_case.folder);
        if (test_case.folder == removed) fs::remove_all(removed);
        folder_button(*window).click();
        wait_for_check(*window);
        EXPECT_TRUE(status(*window).startsWith(test_case.line)) << status(*window).toStdString();
        EXPECT_TRUE(folder_header(*window).text().startsWith(test_case.header))
            << folder_header(*window).text().toStdString();
        // Checked in every case: a full bar or a visible result row would still speak of the
        // earlier run while the status line speaks of the new folder.
        EXPECT_EQ(bar_fraction(*window), 0.0);
        EXPECT_FALSE(result_row(*window).isVisible());
    }
}

#ifndef _WIN32
// A folder the user may read but not write: the check says so before "todo en orden".
TEST_F(WindowTest, AFolderWhereNoWorkbookCanBeWrittenIsAProblemOfTheCheck) {
    // Permission bits do not stop root on a POSIX system, so the folder would stay writable and
    // the test would fail for a reason outside the program.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
    const fs::path folder = make_clean_folder("solo lectura", 2);
    // Only the owner's write bit goes; the folder can still be listed and its two good PDFs read,
    // so the missing permission is the one thing that can stop the check.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    auto window = main_screen();
    choose(*window, folder);
    // Given back as soon as the check is over, because files cannot be deleted from a directory
    // without write permission and the test folders have to be removable.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(run_button(*window).isEnabled());
    EXPECT_TRUE(status(*window).startsWith(QStringLiteral("❌ No se puede escribir el Excel en la carpeta ")))
        << status(*window).toStdString();
}
#endif

TEST_F(WindowTest, RunOnShowStartsOnlyWhenTheCheckFindsNothingInTheWay) {
    struct Case {
        const char* name;
        bool messy;
        bool runs;
    };
    const Case cases[] = {{"carpeta con problemas", true, false}, {"carpeta limpia", false, true}};
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        fs::path folder = make_clean_folder(std::string("al mostrar ") + test_case.name, 2);
        if (test_case.messy) make_messy(folder);
        // Built here and not through main_screen, because the folder and the request to run must
        // be handed over before the window is shown.
        window::MainWindow window(services_, 0);
        window.choose_on_show({q(folder)}, true);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.main_screen_visible(); }, 5000));
        wait_for_check(window);
        wait_for_run(window);
        // Tells whether a run took place by what it leaves on disk: a workbook for the clean
        // folder and none for the one with problems.
        EXPECT_EQ(has_workbook(folder), test_case.runs);
        // Two good months plus the three files of make_messy give 5 rows; the clean folder has its
        // 2.
        EXPECT_EQ(window.check_model().row_count(0), test_case.messy ? 5 : 2);
    }
}

TEST_F(WindowTest, TabReachesEveryControlAndEnterPressesTheFocusedButton) {
    auto window = main_screen();
    const fs::path folder = make_clean_folder("teclado");
    choose(*window, folder);
    // Tab goes round every control that can be pressed or read.
    std::vector<QWidget*> reached;
    QWidget* start = &folder_button(*window);
    start->setFocus();
    // The focus chain is a ring, so the walk ends when it comes back to the folder button. The
    // limit of 50 collected controls is a second way out of the loop.
    for (QWidget* w = start->nextInFocusChain(); w != start && reached.size() < 50; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus && w->isVisible() && w->isEnabled()) reached.push_back(w);
    // The casts give the elements one common type, which a braced list in a range-based for needs;
    // part<QWidget> already returns a reference to the base class.
    for (QWidget* control : {&part<QWidget>(*window, "check_view"), static_cast<QWidget*>(&recheck_button(*window)),
                             static_cast<QWidget*>(&run_button(*window))})
        EXPECT_NE(std::find(reached.begin(), reached.end(), control), reached.end())
            << control->objectName().toStdString();
    // Each shows a plain focus ring.
    const QString sheet = window->styleSheet();
    // Looks for the rule's text in the style sheet, with the colour of the light scheme, since
    // pick(false) is the light one. A change in the spacing or the border's width has to be
    // repeated here.
    for (const char* focus :
         {"QPushButton#btn_folder:focus { border: 3px solid ", "QPushButton#btn_run:focus { border: 3px solid ",
          "QPushButton.plain:focus { border: 3px solid "})
        EXPECT_TRUE(sheet.contains(QString::fromUtf8(focus) + window::kFocusRingColour.pick(false))) << focus;

    // Enter on the focused "Revisar de nuevo" reads the folder again, and the
    // focus stays there: a second Enter reads it once more, it opens no dialog.
    recheck_button(*window).setFocus();
    int checks = 0;
    QObject::connect(&window->controller(), &window::Controller::checkStarted, [&] { ++checks; });
    // A marker that opening the folder dialog would overwrite. Finding it unchanged at the end
    // shows that neither Enter opened the dialog.
    services_.dialog_start = QStringLiteral("sin llamar");
    for (int press = 1; press <= 2; ++press) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent to the window and not to the button, so it is the window that must pass Enter on to
        // whichever button has the focus.
        QCoreApplication::sendEvent(window.get(), &enter);
        // The counter must reach the number of the press, so the second round waits for a second
        // check and is not satisfied by the first one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return checks == press; }, 2000));
        wait_for_check(*window);
        EXPECT_EQ(window->focusWidget(), &recheck_button(*window));
    }
    EXPECT_EQ(services_.dialog_start, QStringLiteral("sin llamar"));
}

// A Carpeta Tributaria is listed declaration by declaration, each with its
// page and its type, the months it registers no declaration as such, copies
// and amendments named with their notes.
TEST(CheckModelOfACarpeta, ListsEachDeclarationItsPageTypeAndTheMonthsWithout) {
    const std::string carpeta = "Carpeta Tributaria 76154263-K.pdf";
    // Builds a declaration found on a page of the Carpeta. RUT, row count and file are the same
    // for all of them, so the rows below differ only in page, period, folio and type.
    const auto declaration = [&](int page, const char* periodo, const char* folio, const char* tipo) {
        return run::EntryCheck{.source = run::Source{carpeta, page},
                               .folio = folio,
                               .rut = "76.154.263-K",
                               .periodo = periodo,
                               .rows = 21,
                               .tipo = tipo};
    };
    // Two PDFs, the Carpeta and one loose F29, give the five entries added below. The entries go
    // in out of calendar order, so the order expected later has to come from the model.
    run::FolderCheck check{.folder = "/clientes/quillay", .pdfs = 2};
    check.entries.push_back(declaration(3, "202509", "7993448946", "Primitiva"));
    run::EntryCheck amendment = declaration(5, "202509", "8037589796", "Rectificatoria");
    // The folio this amendment corrects is that of page 3, which makes the entry on that page the
    // one set aside. The amendment's tooltip is built from this list.
    amendment.corrected_folios = {"7993448946"};
    check.entries.push_back(amendment);
    check.entries.back().note.reset();
    check.entries[0].note = run::Note{.kind = run::NoteKind::set_aside,
                                      .source = check.entries[0].source,
                                      .other = amendment.source,
                                      .folio = "7993448946",
                                      .other_folio = "8037589796",
                                      .periodo = "202509",
                                      .by_form = true};
    const run::Source month_page{carpeta, 7};
    // A month without declaration has a page and a period but no folio, RUT or type, which is why
    // its type is expected as "-".
    check.entries.push_back(run::EntryCheck{
        .source = month_page,
        .periodo = "202510",
        .note = run::Note{.kind = run::NoteKind::missing_month, .source = month_page, .periodo = "202510"}});
    // Made like the others and then given a source without a page, since it is a PDF of its own;
    // its name must appear without "pág.".
    run::EntryCheck single = declaration(0, "202508", "7961244896", "Primitiva");
    single.source = run::Source{"F29 agosto 2025.pdf"};
    run::EntryCheck copy = declaration(2, "202508", "7961244896", "Primitiva");
    // The note goes on the page of the Carpeta and points to the loose file, so the loose file is
    // the one listed as "ok".
    copy.note = run::Note{.kind = run::NoteKind::copy,
                          .source = copy.source,
                          .other = single.source,
                          .folio = "7961244896",
                          .periodo = "202508"};
    check.entries.push_back(single);
    check.entries.push_back(copy);

    Model model;
    // reset names the folders first, and set_check then fills the one at position 0.
    model.reset({check.folder});
    model.set_check(0, check);
    ASSERT_EQ(model.row_count(0), 5);
    struct Row {
        const char* file;
        const char* periodo;
        const char* tipo;
        Model::RowState state;
        std::string status;
    };
    // Calendar order; a period's rows by file, then page.
    const Row rows[] = {
        {"Carpeta Tributaria 76154263-K.pdf, pág. 2", "202508", "Primitiva", Model::RowState::noted,
         run::describe(*copy.note)},
        {"F29 agosto 2025.pdf", "202508", "Primitiva", Model::RowState::ok, "ok"},
        {"Carpeta Tributaria 76154263-K.pdf, pág. 3", "202509", "Primitiva", Model::RowState::noted,
         run::describe(*check.entries[0].note)},
        {"Carpeta Tributaria 76154263-K.pdf, pág. 5", "202509", "Rectificatoria", Model::RowState::ok, "ok"},
        {"Carpeta Tributaria 76154263-K.pdf, pág. 7", "202510", "-", Model::RowState::noted,
         "Octubre 2025: la carpeta no registra declaración"},
    };
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        const QStringList texts = model.texts(0, r);
        EXPECT_EQ(texts[Model::kFile], QString::fromUtf8(rows[r].file));
        EXPECT_EQ(texts[Model::kPeriodo], QString::fromUtf8(rows[r].periodo));
        EXPECT_EQ(texts[Model::kTipo], QString::fromUtf8(rows[r].tipo));
        EXPECT_EQ(model.state(0, r), rows[r].state);
        EXPECT_EQ(texts[Model::kStatus], QString::fromStdString(rows[r].status));
    }
    // Row 2 is the original on page 3; its message has to say that the other folio amends it.
    EXPECT_TRUE(model.texts(0, 2)[Model::kStatus].contains(QStringLiteral("lo rectifica")));
    // Row 3 is the amendment on page 5. The cell shows only the type, and the folio it corrects is
    // told in the tooltip.
    const QModelIndex tipo = model.index(3, Model::kTipo, model.folder_index(0));
    EXPECT_EQ(model.data(tipo, Qt::ToolTipRole).toString(),
              QStringLiteral("Rectificatoria: corrige el folio 7993448946"));
    // Counts PDFs and not declarations, so it says 2 for five rows, and notes are not counted as
    // problems.
    EXPECT_EQ(model.folder_status(0), QStringLiteral("2 PDF, sin problemas"));
}

// The SII's own samples, a Carpeta among them, listed as `check` says them.
TEST_F(WindowTest, TheSiisOwnSamplesAreListedAsCheckSaysThem) {
    const fs::path real_layout = dalmiro::testing::real_layout_dir();
    for (const char* sample : {"carpeta", "sii_amendment"}) {
        SCOPED_TRACE(sample);
        const fs::path folder = make_folder(std::string("muestra ") + sample);
        // The samples are copied into a folder of the test, so the check works on the copies and
        // the sample directory stays as it was.
        for (const auto& entry : fs::directory_iterator(real_layout / sample))
            fs::copy_file(entry.path(), folder / entry.path().filename());
        auto window = main_screen();
        choose(*window, folder);
        EXPECT_EQ(model_lines(*window), check_lines(folder));
        const Model& model = window->check_model();
        EXPECT_EQ(model.row_count(0), static_cast<int>(check_lines(folder).size()));
        // Both samples are compared with the check's own lines; what follows holds only for the
        // Carpeta.
        if (std::string(sample) != "carpeta") continue;
        // Declaration by declaration, each with its page and its type; the
        // months without declaration as such; in calendar order.
        int months_without = 0;
        for (int r = 0; r < model.row_count(0); ++r) {
            const QStringList row = model.texts(0, r);
            EXPECT_TRUE(row[Model::kFile].startsWith(QStringLiteral("Carpeta Tributaria 76154263-K.pdf, pág. ")))
                << row[Model::kFile].toStdString();
            if (r > 0) {
                // Periods are written yyyymm, so comparing them as text gives calendar order.
                // Equal neighbours are allowed, since a period may have more than one row.
                EXPECT_LE(model.texts(0, r - 1)[Model::kPeriodo], row[Model::kPeriodo]);
            }
            // Counted by the end of the message, because its beginning is the month's name and
            // changes from row to row.
            if (row[Model::kStatus].endsWith(QStringLiteral(": la carpeta no registra declaración"))) {
                ++months_without;
                EXPECT_EQ(model.state(0, r), Model::RowState::noted);
            } else {
                EXPECT_EQ(row[Model::kTipo], QStringLiteral("Primitiva"));
                EXPECT_EQ(model.state(0, r), Model::RowState::ok);
            }
        }
        // These two lower bounds keep the loop above from passing on an empty or nearly empty
        // list.
        EXPECT_GE(months_without, 1);
        EXPECT_GE(model.row_count(0), 10);
        // The status counts one PDF but several declarations, and the months without one are left
        // out of that number.
        EXPECT_EQ(status(*window),
                  QStringLiteral("✅ 1 PDF (%1 declaraciones) revisado, todo en orden. Listo para comenzar.")
                      .arg(model.row_count(0) - months_without));
    }
}

// Rows show as their PDFs are read, before their folder is judged, and the bar moves.
TEST_F(WindowTest, RowsShowAsTheyAreReadAndTheBarMovesDuringTheCheck) {
    const fs::path folder = make_folder("muchos");
    // Enough files to be read in more than an instant, each with a period of its own: the
    // remainder of 12 gives the month and the quotient the year. So i = 0 is 200001, i = 13 is
    // 200102 and i = 239 is 201912; no two share a period, which would make them problems.
    for (int i = 0; i < 240; ++i)
        write_declaration(folder / ("F29_" + std::to_string(i) + ".pdf"),
                          std::to_string(200001 + (i % 12) + 100 * (i / 12)));
    auto window = main_screen();
    int batches = 0, read_before_judged = 0;
    double largest_fraction_before_end = 0;
    const Model& model = window->check_model();
    // Connected before the folder is chosen, so the first batch is not missed. A first row still
    // in the reading state at that moment shows that rows appear before the folder is judged.
    QObject::connect(&window->controller(), &window::Controller::filesRead, window.get(), [&] {
        ++batches;
        if (model.row_count(0) > 0 && model.state(0, 0) == Model::RowState::reading) ++read_before_judged;
    });
    QObject::connect(&window->controller(), &window::Controller::progress, window.get(),
                     [&](const window::JobProgress& p) {
                         // Progress is noted only while a check is under way, so a later signal
                         // cannot supply the fraction.
                         if (window->controller().checking())
                             largest_fraction_before_end = std::max(largest_fraction_before_end, p.fraction);
                     });
    choose(*window, folder);
    // Lower bounds only, because the number of batches and the fractions reported depend on how
    // fast the machine reads.
    EXPECT_GE(batches, 1);
    EXPECT_GE(read_before_judged, 1);
    EXPECT_GT(largest_fraction_before_end, 0.0);
    EXPECT_EQ(model.row_count(0), 240);
}

TEST(StatusLines, ManyFoldersOrPdfsAreCountedBeforeReading) {
    struct Case {
        std::size_t folders, pdfs;
        const char* line;
    };
    // The line appears above 12 folders or above 300 PDFs, and passing one limit is enough: 12
    // with 300 gives nothing, while 1 with 301 and 13 with 40 both give a line. A single folder is
    // not counted in the text, and thousands are separated by dots.
    const Case cases[] = {
        {1, 300, ""},
        {12, 300, ""},
        {1, 301, "Se revisarán 301 PDF."},
        {18, 2340, "Se revisarán 18 carpetas con 2.340 PDF."},
        {13, 40, "Se revisarán 13 carpetas con 40 PDF."},
        {2, 1234567, "Se revisarán 2 carpetas con 1.234.567 PDF."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window::count_line(c.folders, c.pdfs), QString::fromUtf8(c.line)) << c.folders << " " << c.pdfs;
}

// A folder where no workbook can be written holds the run back, in the
// check's own words, before anything says "todo en orden".
TEST(StatusLines, AFolderThatCannotBeWrittenHoldsTheRunBack) {
    const run::Failure unwritable{.kind = run::FailureKind::folder_not_writable,
                                  .folder = "/solo/lectura",
                                  .detail =
                                      "No se pudo guardar el libro Kestrova.xlsx: no se pudo crear un archivo "
                                      "temporal en la carpeta (Read-only file system)"};
    // The only entry has no problem of its own, so it is write_failure alone that holds the run
    // back.
    run::FolderCheck check{.folder = "/solo/lectura",
                           .entries = {run::EntryCheck{.source = run::Source{"a.pdf"}, .periodo = "202301"}},
                           .write_failure = unwritable,
                           .pdfs = 1};
    const window::CheckVerdict one = window::check_verdict({check});
    EXPECT_FALSE(one.ready);
    EXPECT_EQ(one.status, QStringLiteral("❌ ") + QString::fromStdString(run::describe(unwritable)));
    EXPECT_TRUE(one.status.startsWith(QStringLiteral("❌ No se puede escribir el Excel en la carpeta /solo/lectura (")));
    EXPECT_EQ(one.run_button, QStringLiteral("Hay 1 problema: corríjalo y vuelva a revisar"));
    run::FolderCheck fine{.folder = "/bien", .entries = check.entries, .pdfs = 1};
    // With more than one folder the status gives the number that cannot be written instead of a
    // path, and leaves the names to the list.
    const window::CheckVerdict two = window::check_verdict({fine, check});
    EXPECT_FALSE(two.ready);
    EXPECT_EQ(two.status,
              QStringLiteral("❌ No se puede escribir el Excel en 1 de las carpetas: la lista dice en cuáles."));
    // The same entries without the failure are ready, which shows that the refusals above came
    // from the failure.
    EXPECT_TRUE(window::check_verdict({fine}).ready);
}

// WCAG's contrast ratio of two sRGB colours.
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is turned from its sRGB value into linear light and
    // weighted by how bright the eye finds it. The weights add up to 1, so black gives 0 and white
    // gives 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The lighter colour goes on top whichever argument it is, so the order of the two does not
    // matter. Results run from 1 for equal colours to 21 for black on white: 1.05 / 0.05.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(WindowColours, TextOnColouredButtonsMeetsAaContrastInLightAndDark) {
    struct Pair {
        const char* name;
        window::ColourPair background, text;
        // The lowest ratio accepted for the pair: 4.5 for text and 3 for the outline of a control.
        double least;
    };
    const Pair pairs[] = {
        {"carpeta", window::kFolderButtonColour, window::kButtonTextColour, 4.5},
        {"carpeta, puntero encima", window::kButtonHoverColour, window::kButtonTextColour, 4.5},
        {"iniciar", window::kGlowColour, window::kGlowTextColour, 4.5},
        {"iniciar, puntero encima", window::kGlowHoverColour, window::kGlowTextColour, 4.5},
        {"iniciar, gris", window::kRunGreyColour, window::kButtonTextColour, 4.5},
        {"problema en la lista", window::kCardColour, window::kProblemTextColour, 4.5},
        {"texto en la tarjeta", window::kCardColour, window::kTextColour, 4.5},
        // A control's outline needs 3:1 (WCAG 1.4.11): the unchecked box on the card.
        {"casilla sin marcar", window::kCardColour, window::kCheckBoxFrameColour, 3.0},
    };
    // Each pair is measured in both schemes, because a colour changed for one of them can fail
    // there and still pass in the other.
    for (const Pair& pair : pairs)
        for (const bool dark : {false, true})
            EXPECT_GE(contrast(QColor(pair.background.pick(dark)), QColor(pair.text.pick(dark))), pair.least)
                << pair.name << (dark ? " (oscuro)" : " (claro)");
}

// The unchecked amendment box as painted in dark mode: its square's frame
// stands out from the card around it.
TEST_F(WindowTest, TheUncheckedBoxStandsOutInDarkMode) {
    // Kept to be put back at the end; the palette belongs to the whole application, not to this
    // window.
    const QPalette original = QApplication::palette();
    QApplication::setPalette(window::forced_palette(true));
    const fs::path folder = make_clean_folder("oscuro", 2);
    // Two declarations of 202302 are what makes the box visible; without them there would be
    // nothing to paint.
    write_declaration(folder / "F29_202302_rect.pdf", "202302", {}, {}, "9123456790");
    auto window = main_screen();
    choose(*window, folder);
    QCheckBox& box = amendment_box(*window);
    ASSERT_TRUE(box.isVisible());
    ASSERT_FALSE(box.isChecked());
    // Takes the box as it is really drawn, style sheet included, where the test of colour pairs
    // above only compares the constants.
    const QImage picture = box.grab().toImage();
    // The brightest pixel of the square's frame against the darkest around it.
    double best = 0;
    // Scans the leftmost 30 columns, or fewer if the picture is narrower, at full height. Each
    // pixel is measured against the card's colour and not against its neighbours, and the best
    // ratio is kept.
    for (int x = 0; x < std::min(30, picture.width()); ++x)
        for (int y = 0; y < picture.height(); ++y)
            best = std::max(best, contrast(picture.pixelColor(x, y), QColor(window::kCardColour.pick(true))));
    EXPECT_GE(best, 3.0);
    // Left in place, the dark palette would carry over to the tests that run after this one in the
    // same process.
    QApplication::setPalette(original);
}

}  // namespace
}  // namespace dalmiro::testing
