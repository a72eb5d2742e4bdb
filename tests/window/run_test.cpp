// Processing runs started from the window: button states, what the worker
// posts and in which order, the end-of-run boxes, and closing during a run.

#include "run/job.hpp"
#include "run/messages.hpp"
#include "support/declarations.hpp"
#include "support/workbook_printer.hpp"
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

QString fraction(double valor) { return QString::number(valor, 'g', 17); }

const QString kSuccess = QStringLiteral("✅ Proceso finalizado con éxito.");
// The line after a failure names the PDF under way; these runs write no sheet.
QString failure_at(const char* file) {
    return QStringLiteral("❌ Proceso detenido en %1. No se escribió ningún Excel.").arg(QString::fromUtf8(file));
}
const QString kNoPdf = QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.");

// Everything the UI thread shows during a run, in the order it shows it.
struct Record {
    std::vector<QString> events;
    bool revealed = false;
    Clock::time_point revealed_at;

    void connect(window::MainWindow& window) {
        QObject::connect(window.p_bar, &QProgressBar::valueChanged, window.p_bar, [this, v = &window](int) {
            events.push_back(v->progress_label->text() + QStringLiteral(" | ") + fraction(v->progress_fraction()));
        });
        window.set_message_function([this](window::MessageKind kind, const QString& title, const QString& text) {
            const char* name = kind == window::MessageKind::Warning       ? "aviso"
                               : kind == window::MessageKind::Information ? "informacion"
                                                                          : "error";
            events.push_back(QString::fromLatin1(name) + QStringLiteral(" | ") + title + QStringLiteral(" | ") + text);
        });
        window.set_reveal([this, v = &window](const std::string& path) {
            // The reset has run by now: both buttons back and the end text shown.
            events.push_back(QStringLiteral("revelar | ") + QString::fromStdString(path) + QStringLiteral(" | ") +
                             v->progress_label->text() + QStringLiteral(" | ") +
                             QString::number(v->btn_run->isEnabled() && v->btn_folder->isEnabled()));
            revealed = true;
            revealed_at = Clock::now();
        });
    }
};

TEST_F(WindowTest, FourPdfRunShowsEachStepThenTheMessageTheResetAndTheDelayedReveal) {
    const fs::path folder = make_clean_folder("cuatro");
    const std::string output = text::utf8_from_path(folder / "Kestrova.xlsx");
    auto window = main_screen();
    choose(*window, folder);

    std::atomic<Clock::rep> reveal_posted{0};
    std::string seen_folder;
    window->set_run_function([&](const std::string& c, run::JobListener& listener, const run::JobOptions&) {
        seen_folder = c;
        ScriptedRun script(listener, c);
        const char* names[] = {"a.pdf", "b.PDF", "c.Pdf", "d.pdf"};
        for (int i = 0; i < 4; ++i) script.progress(names[i], (i + 1) / 4.0);
        reveal_posted = Clock::now().time_since_epoch().count();
        return script.succeed(output);
    });
    Record record;
    record.connect(*window);
    const QString glow = window->btn_run->styleSheet();
    window->btn_run->click();
    // Both buttons are off from the press on; the run button keeps its glow colours.
    EXPECT_FALSE(window->btn_run->isEnabled());
    EXPECT_FALSE(window->btn_folder->isEnabled());
    EXPECT_EQ(window->btn_run->styleSheet(), glow);
    window->btn_run->click();  // disabled: no second run

    ASSERT_TRUE(QTest::qWaitFor([&] { return record.revealed; }, 5000));
    EXPECT_EQ(seen_folder, text::utf8_from_path(folder));
    const std::vector<QString> expected = {
        QStringLiteral("Procesando: a.pdf | 0.25"),
        QStringLiteral("Procesando: b.PDF | 0.5"),
        QStringLiteral("Procesando: c.Pdf | 0.75"),
        QStringLiteral("Procesando: d.pdf | 1"),
        QStringLiteral("informacion | Éxito | Archivo generado: Kestrova.xlsx"),
        QStringLiteral("revelar | ") + QString::fromStdString(output) +
            QStringLiteral(" | ✅ Proceso finalizado con éxito. | 1"),
    };
    EXPECT_EQ(record.events, expected);
    EXPECT_GE(record.revealed_at.time_since_epoch().count() - reveal_posted.load(),
              std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(500)).count());
    EXPECT_EQ(window->p_bar->value(), window->p_bar->maximum());
    EXPECT_EQ(window->btn_run->styleSheet(), glow);
}

TEST_F(WindowTest, FailedRunKeepsTheBarWhereItStoodAndANewRunMovesIt) {
    auto window = main_screen();
    choose(*window, make_clean_folder("falla"));
    int run = 0;
    window->set_run_function([&](const std::string& c, run::JobListener& listener, const run::JobOptions&) {
        ScriptedRun script(listener, c);
        if (++run == 1) {
            for (int i = 0; i < 3; ++i) script.progress("p" + std::to_string(i) + ".pdf", (i + 1) / 5.0);
            return script.fail(unreadable("p2.pdf"));
        }
        return script.no_pdf();
    });
    Record record;
    record.connect(*window);

    window->btn_run->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->btn_run->isEnabled(); }, 5000));
    EXPECT_EQ(record.events.back(),
              QStringLiteral("error | Error | ") + QString::fromStdString(run::run_error_text(unreadable("p2.pdf"))));
    EXPECT_EQ(window->progress_fraction(), 0.6);
    EXPECT_EQ(window->progress_label->text(), failure_at("p2.pdf"));
    EXPECT_TRUE(window->btn_folder->isEnabled());

    window->btn_run->click();  // the same folder again
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->btn_run->isEnabled(); }, 5000));
    EXPECT_EQ(record.events.back(), QStringLiteral("aviso | Aviso | No hay archivos PDF en la carpeta."));
    EXPECT_EQ(window->progress_label->text(), kNoPdf);
    EXPECT_EQ(window->progress_fraction(), 0.6);  // no progress: the bar stays
    EXPECT_EQ(record.events.size(), 5u);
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
    choose(*window, make_clean_folder("finales"));
    window->set_message_function([](window::MessageKind, const QString&, const QString&) {});
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        window->set_run_function([&](const std::string& c, run::JobListener& l, const run::JobOptions&) {
            ScriptedRun script(l, c);
            return run.body(script);
        });
        window->btn_run->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->btn_run->isEnabled(); }, 5000));
        window->centralWidget()->layout()->activate();
        QCoreApplication::processEvents();  // the cards lay out their rows
        EXPECT_EQ(window->progress_label->text(), run.label);
        EXPECT_EQ(window->progress_label->visible_text(), run.label);  // never shortened
        // Whole: on one line, or wrapped within the card.
        EXPECT_GE(window->progress_label->contentsRect().height(),
                  window->progress_label->heightForWidth(window->progress_label->contentsRect().width()) - 1);
        EXPECT_TRUE(window->progress_label->toolTip().isEmpty());
        EXPECT_EQ(window->progress_fraction(), run.bar);
        EXPECT_EQ(window->size(), QSize(640, 760));
    }
}

// Watches for the modal box of a run, notes it and closes it once `done` holds.
struct ObservedBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool worker_free = false;
};

void watch_box(ObservedBox& seen, const std::function<bool()>& done) {
    auto* timer = new QTimer(qApp);
    int rounds = 0;
    QObject::connect(timer, &QTimer::timeout, timer, [&seen, done, timer, rounds]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        if (!done() && ++rounds < 200) return;  // give the worker up to four seconds
        QStringList buttons;
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        seen = {box->windowTitle(), box->text(), box->icon(), buttons, done()};
        box->accept();
        timer->deleteLater();
    });
    timer->start(20);
}

TEST_F(WindowTest, MessageBoxesNeverHoldTheWorker) {
    auto window = main_screen();
    choose(*window, make_clean_folder("libre"));
    std::atomic<bool> worker_done{false};
    window->set_run_function([&](const std::string& c, run::JobListener& listener, const run::JobOptions&) {
        ScriptedRun script(listener, c);
        const run::FolderOutcome done = script.succeed("Kestrova.xlsx");
        worker_done = true;
        return done;
    });
    ObservedBox seen;
    watch_box(seen, [&] { return worker_done.load(); });
    window->btn_run->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.title.isEmpty() && window->btn_run->isEnabled(); }, 8000));
    EXPECT_EQ(seen.title, QStringLiteral("Éxito"));
    EXPECT_EQ(seen.text, QStringLiteral("Archivo generado: Kestrova.xlsx"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("Aceptar")});
    EXPECT_TRUE(seen.worker_free);  // the worker had ended while the box was still open
}

// Closing the window during a real run stops it at the next PDF and waits for
// it: the sheets written so far stay, no Detalle sheet is written, and the
// run's thread has ended when close() returns.
TEST_F(WindowTest, ClosingDuringARealRunStopsItBetweenTwoPdfsAndKeepsTheSheetsWritten) {
    const fs::path folder = make_clean_folder("cerrar", 6);
    auto window = main_screen();
    choose(*window, folder);
    QString asked, told;
    window->set_question_function([&](const QString& title, const QString&) {
        asked = title;
        return true;
    });
    window->set_message_function([&](window::MessageKind, const QString& title, const QString& text) {
        told = title + QStringLiteral(" | ") + text;
    });

    // Holds the run at the third PDF until the window asks it to stop.
    class HoldAtThird final : public run::JobListener {
    public:
        HoldAtThird(run::JobListener& window_listener, const std::stop_token& stop)
            : window_listener_(window_listener), stop_(stop) {}
        void on_progress(std::size_t folder, const std::string& file, double valor) override {
            window_listener_.on_progress(folder, file, valor);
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
    std::atomic<bool> stopped{false}, returned{false};
    window->set_run_function([&](const std::string& c, run::JobListener& listener, const run::JobOptions& options) {
        HoldAtThird hold(listener, options.stop);
        run::JobOptions one_reader = options;
        one_reader.threads = 1;
        const run::FolderOutcome outcome = run::run_folder(c, hold, one_reader);
        stopped = hold.stopped.load();
        returned = true;
        return outcome;
    });
    window->btn_run->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->progress_fraction() == 0.5; }, 8000));
    window->close();
    EXPECT_TRUE(returned);  // joined: the run had ended when close() returned
    EXPECT_TRUE(stopped);
    EXPECT_EQ(asked, QStringLiteral("¿Detener el proceso?"));
    EXPECT_EQ(told,
              QStringLiteral("Proceso detenido | Lo procesado quedó en %1 (3 hojas de período, sin la hoja Detalle).")
                  .arg(q(folder / "Kestrova.xlsx")));

    const workbook::Workbook workbook = workbook::load(text::utf8_from_path(folder / "Kestrova.xlsx"));
    std::vector<std::string> names;
    for (const workbook::Sheet& sheet : workbook.sheets) names.push_back(sheet.name);
    // The third PDF was under way when the stop came: its sheet is written,
    // the fourth is not, and neither is the summary.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Detalle"), 0);
}

TEST(CloseWindow, DuringARunEndsTheProgramAtOnce) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DALMIRO_CLOSE_HELPER), {});
    ASSERT_TRUE(program.waitForFinished(30000));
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
