#pragma once
// Shared pieces of the window tests: a scratch working directory inside a
// temporary folder (the state file is looked up there), the main screen
// without the five-second wait, the window's services answered and watched
// by the test, and scripted runs.

#include "run/job.hpp"
#include "run/messages.hpp"
#include "support/declarations.hpp"
#include "support/files.hpp"
#include "text/utf8_path.hpp"
#include "window/check_model.hpp"
#include "window/controller.hpp"
#include "window/elided_label.hpp"
#include "window/layout.hpp"
#include "window/main_window.hpp"
#include "window/services.hpp"
#include "window/state_file.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dalmiro::testing {

namespace fs = std::filesystem;

inline QString q(const fs::path& p) { return QString::fromStdString(text::utf8_from_path(p)); }

// One message box the window showed.
struct Shown {
    window::MessageKind kind;
    QString title, text, details;
};

// The window's services as a test wants them: the folder chooser answers
// `dialog_answer`, message boxes are noted instead of shown, the question on
// closing is answered by `answer` (or kept for the test to answer), reveals
// and openings are noted, and the run's body is `run_body` when set.
class TestServices : public window::Services {
public:
    QString dialog_answer;
    QString dialog_start = QStringLiteral("sin llamar");
    std::vector<Shown> messages;
    // The question: `answer` answers it at once; unset, the test answers
    // through `answer_question` and sees whether the window withdrew it.
    std::optional<bool> answer;
    std::function<void(bool)> answer_question;
    QPointer<QWidget> question;
    int asked = 0;
    QString asked_title;
    std::vector<std::string> revealed, shown, opened;
    std::function<std::vector<run::FolderOutcome>(const run::JobOptions&, run::JobListener&)> run_body;
    std::function<void()> on_message;  // called as each message is noted

    QString choose_folder(QWidget*, const QString& start) override {
        dialog_start = start;
        return dialog_answer;
    }
    void show_message(QWidget*, window::MessageKind kind, const QString& title, const QString& text,
                      const QString& details) override {
        messages.push_back({kind, title, text, details});
        if (on_message) on_message();
    }
    QPointer<QWidget> ask(QWidget*, const QString& title, const QString&, std::function<void(bool)> answered) override {
        ++asked;
        asked_title = title;
        if (answer) {
            answered(*answer);
            return nullptr;
        }
        answer_question = std::move(answered);
        question = new QWidget;
        question->setAttribute(Qt::WA_DeleteOnClose);
        return question;
    }
    void reveal(const std::string& path) override { revealed.push_back(path); }
    void show_in_folder(const std::string& path) override { shown.push_back(path); }
    void open_workbook(const std::string& path) override { opened.push_back(path); }
    std::vector<run::FolderOutcome> run_job(const run::JobOptions& options, run::JobListener& listener) override {
        if (run_body) return run_body(options, listener);
        return window::Services::run_job(options, listener);
    }

    // "title | text" of each message.
    std::vector<QString> message_lines() const {
        std::vector<QString> lines;
        for (const Shown& m : messages) lines.push_back(m.title + QStringLiteral(" | ") + m.text);
        return lines;
    }
};

// A run's events played on a listener as the job reports them, for runs the
// tests script: progress, sheets, then one of the endings, which returns the
// folder's outcome.
class ScriptedRun {
public:
    ScriptedRun(run::JobListener& listener, std::string folder, std::size_t index = 0)
        : listener_(listener), index_(index) {
        outcome_.folder = std::move(folder);
    }
    void progress(const std::string& file, double fraction) {
        outcome_.last_file = file;
        listener_.on_progress(index_, file, fraction);
    }
    // PDFs p1.pdf to p<to>.pdf of `total`.
    void progress_to(int to, int total) {
        for (int i = 1; i <= to; ++i) progress("p" + std::to_string(i) + ".pdf", double(i) / total);
    }
    void sheet_written(const std::string& workbook) {
        outcome_.workbook = workbook;
        ++outcome_.sheets;
        listener_.on_sheet_written(index_, workbook);
    }
    run::FolderOutcome succeed(const std::string& workbook) {
        outcome_.workbook = workbook;
        outcome_.detalle = true;
        return end(run::Ending::success);
    }
    run::FolderOutcome no_pdf() { return end(run::Ending::no_pdf); }
    run::FolderOutcome fail(run::Failure failure) {
        outcome_.failure = std::move(failure);
        return end(run::Ending::failure);
    }
    run::FolderOutcome stop() { return end(run::Ending::stopped); }

private:
    run::FolderOutcome end(run::Ending ending) {
        outcome_.ending = ending;
        listener_.on_folder_finished(index_, outcome_);
        return outcome_;
    }
    run::JobListener& listener_;
    std::size_t index_;
    run::FolderOutcome outcome_;
};

// A run body for one folder, scripted by `body`.
inline std::function<std::vector<run::FolderOutcome>(const run::JobOptions&, run::JobListener&)> one_folder(
    std::function<run::FolderOutcome(ScriptedRun&, const run::JobOptions&)> body) {
    return [body](const run::JobOptions& options, run::JobListener& listener) {
        ScriptedRun script(listener, options.folders.at(0));
        return std::vector<run::FolderOutcome>{body(script, options)};
    };
}

// A file of the folder that cannot be read, as a scripted run reports it.
inline run::Failure unreadable(const std::string& file) {
    return run::Failure{.kind = run::FailureKind::unreadable, .source = run::Source{file}, .detail = "sin texto"};
}

template <class T>
T& part(const window::MainWindow& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) throw std::runtime_error(std::string("no hay ") + name);
    return *found;
}
inline QPushButton& button(const window::MainWindow& w, const char* name) { return part<QPushButton>(w, name); }
inline QPushButton& run_button(const window::MainWindow& w) { return button(w, "btn_run"); }
inline QPushButton& folder_button(const window::MainWindow& w) { return button(w, "btn_folder"); }
inline QPushButton& recheck_button(const window::MainWindow& w) { return button(w, "btn_recheck"); }
inline QLabel& folder_header(const window::MainWindow& w) { return part<QLabel>(w, "label_folder"); }
inline window::ElidedLabel& status_line(const window::MainWindow& w) {
    return part<window::ElidedLabel>(w, "progress_label");
}
inline QString status(const window::MainWindow& w) { return status_line(w).text(); }
inline QCheckBox& amendment_box(const window::MainWindow& w) { return part<QCheckBox>(w, "amendment_box"); }
inline QProgressBar& run_bar(const window::MainWindow& w) { return part<QProgressBar>(w, "run_bar"); }
// The run bar's fraction, in the thousandths it counts in.
inline double bar_fraction(const window::MainWindow& w) {
    return static_cast<double>(run_bar(w).value()) / window::kBarScale;
}
inline QWidget& result_row(const window::MainWindow& w) { return part<QWidget>(w, "result_row"); }

// The size a screen of the window takes on the test's screen.
inline QSize fitted(const window::MainWindow& window, QSize wanted) {
    const QScreen* screen = window.screen();
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    return window::fitted_size(wanted, screen->availableGeometry().size(), frame);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = root_ / "trabajo";
        fs::create_directories(work_);
        previous_ = fs::current_path();
        fs::current_path(work_);
        state_ = work_ / "estado.json";
        window::set_state_path(text::utf8_from_path(state_));
    }
    void TearDown() override {
        window::set_state_path("");
        fs::current_path(previous_);
    }

    fs::path make_folder(const std::string& utf8_name) {
        const fs::path folder = root_ / text::path_from_utf8(utf8_name);
        fs::create_directories(folder);
        return folder;
    }

    // The main screen, reached without waiting five seconds.
    std::unique_ptr<window::MainWindow> main_screen() {
        auto window = std::make_unique<window::MainWindow>(services_, 0);
        window->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->main_screen_visible(); }, 5000));
        return window;
    }

    // Chooses `folder` with the folder button and waits for its check.
    void choose(window::MainWindow& window, const fs::path& folder) {
        services_.dialog_answer = q(folder);
        folder_button(window).click();
        wait_for_check(window);
    }

    static void wait_for_check(window::MainWindow& window) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.controller().checking(); }, 30000));
    }
    static void wait_for_run(window::MainWindow& window) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.controller().running(); }, 30000));
    }

    // A folder holding `count` clean declarations of one taxpayer, one per month from January 2023.
    fs::path make_clean_folder(const std::string& utf8_name, int count = 1) {
        const fs::path folder = make_folder(utf8_name);
        for (int month = 1; month <= count; ++month) {
            const std::string periodo = std::to_string(2023 * 100 + month);
            write_declaration(folder / ("F29_" + periodo + ".pdf"), periodo);
        }
        return folder;
    }

    TempDir temp_{"dalmiro-ventana"};
    fs::path root_ = temp_.path();
    fs::path work_, previous_, state_;
    TestServices services_;
};

}  // namespace dalmiro::testing
