// Two runs of the command line started together on one folder: each ends with
// a workbook of its own, whole, and neither takes nor replaces the other's.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include "support/process.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#endif
#include "support/declarations.hpp"
#include "support/files.hpp"
#include "workbook/model.hpp"

namespace fs = std::filesystem;

namespace {

struct Finished {
    int exit_status = -1;
    std::string output;
};

#ifdef _WIN32
// No fork on Windows: two threads of the test start the two runs, each as
// soon as both threads are ready.
std::array<Finished, 2> run_twice_together(const fs::path& folder) {
    std::array<Finished, 2> finished;
    // A mutex and a condition variable, not std::latch: MinGW's libstdc++ 12
    // waits on a latch through its waiter pool, and under Wine one thread
    // stayed in that wait after the other had gone through.
    std::mutex gate;
    std::condition_variable opened;
    int ready = 0;
    auto run = [&](Finished& f) {
        {
            std::unique_lock lock(gate);
            if (++ready == 2)
                opened.notify_all();
            else
                opened.wait(lock, [&] { return ready == 2; });
        }
        const auto r = dalmiro::testing::run_program(DALMIRO_CLI, {"run", folder.string()});
        f = {r.exit_status, r.output};
    };
    std::thread first(run, std::ref(finished[0]));
    std::thread second(run, std::ref(finished[1]));
    first.join();
    second.join();
    return finished;
}
#else
struct Started {
    pid_t pid = -1;
    int output = -1;  // the read end of the run's standard output and error
};

// Starts `dalmiro-cli run folder`; it waits until the parent closes the
// write end of the pipe `gate`, so that both runs start at the same moment.
Started start_run(const fs::path& folder, const int (&gate)[2]) {
    int out[2];
    if (pipe(out) != 0) return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(gate[1]);
        char byte = 0;
        while (read(gate[0], &byte, 1) > 0) {}
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execl(DALMIRO_CLI, DALMIRO_CLI, "run", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    return {pid, out[0]};
}

Finished finish(const Started& run) {
    Finished f;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while ((n = read(run.output, buffer.data(), buffer.size())) > 0)
        f.output.append(buffer.data(), static_cast<std::size_t>(n));
    close(run.output);
    int status = 0;
    waitpid(run.pid, &status, 0);
    f.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return f;
}

std::array<Finished, 2> run_twice_together(const fs::path& folder) {
    int gate[2];
    if (pipe(gate) != 0) return {};
    const Started first = start_run(folder, gate);
    const Started second = start_run(folder, gate);
    close(gate[0]);
    close(gate[1]);  // both go
    if (first.pid < 0 || second.pid < 0) return {};
    return {finish(first), finish(second)};
}
#endif

std::string workbook_named_in(const std::string& output) {
    const std::string marker = "Archivo generado: ";
    const auto at = output.rfind(marker);
    if (at == std::string::npos) return {};
    const auto end = output.find('\n', at);
    return output.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
}

TEST(ConcurrentRuns, TwoRunsOnOneFolderEachEndWithTheirOwnWorkbook) {
    const dalmiro::testing::TempDir temp("dalmiro-dos");
    const fs::path& dir = temp.path();
    std::vector<std::string> expected_sheets{"Detalle"};
    for (int m = 1; m <= 6; ++m) {
        const std::string period = "20230" + std::to_string(m);
        dalmiro::testing::write_declaration(dir / ("F29_" + period + ".pdf"), period, {{"538", "Débito", "1.900"}});
        expected_sheets.push_back(period);
    }
    std::sort(expected_sheets.begin(), expected_sheets.end());

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() != ".pdf") fs::remove_all(e.path());

        const auto [a, b] = run_twice_together(dir);

        ASSERT_EQ(a.exit_status, 0) << a.output;
        ASSERT_EQ(b.exit_status, 0) << b.output;
        const std::set<std::string> books{workbook_named_in(a.output), workbook_named_in(b.output)};
        EXPECT_EQ(books, (std::set<std::string>{"Kestrova.xlsx", "Kestrova_v1.xlsx"})) << a.output << b.output;
        for (const std::string& name : books) {
            dalmiro::workbook::Workbook book;
            ASSERT_NO_THROW(book = dalmiro::workbook::load(dir / name)) << name;
            std::vector<std::string> sheets;
            for (const auto& s : book.sheets) sheets.push_back(s.name);
            std::sort(sheets.begin(), sheets.end());
            EXPECT_EQ(sheets, expected_sheets) << name;
        }
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
        EXPECT_EQ(entries, 6u + 2u) << "something besides the PDFs and the two workbooks";
    }
}

}  // namespace
