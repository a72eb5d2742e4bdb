// The window's check of a large folder against dalmiro-cli check on the same
// folder, side by side: the CLI as a whole process, the window from the
// folder's choice to its check's end with every row in the list, on Qt's
// offscreen platform. Also the longest the window's UI thread went without
// answering during the check. Medians of several runs.
// Then one run from the window of a folder of 500 (a workbook of 1,500 period
// sheets is not what a folder holds), with the longest pause of its UI thread.
//   dalmiro_window_check_bench [--pdfs 1500] [--runs 5] [--run-pdfs 500]

#include "support/example_declarations.hpp"
#include "support/files.hpp"
#include "window/check_model.hpp"
#include "window/controller.hpp"
#include "window/main_window.hpp"
#include "window/services.hpp"
#include "window/startup.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double cli_check(const fs::path& folder) {
    std::fflush(stdout);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execl(DALMIRO_CLI, DALMIRO_CLI, "check", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Calls `step` while a timer that should fire every 5 ms measures the longest
// gap between two of its beats: how long the UI thread kept the window from
// answering. Returns the seconds `step` ran until `done` held.
template <class Done>
std::pair<double, double> timed_with_beat(const std::function<void()>& step, const Done& done) {
    QElapsedTimer since;
    double longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e9);
        since.restart();
    });
    const auto t0 = Clock::now();
    since.start();
    beat.start(5);
    step();
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    beat.stop();
    return {seconds, longest};
}

struct WindowFigures {
    double seconds;
    double longest_pause;  // of the UI thread
};

WindowFigures window_check(dalmiro::window::MainWindow& window, const fs::path& folder) {
    bool finished = false;
    const auto connection = QObject::connect(&window.controller(), &dalmiro::window::Controller::checkFinished,
                                             [&finished] { finished = true; });
    const auto [seconds, longest] = timed_with_beat(
        [&] { window.choose_paths({QString::fromStdString(folder.string())}); }, [&] { return finished; });
    QObject::disconnect(connection);
    return {seconds, longest};
}

// A run of the folder from the window, after its check: the start button's press to the run's end.
WindowFigures window_run(dalmiro::window::MainWindow& window, const fs::path& folder) {
    window_check(window, folder);
    const auto [seconds, longest] =
        timed_with_beat([&] { window.start_run(); }, [&] { return !window.controller().running(); });
    return {seconds, longest};
}

}  // namespace

int main(int argc, char** argv) {
    int pdfs = 1500, runs = 5, run_pdfs = 500;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--pdfs")) pdfs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--run-pdfs")) run_pdfs = std::max(1, std::atoi(argv[i + 1]));
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication application(argc, argv);
    dalmiro::window::prepare_application(application);

    const dalmiro::testing::TempDir temp("dalmiro-bench-ventana");
    const fs::path folder = temp.path() / "carpeta";
    dalmiro::testing::write_example_declarations(folder, 2000, pdfs);

    // The program's services, without the boxes and the reveal at the run's end.
    class Quiet final : public dalmiro::window::Services {
        void show_message(QWidget*, dalmiro::window::MessageKind, const QString&, const QString&,
                          const QString&) override {}
        void reveal(const std::string&) override {}
    } services;
    dalmiro::window::MainWindow window(services, 0);
    window.show();
    if (!QTest::qWaitFor([&] { return window.main_screen_visible(); }, 5000)) return 1;

    std::vector<double> cli, shown, pauses;
    cli_check(folder);  // warm-up: the page cache
    window_check(window, folder);
    for (int r = 0; r < runs; ++r) {
        cli.push_back(cli_check(folder));
        const WindowFigures w = window_check(window, folder);
        shown.push_back(w.seconds);
        pauses.push_back(w.longest_pause);
    }
    const std::size_t rows = static_cast<std::size_t>(window.check_model().row_count(0));
    const double ratio = median(shown) / median(cli);
    std::printf("%d PDFs, %u cores seen, median of %d runs\n", pdfs, std::thread::hardware_concurrency(), runs);
    std::printf("| %-48s | %10s |\n|%s|%s|\n", "measure", "figure", std::string(50, '-').c_str(),
                std::string(12, '-').c_str());
    std::printf("| %-48s | %8.2f s |\n", "dalmiro-cli check, whole process", median(cli));
    std::printf("| %-48s | %8.2f s |\n", "window: choice to check's end, every row listed", median(shown));
    std::printf("| %-48s | %8.2f   |\n", "window / command line (target 1.5 at most)", ratio);
    std::printf("| %-48s | %7.0f ms |\n", "window: longest pause of the UI thread", median(pauses) * 1000);
    std::printf("| %-48s | %10zu |\n", "rows in the window's list", rows);
    std::fflush(stdout);
    const fs::path run_folder = temp.path() / "corrida";
    dalmiro::testing::write_example_declarations(run_folder, 2000, run_pdfs);
    const WindowFigures run = window_run(window, run_folder);
    std::printf("| %-48s | %8.2f s |\n", ("window: a run of " + std::to_string(run_pdfs) + " PDFs, once").c_str(),
                run.seconds);
    std::printf("| %-48s | %7.0f ms |\n", "window: longest pause of the UI thread in it", run.longest_pause * 1000);
    return rows == static_cast<std::size_t>(pdfs) ? 0 : 1;
}
