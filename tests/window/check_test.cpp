// The window's check of the chosen folders: every problem at once, nothing
// written while one stands, amendments, several folders, the status line,
// the result and the keyboard.

#include "run/folder_check.hpp"
#include "run/messages.hpp"
#include "support/pdf_builder.hpp"
#include "window/theme.hpp"
#include "window_test_support.hpp"

#include <QCheckBox>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace dalmiro::testing {
namespace {

bool has_workbook(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".xlsx") return true;
    return false;
}

// The rows `check` prints for the folder: file, period, folio, rows, message.
std::vector<QStringList> check_rows(const fs::path& folder, bool latest_amendment = false) {
    std::vector<QStringList> rows;
    const run::FolderCheck check =
        run::check_folder(text::utf8_from_path(folder), {.latest_amendment = latest_amendment});
    const auto text = [](const std::optional<std::string>& t) {
        return t ? QString::fromStdString(*t) : QStringLiteral("-");
    };
    for (const run::EntryCheck& entry : check.entries)
        rows.push_back({QString::fromStdString(run::source_name(entry.source)), text(entry.periodo), text(entry.folio),
                        entry.rows ? QString::number(static_cast<qulonglong>(*entry.rows)) : QStringLiteral("-"),
                        QString::fromStdString(entry.message())});
    return rows;
}

std::vector<QStringList> table_rows(const window::MainWindow& window, std::size_t folder = 0) {
    std::vector<QStringList> rows;
    for (int r = 0; r < window.check_table->row_count(folder); ++r)
        rows.push_back(window.check_table->row_texts(folder, r));
    return rows;
}

// A folder of three good months and three files that would stop a run.
fs::path make_messy_folder(WindowTest& test, const fs::path& folder) {
    (void)test;
    write_file(folder / "vacío.pdf", "");
    write_file(folder / "nota.pdf", "Recordar pagar el IVA");
    PdfBuilder().image_page().save(folder / "escaneo.pdf");
    return folder;
}

TEST_F(WindowTest, AMessyFolderShowsEveryProblemAtOnceAndNothingIsWrittenUntilTheyAreFixed) {
    const fs::path folder = make_messy_folder(*this, make_clean_folder("Kestrova clientes", 3));
    auto window = main_screen();
    choose(*window, folder);

    // One row per PDF, with the texts `check` prints, problems marked.
    EXPECT_EQ(table_rows(*window), check_rows(folder));
    ASSERT_EQ(window->check_table->row_count(0), 6);
    int problems = 0;
    for (int r = 0; r < 6; ++r)
        if (window->check_table->row_state(0, r) == window::CheckTable::RowState::problem) ++problems;
    EXPECT_EQ(problems, 3);

    // The start button says why it cannot start, and a press writes nothing.
    EXPECT_EQ(window->btn_run->text(), QStringLiteral("Hay 3 problemas: corríjalos y vuelva a revisar"));
    EXPECT_FALSE(window->btn_run->isEnabled());
    window->start_processing();
    EXPECT_FALSE(window->running());
    EXPECT_FALSE(has_workbook(folder));
    EXPECT_EQ(window->progress_label->text(),
              QStringLiteral("❌ Corrija los archivos marcados y pulse «Revisar de nuevo»."));

    // Fixed: two files taken out, one left. "Revisar de nuevo" reads again.
    fs::remove(folder / "vacío.pdf");
    fs::remove(folder / "escaneo.pdf");
    window->btn_recheck->click();
    wait_for_check(*window);
    EXPECT_EQ(window->btn_run->text(), QStringLiteral("Hay 1 problema: corríjalo y vuelva a revisar"));
    fs::remove(folder / "nota.pdf");
    window->btn_recheck->click();
    wait_for_check(*window);
    EXPECT_EQ(window->btn_run->text(), QStringLiteral("INICIAR PROCESAMIENTO"));
    EXPECT_TRUE(window->btn_run->isEnabled());
    EXPECT_EQ(window->progress_label->text(), QStringLiteral("✅ 3 PDF revisados, todo en orden. Listo para comenzar."));
    EXPECT_FALSE(has_workbook(folder));
}

TEST_F(WindowTest, AnotherTaxpayersFileIsNamedWhereverItIsListed) {
    const fs::path folder = make_clean_folder("mezcla", 3);
    write_declaration(folder / "A_otro.pdf", "202304", {}, {}, "9123456799", "11.111.111-1");
    auto window = main_screen();
    choose(*window, folder);
    EXPECT_EQ(table_rows(*window), check_rows(folder));
    for (int r = 0; r < window->check_table->row_count(0); ++r) {
        const QStringList row = window->check_table->row_texts(0, r);
        EXPECT_EQ(window->check_table->row_state(0, r) == window::CheckTable::RowState::problem,
                  row[window::CheckTable::kFile] == QStringLiteral("A_otro.pdf"))
            << row.join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_FALSE(window->btn_run->isEnabled());
}

TEST_F(WindowTest, TheAmendmentBoxSetsTheOriginalAsideAndTheRunKeepsTheAmendment) {
    const fs::path folder = make_clean_folder("rectificatoria", 2);
    write_declaration(folder / "F29_202302_rect.pdf", "202302", {}, {}, "9123456790");
    auto window = main_screen();
    window->set_message_function([](window::MessageKind, const QString&, const QString&) {});
    window->set_reveal([](const std::string&) {});
    choose(*window, folder);
    EXPECT_TRUE(window->amendment_box->isVisible());
    EXPECT_EQ(window->amendment_box->text(),
              QStringLiteral("Usar solo la rectificatoria más reciente de cada período"));
    EXPECT_FALSE(window->btn_run->isEnabled());  // two declarations of 202302

    window->amendment_box->click();
    wait_for_check(*window);
    EXPECT_EQ(table_rows(*window), check_rows(folder, true));
    bool set_aside = false;
    for (int r = 0; r < window->check_table->row_count(0); ++r) {
        if (window->check_table->row_state(0, r) != window::CheckTable::RowState::set_aside) continue;
        set_aside = true;
        EXPECT_EQ(window->check_table->row_texts(0, r)[window::CheckTable::kFile], QStringLiteral("F29_202302.pdf"));
        EXPECT_TRUE(window->check_table->row_texts(0, r)[window::CheckTable::kStatus].contains(
            QStringLiteral("F29_202302_rect.pdf")));
    }
    EXPECT_TRUE(set_aside);
    ASSERT_TRUE(window->btn_run->isEnabled());

    window->btn_run->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 20000));
    ASSERT_EQ(window->last_run().size(), 1u);
    EXPECT_EQ(window->last_run()[0].outcome, window::Outcome::Success);
    EXPECT_EQ(window->last_run()[0].sheets, 2u);  // one sheet per period
}

TEST_F(WindowTest, AParentFolderStandsForItsClientsEachWithItsOwnWorkbook) {
    const fs::path parent = make_folder("clientes");
    // In the separators of the system, as the window lists the subfolders.
    const fs::path quillay = make_clean_folder("clientes/quillay", 2).lexically_normal();
    const fs::path tolten = make_clean_folder("clientes/tolten", 1).lexically_normal();
    fs::create_directories(parent / "vacía");
    auto window = main_screen();
    QString summary;
    window->set_message_function([&](window::MessageKind, const QString& title, const QString& text) {
        summary = title + QStringLiteral(" | ") + text;
    });
    window->set_reveal([](const std::string&) {});
    choose(*window, parent);
    EXPECT_EQ(window->chosen_folders,
              (std::vector<std::string>{text::utf8_from_path(quillay), text::utf8_from_path(tolten)}));
    EXPECT_EQ(window->check_table->folder_count(), 2u);
    EXPECT_EQ(window->check_table->row_count(0), 2);
    EXPECT_EQ(window->check_table->row_count(1), 1);
    EXPECT_TRUE(window->label_folder->text().startsWith(QStringLiteral("✅ 2 CARPETAS CARGADAS ")));

    window->btn_run->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 20000));
    EXPECT_TRUE(fs::exists(quillay / "Kestrova.xlsx"));
    EXPECT_TRUE(fs::exists(tolten / "Kestrova.xlsx"));
    EXPECT_EQ(summary, QStringLiteral("Resumen | Resumen: 2 de 2 carpetas terminadas con éxito.\n  %1: con éxito "
                                      "(Kestrova.xlsx)\n  %2: con éxito (Kestrova.xlsx)\n")
                           .arg(q(quillay), q(tolten)));
    EXPECT_EQ(window->progress_label->text(), QStringLiteral("✅ Las 2 carpetas terminaron con éxito."));
    EXPECT_TRUE(window->result_row->isVisible());
}

TEST_F(WindowTest, TheStatusLineNeverContradictsWhatHappened) {
    auto window = main_screen();
    std::string opened, shown;
    window->set_message_function([](window::MessageKind, const QString&, const QString&) {});
    window->set_reveal([](const std::string&) {});
    window->set_open_workbook([&](const std::string& path) { opened = path; });
    window->set_show_in_folder([&](const std::string& path) { shown = path; });

    // A successful run: the line, the full path and the two buttons.
    const fs::path folder = make_clean_folder("año 2023", 2);
    choose(*window, folder);
    window->btn_run->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 20000));
    const std::string workbook = text::utf8_from_path(folder / "Kestrova.xlsx");
    EXPECT_EQ(window->progress_label->text(), QStringLiteral("✅ Proceso finalizado con éxito."));
    EXPECT_EQ(window->progress_fraction(), 1.0);
    EXPECT_TRUE(window->result_row->isVisible());
    EXPECT_EQ(window->result_label->text(), QStringLiteral("Excel: ") + QString::fromStdString(workbook));
    window->btn_open_workbook->click();
    window->btn_show_in_folder->click();
    EXPECT_EQ(opened, workbook);
    EXPECT_EQ(shown, workbook);

    // Choosing again clears the last ending, whatever the new folder holds.
    struct Case {
        const char* name;
        fs::path folder;
        QString line;
    };
    const fs::path removed = make_folder("borrada");
    const Case cases[] = {
        {"carpeta sin PDF", make_folder("vacía"),
         QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.")},
        {"carpeta que ya no existe", removed,
         QStringLiteral("❌ No se puede leer la carpeta ") + q(removed) + QStringLiteral(": ")},
        {"carpeta limpia", make_clean_folder("limpia"),
         QStringLiteral("✅ 1 PDF revisados, todo en orden. Listo para comenzar.")},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        answer_dialog(*window, q(test_case.folder));
        if (test_case.folder == removed) fs::remove_all(removed);
        window->btn_folder->click();
        wait_for_check(*window);
        EXPECT_TRUE(window->progress_label->text().startsWith(test_case.line))
            << window->progress_label->text().toStdString();
        EXPECT_EQ(window->progress_fraction(), 0.0);
        EXPECT_FALSE(window->result_row->isVisible());
    }
}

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
        if (test_case.messy) make_messy_folder(*this, folder);
        window::MainWindow window(0);
        window.set_message_function([](window::MessageKind, const QString&, const QString&) {});
        window.set_reveal([](const std::string&) {});
        window.choose_on_show({q(folder)}, true);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.main_screen_visible(); }, 5000));
        wait_for_check(window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, 20000));
        EXPECT_EQ(has_workbook(folder), test_case.runs);
        EXPECT_EQ(window.check_table->row_count(0), test_case.messy ? 5 : 2);
    }
}

TEST_F(WindowTest, AnsweringNoToTheStopQuestionKeepsTheRunGoing) {
    auto window = main_screen();
    choose(*window, make_clean_folder("seguir"));
    std::atomic<bool> release{false};
    window->set_run_function([&](const std::string& folder, run::JobListener& listener, const run::JobOptions&) {
        listener.on_progress(0, "a.pdf", 0.5);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const run::FolderOutcome done{.folder = folder, .ending = run::Ending::success, .workbook = "Kestrova.xlsx"};
        listener.on_folder_finished(0, done);
        return done;
    });
    window->set_message_function([](window::MessageKind, const QString&, const QString&) {});
    int asked = 0;
    window->set_question_function([&](const QString&, const QString&) {
        ++asked;
        return false;
    });
    window->btn_run->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->progress_fraction() == 0.5; }, 5000));
    EXPECT_FALSE(window->close());  // refused: the run goes on
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window->running());
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 5000));
    EXPECT_EQ(window->progress_label->text(), QStringLiteral("✅ Proceso finalizado con éxito."));
}

TEST_F(WindowTest, TabReachesEveryControlAndEnterPressesTheFocusedButton) {
    auto window = main_screen();
    const fs::path folder = make_clean_folder("teclado");
    choose(*window, folder);
    // Tab goes round every control that can be pressed or read.
    std::vector<QWidget*> reached;
    QWidget* start = window->btn_folder;
    start->setFocus();
    for (QWidget* w = start->nextInFocusChain(); w != start && reached.size() < 50; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus && w->isVisible() && w->isEnabled()) reached.push_back(w);
    for (QWidget* control :
         {static_cast<QWidget*>(window->check_table.data()), static_cast<QWidget*>(window->btn_recheck.data()),
          static_cast<QWidget*>(window->btn_run.data())})
        EXPECT_NE(std::find(reached.begin(), reached.end(), control), reached.end())
            << control->objectName().toStdString();
    // Each shows a plain focus ring.
    const QString ring =
        QStringLiteral("focus { border: 3px solid ") + dalmiro::window::colours::focus_ring.pick(false);
    for (QPushButton* button : {window->btn_folder.data(), window->btn_recheck.data(), window->btn_run.data()})
        EXPECT_TRUE(button->styleSheet().contains(ring)) << button->objectName().toStdString();

    // Enter on the focused "Revisar de nuevo" reads the folder again.
    window->btn_recheck->setFocus();
    int checks = 0;
    QObject::connect(window->btn_recheck, &QPushButton::clicked, [&] { ++checks; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 1; }, 2000));
    wait_for_check(*window);
}

// WCAG's contrast ratio of two sRGB colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(WindowColours, TextOnColouredButtonsMeetsAaContrastInLightAndDark) {
    struct Pair {
        const char* name;
        window::ColourPair background, text;
    };
    const Pair pairs[] = {
        {"carpeta", dalmiro::window::colours::folder_button, dalmiro::window::colours::button_text},
        {"carpeta, puntero encima", dalmiro::window::colours::button_hover, dalmiro::window::colours::button_text},
        {"iniciar", dalmiro::window::colours::glow, dalmiro::window::colours::glow_text},
        {"iniciar, puntero encima", dalmiro::window::colours::glow_hover, dalmiro::window::colours::glow_text},
        {"iniciar, gris", dalmiro::window::colours::run_grey, dalmiro::window::colours::button_text},
        {"problema en la tabla", dalmiro::window::colours::card, dalmiro::window::colours::problem_text},
        {"texto en la tarjeta", dalmiro::window::colours::card, dalmiro::window::colours::text},
    };
    for (const Pair& pair : pairs)
        for (const bool dark : {false, true})
            EXPECT_GE(contrast(QColor(pair.background.pick(dark)), QColor(pair.text.pick(dark))), 4.5)
                << pair.name << (dark ? " (oscuro)" : " (claro)");
}

}  // namespace
}  // namespace dalmiro::testing
