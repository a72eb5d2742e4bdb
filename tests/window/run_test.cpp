// Processing runs started from the window: button states, what the UI thread
// shows and in which order, the end-of-run boxes, several folders at once,
// and closing during a run, the race of a run that ends while the question
// is up included.

#include "run/job.hpp"
#include "run/messages.hpp"
#include "support/declarations.hpp"
#include "support/workbook_printer.hpp"
#include "window/check_view.hpp"
#include "window/status_lines.hpp"
#include "window/theme.hpp"
#include "window_test_support.hpp"
#include "workbook/model.hpp"

#include <QAbstractButton>
#include <QLayout>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace dalmiro::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Model = window::CheckModel;

const QString kSuccess = QStringLiteral("✅ Proceso finalizado con éxito.");
// The line after a failure names the PDF under way; these runs write no sheet.
QString failure_at(const char* file) {
    return QStringLiteral("❌ Proceso detenido en %1. No se escribió ningún Excel.").arg(QString::fromUtf8(file));
}
const QString kNoPdf = QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.");

int main_screen_minimum(const window::MainWindow& window) {
    return window.centralWidget()->layout()->minimumSize().height();
}

// Waits, on the run's thread, until the UI thread has shown progress `fraction`.
class ShownProgress {
public:
    explicit ShownProgress(window::MainWindow& window) {
        QObject::connect(&window.controller(), &window::Controller::progress, &window.controller(),
                         [this](const window::JobProgress& p) { shown_ = p.fraction; });
    }
    void wait_for(double fraction) const {
        while (shown_.load() != fraction) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::atomic<double> shown_{-1};
};

TEST_F(WindowTest, FourPdfRunShowsEachStepThenTheMessageAndTheDelayedReveal) {
    const fs::path folder = make_clean_folder("cuatro");
    const std::string output = text::utf8_from_path(folder / "Kestrova.xlsx");
    auto window = main_screen();
    choose(*window, folder);

    // Everything the UI thread shows, in order.
    std::vector<QString> events;
    QObject::connect(&run_bar(*window), &QProgressBar::valueChanged, &run_bar(*window), [&](int value) {
        events.push_back(status(*window) + QStringLiteral(" | ") + QString::number(value));
    });
    services_.on_message = [&] { events.push_back(services_.message_lines().back()); };
    ShownProgress shown(*window);
    std::atomic<Clock::rep> ended{0};
    services_.run_body = one_folder([&](ScriptedRun& script, const run::JobOptions&) {
        const char* names[] = {"a.pdf", "b.PDF", "c.Pdf", "d.pdf"};
        for (int i = 0; i < 4; ++i) {
            script.progress(names[i], (i + 1) / 4.0);
            shown.wait_for((i + 1) / 4.0);
        }
        ended = Clock::now().time_since_epoch().count();
        return script.succeed(output);
    });
    run_button(*window).click();
    // Every button is off from the press on; the start button keeps its colours.
    EXPECT_FALSE(run_button(*window).isEnabled());
    EXPECT_FALSE(folder_button(*window).isEnabled());
    EXPECT_FALSE(recheck_button(*window).isEnabled());
    EXPECT_TRUE(run_button(*window).property(window::kGlowProperty).toBool());
    run_button(*window).click();  // disabled: no second run

    ASSERT_TRUE(QTest::qWaitFor([&] { return !services_.revealed.empty(); }, 5000));
    const Clock::time_point revealed_at = Clock::now();
    const std::vector<QString> expected = {
        QStringLiteral("Procesando: a.pdf | 250"),
        QStringLiteral("Procesando: b.PDF | 500"),
        QStringLiteral("Procesando: c.Pdf | 750"),
        QStringLiteral("Procesando: d.pdf | 1000"),
        QStringLiteral("Éxito | Archivo generado: Kestrova.xlsx"),
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(services_.revealed, std::vector<std::string>{output});
    EXPECT_GE(revealed_at.time_since_epoch().count() - ended.load(),
              std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(500)).count());
    EXPECT_EQ(status(*window), kSuccess);
    EXPECT_TRUE(run_button(*window).isEnabled());
    EXPECT_TRUE(folder_button(*window).isEnabled());
}

// The progress line of a real run names the period each file declares, as
// the check read it, so that a shortened name never hides it.
TEST_F(WindowTest, TheProgressLineNamesThePeriodOfTheFileUnderWay) {
    const fs::path folder = make_clean_folder("períodos", 2);
    auto window = main_screen();
    choose(*window, folder);
    std::atomic<bool> release{false};
    services_.run_body = one_folder([&](ScriptedRun& script, const run::JobOptions&) {
        script.progress("F29_202302.pdf", 0.5);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return script.succeed("Kestrova.xlsx");
    });
    run_button(*window).click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run_bar(*window).value() == 500; }, 5000));
    EXPECT_EQ(status(*window), QStringLiteral("Procesando: F29_202302.pdf (Febrero 2023)"));
    release = true;
    wait_for_run(*window);
}

TEST_F(WindowTest, FailedRunKeepsTheBarWhereItStoodAndANewRunMovesIt) {
    auto window = main_screen();
    choose(*window, make_clean_folder("falla"));
    int runs = 0;
    services_.run_body = one_folder([&](ScriptedRun& script, const run::JobOptions&) {
        if (++runs == 1) {
            for (int i = 0; i < 3; ++i) script.progress("p" + std::to_string(i) + ".pdf", (i + 1) / 5.0);
            return script.fail(unreadable("p2.pdf"));
        }
        return script.no_pdf();
    });

    run_button(*window).click();
    wait_for_run(*window);
    EXPECT_EQ(services_.message_lines().back(),
              QStringLiteral("Error | ") + QString::fromStdString(run::run_error_text(unreadable("p2.pdf"))));
    EXPECT_EQ(services_.messages.back().kind, window::MessageKind::error);
    EXPECT_EQ(bar_fraction(*window), 0.6);
    EXPECT_EQ(status(*window), failure_at("p2.pdf"));
    EXPECT_TRUE(folder_button(*window).isEnabled());

    run_button(*window).click();  // the same folder again
    wait_for_run(*window);
    EXPECT_EQ(services_.message_lines().back(), QStringLiteral("Aviso | No hay archivos PDF en la carpeta."));
    EXPECT_EQ(status(*window), kNoPdf);
    EXPECT_EQ(bar_fraction(*window), 0.6);  // no progress: the bar stays
    EXPECT_EQ(services_.messages.size(), 2u);
}

// Runs one after the other on one window, each ending its own way: the label
// says how each ended, in full, and the bar stays where the run left it.
TEST_F(WindowTest, TheLabelAfterEachEndingSaysHowTheRunEnded) {
    struct Run {
        const char* name;
        std::function<run::FolderOutcome(ScriptedRun&)> body;
        QString label;
        double bar;
    };
    const Run runs[] = {
        {"falla en el PDF 2 de 4",
         [](ScriptedRun& l) {
             l.progress_to(2, 4);
             return l.fail(unreadable("p2.pdf"));
         },
         failure_at("p2.pdf"), 0.5},
        {"éxito con 4 PDF",
         [](ScriptedRun& l) {
             l.progress_to(4, 4);
             return l.succeed("Kestrova.xlsx");
         },
         kSuccess, 1.0},
        {"carpeta sin PDF", [](ScriptedRun& l) { return l.no_pdf(); }, kNoPdf, 1.0},
        {"falla en la hoja Detalle, tras el último PDF",
         [](ScriptedRun& l) {
             l.progress_to(3, 3);
             return l.fail(run::Failure{.kind = run::FailureKind::unexpected, .detail = "disco lleno"});
         },
         failure_at("p3.pdf"), 1.0},
        {"la corrida lanza una excepción",
         [](ScriptedRun& l) -> run::FolderOutcome {
             l.progress_to(1, 2);
             throw std::runtime_error("sin memoria");
         },
         failure_at("p1.pdf"), 0.5},
        {"la carpeta no se puede leer",
         [](ScriptedRun& l) {
             return l.fail(
                 run::Failure{.kind = run::FailureKind::folder_unreadable, .folder = "x", .detail = "no existe"});
         },
         QStringLiteral("❌ Proceso detenido. No se escribió ningún Excel."), 0.5},
        {"carpeta de solo lectura: el Excel no se puede crear",
         [](ScriptedRun& l) {
             l.progress_to(1, 2);
             return l.fail(run::Failure{.kind = run::FailureKind::workbook_write,
                                        .detail = "No se pudo guardar Kestrova.xlsx: permiso denegado"});
         },
         QStringLiteral("❌ No se pudo escribir el Excel en la carpeta: cópiela a una carpeta donde pueda escribir (por "
                        "ejemplo, Documentos) y elíjala allí."),
         0.5},
        {"falla al escribir tras hojas ya escritas",
         [](ScriptedRun& l) {
             l.progress_to(1, 2);
             l.sheet_written("/tmp/Kestrova.xlsx");
             l.progress_to(2, 2);
             return l.fail(run::Failure{.kind = run::FailureKind::workbook_write, .detail = "disco lleno"});
         },
         QStringLiteral("❌ Proceso detenido en p2.pdf. Lo procesado antes del error quedó en el Excel."), 1.0},
    };
    auto window = main_screen();
    const QSize size = window->size();
    choose(*window, make_clean_folder("finales"));
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        services_.run_body = one_folder([&](ScriptedRun& script, const run::JobOptions&) { return r.body(script); });
        run_button(*window).click();
        wait_for_run(*window);
        window->centralWidget()->layout()->activate();
        QCoreApplication::processEvents();  // the cards lay out their rows
        window::ElidedLabel& line = status_line(*window);
        EXPECT_EQ(line.text(), r.label);
        EXPECT_EQ(line.visible_text(), r.label);  // never shortened
        // Whole: on one line, or wrapped within the card.
        EXPECT_GE(line.contentsRect().height(), line.heightForWidth(line.contentsRect().width()) - 1);
        EXPECT_TRUE(line.toolTip().isEmpty());
        EXPECT_EQ(bar_fraction(*window), r.bar);
        EXPECT_EQ(window->size(), size);
        EXPECT_LE(main_screen_minimum(*window), window->height()) << main_screen_minimum(*window);
    }
}

// Several folders run at once, as on the command line. A failed one shows why
// in the list: its folder's row and the row of the file that stopped it.
TEST_F(WindowTest, AFailedFolderOfSeveralShowsItsReasonAndItsFileInTheList) {
    const fs::path firm = make_folder("estudio");
    const fs::path good = make_clean_folder("estudio/bueno", 2);
    const fs::path bad = make_clean_folder("estudio/malo", 2);
    auto window = main_screen();
    choose(*window, firm);
    ASSERT_TRUE(run_button(*window).isEnabled());
    // The second folder's second PDF goes bad between the check and the run.
    write_file(bad / "F29_202302.pdf", "");
    run_button(*window).click();
    wait_for_run(*window);
    EXPECT_TRUE(fs::exists(good / "Kestrova.xlsx"));

    const Model& model = window->check_model();
    const std::vector<run::FolderOutcome>& outcomes = window->controller().outcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    ASSERT_EQ(outcomes[1].ending, run::Ending::failure);
    EXPECT_EQ(model.folder_status(1), QString::fromStdString(run::outcome_text(outcomes[1])));
    EXPECT_TRUE(model.folder_status(1).contains(QStringLiteral("F29_202302.pdf: El archivo está vacío")))
        << model.folder_status(1).toStdString();
    EXPECT_EQ(model.folder_state(1), Model::RowState::problem);
    bool marked = false;
    for (int r = 0; r < model.row_count(1); ++r) {
        if (model.entry(1, r).source.file != "F29_202302.pdf") continue;
        marked = true;
        EXPECT_EQ(model.state(1, r), Model::RowState::problem);
        EXPECT_EQ(model.texts(1, r)[Model::kStatus], QString::fromStdString(run::describe(*outcomes[1].failure)));
    }
    EXPECT_TRUE(marked);
    // Problems first: the failed folder leads the list.
    EXPECT_EQ(model.folder_of(model.index(0, 0)), std::optional<std::size_t>(1));
    EXPECT_EQ(status(*window),
              QStringLiteral("❌ 1 de 2 carpetas terminaron con éxito: la lista dice cómo terminó cada una."));
    EXPECT_EQ(services_.messages.back().kind, window::MessageKind::warning);
}

// Watches for the modal box of a run, notes it and closes it once `done` holds.
struct ObservedBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // Whether the worker had finished at the moment the box was closed.
    bool worker_free = false;
};

// Must be called before the press that leads to the box. The box runs its own event loop, and the
// timer keeps firing inside it. The result is written through the reference, so seen has to
// outlive the timer.
void watch_box(ObservedBox& seen, const std::function<bool()>& done) {
    auto* timer = new QTimer(qApp);
    int rounds = 0;
    QObject::connect(timer, &QTimer::timeout, timer, [&seen, done, timer, rounds]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Rounds are counted only while a box is open, so a slow start does not use up the waiting
        // time.
        if (box == nullptr) return;
        if (!done() && ++rounds < 200) return;  // give the worker up to four seconds
        QStringList buttons;
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        // The condition is asked again here. If the rounds ran out it is false, and the box still
        // closes, so a held worker shows up as a failed check and not as a test that hangs.
        seen = {box->windowTitle(), box->text(), box->icon(), buttons, done()};
        box->accept();
        // Deferred, because deleting the timer now would destroy the lambda that is still running.
        timer->deleteLater();
    });
    timer->start(20);
}

// The program's own message boxes, with a scripted run.
class ScriptedRunServices : public window::Services {
public:
    std::function<std::vector<run::FolderOutcome>(const run::JobOptions&, run::JobListener&)> body;
    std::vector<run::FolderOutcome> run_job(const run::JobOptions& options, run::JobListener& listener) override {
        return body(options, listener);
    }
    void reveal(const std::string&) override {}
};

TEST_F(WindowTest, MessageBoxesNeverHoldTheWorker) {
    ScriptedRunServices system;
    std::atomic<bool> worker_done{false};
    system.body = one_folder([&](ScriptedRun& script, const run::JobOptions&) {
        const run::FolderOutcome done = script.succeed("Kestrova.xlsx");
        worker_done = true;
        return done;
    });
    window::MainWindow window(system, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.main_screen_visible(); }, 5000));
    window.choose_paths({q(make_clean_folder("libre"))});
    wait_for_check(window);
    ObservedBox seen;
    watch_box(seen, [&] { return worker_done.load(); });
    run_button(window).click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.title.isEmpty() && run_button(window).isEnabled(); }, 8000));
    EXPECT_EQ(seen.title, QStringLiteral("Éxito"));
    EXPECT_EQ(seen.text, QStringLiteral("Archivo generado: Kestrova.xlsx"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("Aceptar")});
    EXPECT_TRUE(seen.worker_free);  // the worker had ended while the box was still open
}

// The summary of many folders never makes a box taller than the screen: it
// goes into the box's scrollable details.
TEST_F(WindowTest, TheSummaryOfManyFoldersGoesIntoTheBoxsDetails) {
    window::Services system;
    window::MainWindow window(system, 0);
    QMessageBox* box = nullptr;
    QSize box_size;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        box_size = box->sizeHint();
        EXPECT_FALSE(box->detailedText().isEmpty());
        box->accept();
        timer->deleteLater();
    });
    timer->start(20);
    std::vector<run::FolderOutcome> outcomes;
    for (int i = 0; i < 100; ++i)
        outcomes.push_back(
            {.folder = "/estudio/cliente " + std::to_string(i),
             .ending = i % 7 == 0 ? run::Ending::failure : run::Ending::success,
             .workbook = "/estudio/cliente/Kestrova.xlsx",
             .failure = run::Failure{.kind = run::FailureKind::empty_file, .source = run::Source{"x.pdf"}}});
    const window::RunMessage message = window::several_folders_message(outcomes);
    EXPECT_EQ(message.details, QString::fromStdString(run::run_summary(outcomes)));
    system.show_message(&window, message.kind, message.title, message.text, message.details);
    ASSERT_NE(box, nullptr);
    EXPECT_LT(box_size.height(), 400);
}

// A stop asked for with the question up. Holds the run at its third PDF
// until the window asks it to stop.
class HoldAtThird final : public run::JobListener {
public:
    HoldAtThird(run::JobListener& window_listener, const std::stop_token& stop)
        : window_listener_(window_listener), stop_(stop) {}
    void on_progress(std::size_t folder, const std::string& file, double fraction) override {
        window_listener_.on_progress(folder, file, fraction);
        if (++seen_ == 3)
            while (!stop_.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void on_line(std::size_t folder, const std::string& text) override { window_listener_.on_line(folder, text); }
    void on_sheet_written(std::size_t folder, const std::string& workbook) override {
        window_listener_.on_sheet_written(folder, workbook);
    }
    void on_folder_finished(std::size_t folder, const run::FolderOutcome& outcome) override {
        stopped = outcome.ending == run::Ending::stopped;
        window_listener_.on_folder_finished(folder, outcome);
    }
    std::atomic<bool> stopped{false};

private:
    run::JobListener& window_listener_;
    std::stop_token stop_;
    int seen_ = 0;
};

// Closing the window during a real run stops it at the next PDF and waits for
// it: the sheets written so far stay, no Detalle sheet is written, and the
// run's thread has ended when the window closes.
TEST_F(WindowTest, ClosingDuringARealRunStopsItBetweenTwoPdfsAndKeepsTheSheetsWritten) {
    const fs::path folder = make_clean_folder("cerrar", 6);
    auto window = main_screen();
    choose(*window, folder);
    std::atomic<bool> stopped{false}, returned{false};
    services_.run_body = [&](const run::JobOptions& options, run::JobListener& listener) {
        HoldAtThird hold(listener, options.stop);
        run::JobOptions one_reader = options;
        one_reader.threads = 1;
        std::vector<run::FolderOutcome> outcomes = run::run_job(one_reader, hold);
        stopped = hold.stopped.load();
        returned = true;
        return outcomes;
    };
    services_.answer = true;
    run_button(*window).click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run_bar(*window).value() == 500; }, 8000));
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 8000));
    EXPECT_TRUE(returned);  // joined: the run had ended when the window closed
    EXPECT_TRUE(stopped);
    EXPECT_EQ(services_.asked_title, QStringLiteral("¿Detener el proceso?"));
    EXPECT_EQ(
        services_.message_lines(),
        std::vector<QString>{
            QStringLiteral("Proceso detenido | Lo procesado quedó en %1 (3 hojas de período, sin la hoja Detalle).")
                .arg(q(folder / "Kestrova.xlsx"))});

    const workbook::Workbook workbook = workbook::load(text::utf8_from_path(folder / "Kestrova.xlsx"));
    std::vector<std::string> names;
    for (const workbook::Sheet& sheet : workbook.sheets) names.push_back(sheet.name);
    // The third PDF was under way when the stop came: its sheet is written,
    // the fourth is not, and neither is the summary.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Detalle"), 0);
}

TEST_F(WindowTest, AnsweringNoToTheStopQuestionKeepsTheRunGoing) {
    auto window = main_screen();
    choose(*window, make_clean_folder("seguir"));
    std::atomic<bool> release{false};
    services_.run_body = one_folder([&](ScriptedRun& script, const run::JobOptions&) {
        script.progress("a.pdf", 0.5);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return script.succeed("Kestrova.xlsx");
    });
    services_.answer = false;
    run_button(*window).click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run_bar(*window).value() == 500; }, 5000));
    EXPECT_FALSE(window->close());  // refused: the run goes on
    QCoreApplication::processEvents();
    EXPECT_EQ(services_.asked, 1);
    EXPECT_TRUE(window->controller().running());
    EXPECT_TRUE(window->isVisible());
    release = true;
    wait_for_run(*window);
    EXPECT_EQ(status(*window), kSuccess);
}

// The run ends while "¿Detener el proceso?" is up: the question closes by
// itself, the window shows the real ending, and a late "Sí" says nothing false.
TEST_F(WindowTest, ARunThatEndsWhileTheStopQuestionIsUpHasOneEnding) {
    const fs::path folder = make_clean_folder("carrera", 3);
    auto window = main_screen();
    choose(*window, folder);
    std::atomic<bool> asked{false};
    services_.run_body = [&](const run::JobOptions& options, run::JobListener& listener) {
        // The real run, over once the question is up.
        while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return run::run_job(options, listener);
    };
    run_button(*window).click();
    EXPECT_FALSE(window->close());
    ASSERT_EQ(services_.asked, 1);
    ASSERT_TRUE(services_.question);
    asked = true;
    wait_for_run(*window);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(services_.question.isNull());  // withdrawn
    ASSERT_EQ(services_.messages.size(), 1u);
    EXPECT_EQ(services_.message_lines().front(), QStringLiteral("Éxito | Archivo generado: Kestrova.xlsx"));
    EXPECT_EQ(status(*window), kSuccess);
    // A "Sí" that comes too late stops nothing and says nothing.
    services_.answer_question(true);
    QTest::qWait(50);
    EXPECT_EQ(services_.messages.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    const workbook::Workbook workbook = workbook::load(text::utf8_from_path(folder / "Kestrova.xlsx"));
    EXPECT_EQ(workbook.sheets.front().name, "Detalle");
}

// "Sí" while the last PDF is under way: the run may still end complete, and
// then the box says so, not that it stopped without its Detalle sheet.
TEST_F(WindowTest, AStopThatCameTooLateSaysTheWorkbookIsComplete) {
    const fs::path folder = make_clean_folder("tarde", 2);
    auto window = main_screen();
    choose(*window, folder);
    std::atomic<bool> stop_seen{false};
    services_.run_body = [&](const run::JobOptions& options, run::JobListener& listener) {
        while (!options.stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop_seen = true;
        run::JobOptions unstoppable = options;
        unstoppable.stop = {};  // as if the stop came after the last PDF was taken
        return run::run_job(unstoppable, listener);
    };
    services_.answer = true;
    run_button(*window).click();
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 8000));
    EXPECT_TRUE(stop_seen);
    EXPECT_EQ(services_.message_lines(),
              std::vector<QString>{QStringLiteral("Proceso terminado | %1 quedó completo (2 hojas de período y la hoja "
                                                  "Detalle).")
                                       .arg(q(folder / "Kestrova.xlsx"))});
}

TEST(CloseWindow, DuringARunEndsTheProgramAtOnce) {
    // A separate process, because what is tested is the end of a whole program, its exit code
    // included.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DALMIRO_CLOSE_HELPER), {});
    // A helper that left its run going would not exit, and this limit turns that into a failure.
    ASSERT_TRUE(program.waitForFinished(30000));
    // A crash is told apart from an ordinary exit here, since the exit code means something only
    // after a normal one.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // The helper writes its lines in text mode: CR LF on Windows.
    EXPECT_EQ(
        program.readAllStandardOutput().replace("\r\n", "\n"),
        QByteArray("ventana cerrada durante la corrida\n¿Detener el proceso?\nProceso detenido: No se escribió ningún "
                   "Excel.\n"));
}

}  // namespace
}  // namespace dalmiro::testing
