// A run killed at any moment, or stopped by a full disk, never leaves a
// damaged workbook: the file is absent or a valid workbook holding the
// sheets finished so far.

#include <gtest/gtest.h>

#ifdef _WIN32
// The runs are started with fork and killed with SIGKILL, the full disk is
// RLIMIT_FSIZE or a small tmpfs: POSIX only.
TEST(CrashSafety, NeedsPosixProcesses) { GTEST_SKIP() << "fork, SIGKILL and RLIMIT_FSIZE are POSIX only"; }
#else

#include "support/declarations.hpp"
#include "support/pdf_builder.hpp"
#include "support/process.hpp"
#include "workbook/model.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<dalmiro::testing::TableLine> some_lines(int n) {
    std::vector<dalmiro::testing::TableLine> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back({std::to_string(100 + i), "Linea " + std::to_string(i), std::to_string(1000 + i) + ".000"});
    return lines;
}

class CrashSafety : public ::testing::Test {
protected:
    dalmiro::testing::TempDir temp_{"dalmiro-crash"};
    fs::path dir = temp_.path();
    std::set<std::string> periods;

    void SetUp() override {
        for (int m = 1; m <= 12; ++m) {
            const std::string p = "2023" + std::string(m < 10 ? "0" : "") + std::to_string(m);
            dalmiro::testing::write_declaration(dir / ("F29_" + p + ".pdf"), p, some_lines(20), some_lines(20));
            periods.insert(p);
        }
    }
    // Starts the command line; `file_size_limit` > 0 simulates a full disk.
    pid_t start_run(rlim_t file_size_limit = 0) const {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            if (file_size_limit) {
                signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead
                rlimit limit{file_size_limit, file_size_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execl(DALMIRO_CLI, DALMIRO_CLI, "run", dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    // The workbook left behind is absent or valid with period sheets only
    // from this folder (plus Detalle once all periods are there).
    void expect_sound_workbook() const {
        const fs::path book = dir / "Kestrova.xlsx";
        if (!fs::exists(book)) return;
        dalmiro::workbook::Workbook loaded;
        ASSERT_NO_THROW(loaded = dalmiro::workbook::load(book)) << "damaged workbook";
        ASSERT_FALSE(loaded.sheets.empty());
        std::size_t period_sheets = 0;
        for (const auto& s : loaded.sheets) {
            if (s.name == "Detalle") continue;
            EXPECT_TRUE(periods.count(s.name)) << s.name;
            ++period_sheets;
        }
        if (loaded.find("Detalle")) {
            EXPECT_EQ(period_sheets, periods.size());
        }
    }

    void clear_outputs() const {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() != ".pdf") fs::remove_all(e.path());
    }

    // Removes the workbooks and leaves whatever else a killed run left.
    void remove_workbooks() const {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".xlsx") fs::remove(e.path());
    }

    std::set<std::string> outputs() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() != ".pdf") names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(CrashSafety, KilledAtFiftyMomentsLeavesNoDamagedWorkbook) {
    const auto t0 = Clock::now();
    int status = 0;
    waitpid(start_run(), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto full_run = Clock::now() - t0;

    for (int i = 0; i < 50; ++i) {
        remove_workbooks();
        const pid_t pid = start_run();
        std::this_thread::sleep_for(full_run * i / 45);  // the last few land after the end
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        SCOPED_TRACE("kill " + std::to_string(i));
        expect_sound_workbook();
    }
    // Whatever temporary files the kills left behind, the next run clears.
    remove_workbooks();
    waitpid(start_run(), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(outputs(), std::set<std::string>{"Kestrova.xlsx"});
}

TEST_F(CrashSafety, FullDiskDuringASaveKeepsTheSheetsBefore) {
    int status = 0;
    waitpid(start_run(), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto full_size = fs::file_size(dir / "Kestrova.xlsx");
    clear_outputs();

    // A disk that fills up somewhere in the middle of the run.
    waitpid(start_run(static_cast<rlim_t>(full_size * 6 / 10)), &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ASSERT_TRUE(fs::exists(dir / "Kestrova.xlsx"));
    const auto loaded = dalmiro::workbook::load(dir / "Kestrova.xlsx");
    EXPECT_GE(loaded.sheets.size(), 1u);
    EXPECT_LT(loaded.sheets.size(), 12u);
    expect_sound_workbook();
}

// A disk really full (a small file system of its own, in a mount namespace
// of the run's own) while the first sheet creates the workbook: the run ends
// with our message alone, no line of the XLSX library before it, and leaves
// no workbook and no temporary file.
TEST(FullDisk, CreatingTheWorkbookFailsWithOurMessageAlone) {
    const dalmiro::testing::TempDir temp("dalmiro-lleno");
    const fs::path& dir = temp.path();
    dalmiro::testing::write_declaration(dir / "F29.pdf", "202301", some_lines(20), some_lines(20));
    fs::create_directory(dir / "disco");
    const std::string script =
        "mount -t tmpfs -o size=256k tmpfs \"$1/disco\" || { echo sin-montaje; exit 0; }\n"
        "cp \"$1/F29.pdf\" \"$1/disco/\"\n"
        "cat /dev/zero > \"$1/disco/relleno\" 2>/dev/null\n"
        "\"$2\" run \"$1/disco\"; echo \"estado $?\"; ls -A \"$1/disco\"\n";
    const auto r = dalmiro::testing::run_program(
        "unshare", {"--map-root-user", "--mount", "sh", "-c", script, "sh", dir.string(), DALMIRO_CLI});
    if (r.output.find("estado ") == std::string::npos) GTEST_SKIP() << "no mount namespace here: " << r.output;
    EXPECT_EQ(r.output,
              "Procesando: F29.pdf\n"
              "Fallo en proceso: No se pudo guardar el libro Kestrova.xlsx: No space left on device\n"
              "estado 1\n"
              "F29.pdf\n"
              "relleno\n");
}

}  // namespace

#endif  // _WIN32
