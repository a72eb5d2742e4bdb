#pragma once
// Shared pieces of the window tests: a scratch working directory inside a
// temporary folder (the state file and the resources are looked up there),
// the main screen without the five-second wait, and the folder chooser
// replaced by a fixed answer.

#include "run/job.hpp"
#include "run/messages.hpp"
#include "support/declarations.hpp"
#include "support/files.hpp"
#include "text/utf8_path.hpp"
#include "window/main_window.hpp"
#include "window/state_file.hpp"

#include <QApplication>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace dalmiro::testing {

namespace fs = std::filesystem;

inline QString q(const fs::path& p) { return QString::fromStdString(text::utf8_from_path(p)); }

// A run's events played on a listener as the job reports them, for runs the
// tests script: progress, sheets, then one of the endings, which returns the
// folder's outcome.
class ScriptedRun {
public:
    ScriptedRun(run::JobListener& listener, std::string folder) : listener_(listener) {
        outcome_.folder = std::move(folder);
    }
    void progress(const std::string& file, double fraction) {
        outcome_.last_file = file;
        listener_.on_progress(0, file, fraction);
    }
    // PDFs p1.pdf to p<to>.pdf of `total`.
    void progress_to(int to, int total) {
        for (int i = 1; i <= to; ++i) progress("p" + std::to_string(i) + ".pdf", double(i) / total);
    }
    void sheet_written(const std::string& workbook) {
        outcome_.workbook = workbook;
        ++outcome_.sheets;
        listener_.on_sheet_written(0, workbook);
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
        listener_.on_folder_finished(0, outcome_);
        return outcome_;
    }
    run::JobListener& listener_;
    run::FolderOutcome outcome_;
};

// A file of the folder that cannot be read, as a scripted run reports it.
inline run::Failure unreadable(const std::string& file) {
    return run::Failure{.kind = run::FailureKind::unreadable, .source = run::Source{file}, .detail = "sin texto"};
}

#ifdef DALMIRO_RESOURCES_DIR
// Made absolute as the program starts, in the folder it starts in: on Windows
// (under Wine) a path of the build machine has no drive, and the tests move to
// folders on another one.
inline const fs::path kResourcesDir = fs::absolute(DALMIRO_RESOURCES_DIR);
#endif

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = root_ / "trabajo";
        fs::create_directories(work_);
        anterior_ = fs::current_path();
        fs::current_path(work_);
        state_ = work_ / "estado.json";
        window::set_state_path(text::utf8_from_path(state_));
    }
    void TearDown() override {
        window::set_state_path("");
        fs::current_path(anterior_);
    }

#ifdef DALMIRO_RESOURCES_DIR
    // The window's pictures where it looks for them (Windows takes the .ico).
    void copy_icon() {
        for (const char* name : {"icon.png", "icon.ico"}) fs::copy_file(kResourcesDir / name, work_ / name);
    }
#endif

    fs::path make_folder(const std::string& utf8_name) {
        const fs::path folder = root_ / text::path_from_utf8(utf8_name);
        fs::create_directories(folder);
        return folder;
    }

    // The main screen, reached without waiting five seconds.
    static std::unique_ptr<window::MainWindow> main_screen() {
        auto window = std::make_unique<window::MainWindow>(0);
        window->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->main_screen_visible(); }, 5000));
        return window;
    }

    // The folder chooser answers `answer` (empty: cancelled) and remembers
    // the starting folder it was given.
    static void answer_dialog(window::MainWindow& window, const QString& answer, QString* initial = nullptr) {
        window.set_folder_dialog([answer, initial](QWidget*, const QString& from) {
            if (initial) *initial = from;
            return answer;
        });
    }

    // Chooses `folder` with the folder button and waits for its check.
    static void choose(window::MainWindow& window, const fs::path& folder) {
        answer_dialog(window, q(folder));
        window.btn_folder->click();
        wait_for_check(window);
    }

    static void wait_for_check(window::MainWindow& window) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.checking(); }, 20000));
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
    fs::path work_, anterior_, state_;
};

}  // namespace dalmiro::testing
