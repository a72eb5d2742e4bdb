// Speed and memory of the program: the reading of one declaration and the
// two workbook writes measured inside this process, and whole runs of the
// command line as separate processes (wall time, peak resident memory), over
// folders of example-style declarations (two or three pages each). Prints one
// table with the targets the figures are held to and the ratio to each.
//   dalmiro_bench [--sizes 12,100,500] [--runs 5]
//   dalmiro_bench --write-folder FOLDER N   (N such PDFs into FOLDER, to time
//                                           two builds side by side on them)

#include "f29/declaration.hpp"
#include "report/detalle_sheet.hpp"
#include "report/period_sheet.hpp"
#include "report/period_workbook.hpp"
#include "support/example_declarations.hpp"
#include "support/files.hpp"
#include "support/sii_documents.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. The
// element at size/2 is returned: the third of five, and of four values the upper of the middle
// two. No samples give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The steady clock cannot jump when the system time is set, so the difference is never negative.
// `f` has finished before the return, which is why the callers may capture their locals by
// reference.
double seconds_of(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Looks at the folder itself, not its subfolders, and only at names ending in lower-case ".pdf".
std::vector<fs::path> pdfs_in(const fs::path& dir) {
    std::vector<fs::path> pdfs;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
    // Directory order is unspecified; sorting gives each run the same sequence of files.
    std::sort(pdfs.begin(), pdfs.end());
    return pdfs;
}

// `peak_kib` comes from ru_maxrss, which Linux gives in KiB.
struct RunFigures {
    double seconds;
    long peak_kib;
};

// One run of the command line as a child process: wall time and peak RSS.
RunFigures run_cli(const fs::path& dir, unsigned threads) {
    // Clears workbooks left in the folder before the clock starts, so that every run begins from
    // the same contents.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".xlsx") fs::remove(e.path());
    // Built before the fork, so the child only has to pass on a pointer to it.
    const std::string jobs = std::to_string(threads);
    std::fflush(stdout);  // the child must not print our buffered lines again
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    // The child ends through _exit, which runs no destructors or exit handlers and flushes no
    // stdio buffers; those belong to the parent. Code 126 means the output could not be
    // redirected, 127 that execl returned, which it does only on failure.
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        // The program's path is given twice, as the file to execute and as its argv[0]. The list
        // is variadic, so its end needs a null of pointer type.
        execl(DALMIRO_CLI, DALMIRO_CLI, "run", "-j", jobs.c_str(), dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest peak of all children so far, and a small run after a big one would show the big
    // one's memory.
    wait4(pid, &status, 0, &usage);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    // A child killed by a signal has no exit code and becomes -1. Codes 0 and 3 are accepted;
    // anything else is reported on stderr, yet the run's figures still count.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0 && code != 3) std::fprintf(stderr, "run failed in %s (status %d)\n", dir.c_str(), code);
    return {s, usage.ru_maxrss};
}

// The time is a median but the memory is the highest peak of the counted runs. The first run is
// dropped from both, so `runs` = 5 starts six processes.
RunFigures median_run(const fs::path& dir, unsigned threads, int runs) {
    std::vector<double> secs;
    long peak = 0;
    run_cli(dir, threads);  // warm-up: caches, page cache
    for (int r = 0; r < runs; ++r) {
        const RunFigures f = run_cli(dir, threads);
        secs.push_back(f.seconds);
        peak = std::max(peak, f.peak_kib);
    }
    return {median(secs), peak};
}

std::string machine() {
    std::string cpu = "unknown processor";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.starts_with("model name")) {
            // The line has the form "model name : X"; the +2 skips the colon and the blank after
            // it. The first processor stands for all.
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    const double gib =
        static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE)) / (1u << 30);
    std::ostringstream out;
    // Adding 0.5 before the cast rounds to the nearest whole number: 15.6 GiB prints as 16.
    out << cpu << ", " << std::thread::hardware_concurrency() << " cores, " << static_cast<int>(gib + 0.5) << " GiB";
    return out.str();
}

// Takes seconds and picks the unit: 0.0045 gives "4.5 ms", 1.234 gives "1.23 s". Format and value
// are chosen by the same test and must stay in step.
std::string ms(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, s < 1 ? "%.1f ms" : "%.2f s", s < 1 ? s * 1000 : s);
    return buf;
}

std::string mb(long kib) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f MB", static_cast<double>(kib) / 1024.0);
    return buf;
}

// One line of the table; `target` and the ratio only where a figure has one.
void row(const std::string& what, const std::string& figure, double value = 0, std::optional<double> target = {},
         const std::string& target_text = "") {
    // Stays empty without a target, leaving a blank cell. `value` and `target` must share a unit:
    // 0.0036 against 0.0045 prints 0.80, and anything up to 1.00 meets the target.
    std::string ratio;
    if (target) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", value / *target);
        ratio = buf;
    }
    std::printf("| %-52s | %16s | %10s | %6s |\n", what.c_str(), figure.c_str(), target_text.c_str(), ratio.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Writes the folder and leaves without measuring. The 2000 is the same argument the larger
    // folders of the table get further down. A count that is not a number, or is below 1, becomes
    // 1.
    if (argc == 4 && !std::strcmp(argv[1], "--write-folder")) {
        dalmiro::testing::write_example_declarations(argv[2], 2000, std::max(1, std::atoi(argv[3])));
        return 0;
    }
    std::vector<int> sizes{12, 100, 500};
    int runs = 5;
    // Options are read as name and value pairs. An unknown pair is passed over, and so is a last
    // name without a value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--sizes")) {
            // The given list replaces the default sizes instead of adding to them. std::stoi
            // throws on an item that does not start with a number, and nothing here catches it.
            sizes.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string n; std::getline(list, n, ',');) sizes.push_back(std::stoi(n));
        }
    }
    // hardware_concurrency may return 0 when the count is unknown; the thread count must be at
    // least 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const dalmiro::testing::TempDir temp("dalmiro-bench");
    const fs::path& root = temp.path();
    const fs::path year = root / "year";
    dalmiro::testing::write_example_declarations(year, 2023, 12);
    const std::vector<fs::path> pdfs = pdfs_in(year);

    // Inside one process: one reading of a declaration on a warm thread, the
    // period sheet added to a workbook of twelve, the Detalle sheet's save.
    std::vector<double> reading, sheet, detalle;
    // Untimed first readings, so that one-off costs do not enter the samples.
    for (const fs::path& pdf : pdfs) dalmiro::f29::read_declaration(pdf.string());
    for (int r = 0; r < runs; ++r) {
        std::vector<dalmiro::f29::Declaration> read;
        for (const fs::path& pdf : pdfs)
            reading.push_back(seconds_of([&] { read.push_back(dalmiro::f29::read_declaration(pdf.string())); }));
        // A new workbook for each run, so every run grows it from one period to twelve and the
        // samples of different runs are comparable.
        const std::string book = (root / ("libro" + std::to_string(r) + ".xlsx")).string();
        std::vector<dalmiro::report::PeriodRecord> records;
        std::optional<dalmiro::report::PeriodWorkbook> workbook;
        for (const dalmiro::f29::Declaration& d : read) {
            const dalmiro::f29::Identity& id = d.identity_or_throw();
            // Rows go in as the three identity rows, then right, left and payment. This and the
            // building of the sheet stay outside the timed part.
            dalmiro::f29::RowList rows{dalmiro::f29::CodeRow::identity("Folio", id.folio),
                                       dalmiro::f29::CodeRow::identity("RUT", id.rut),
                                       dalmiro::f29::CodeRow::identity("Periodo", id.periodo)};
            rows.insert(rows.end(), d.sections->right.begin(), d.sections->right.end());
            rows.insert(rows.end(), d.sections->left.begin(), d.sections->left.end());
            rows.insert(rows.end(), d.sections->payment.begin(), d.sections->payment.end());
            const dalmiro::workbook::Sheet s = dalmiro::report::period_sheet(rows, id.periodo);
            // The first declaration creates the workbook and the others add to it. With twelve
            // periods one sample in twelve is a creation, so the median falls among the additions.
            sheet.push_back(seconds_of([&] {
                if (workbook)
                    workbook->add(s);
                else
                    workbook = dalmiro::report::PeriodWorkbook::create(book, s);
            }));
            records.push_back(dalmiro::report::read_period_sheet(s));
        }
        // Must follow the loop above: it needs the workbook that loop creates and the records it
        // collects. It gives one sample per run, against one per PDF for the readings.
        detalle.push_back(seconds_of([&] { workbook->add_detalle(records); }));
    }

    // The guard against lost lines: the same readings with and without it,
    // interleaved so that both see the same state of the machine.
    std::vector<double> guarded, unguarded;
    for (int r = 0; r < runs; ++r)
        for (const fs::path& pdf : pdfs) {
            guarded.push_back(seconds_of([&] { dalmiro::f29::read_document(pdf.string()); }));
            unguarded.push_back(
                seconds_of([&] { dalmiro::f29::read_document(pdf.string(), {.find_lost_lines = false}); }));
        }

    // A Carpeta Tributaria of 32 pages and 21 declarations, read on one
    // thread and on every core.
    const fs::path carpeta = root / "carpeta.pdf";
    dalmiro::testing::carpeta_pdf(dalmiro::testing::long_carpeta()).save(carpeta);
    std::vector<double> carpeta_one, carpeta_all;
    // An untimed reading before the two variants are compared, so that the first does not bear the
    // start-up costs alone.
    dalmiro::f29::read_document(carpeta.string());
    for (int r = 0; r < runs; ++r) {
        carpeta_one.push_back(seconds_of([&] { dalmiro::f29::read_document(carpeta.string(), {.threads = 1}); }));
        carpeta_all.push_back(seconds_of([&] { dalmiro::f29::read_document(carpeta.string(), {.threads = cores}); }));
    }

    std::printf("Machine: %s\n\n", machine().c_str());
    std::printf("| %-52s | %16s | %10s | %6s |\n|%s|%s|%s|%s|\n", "measure (median)", "figure", "target", "ratio",
                std::string(54, '-').c_str(), std::string(18, '-').c_str(), std::string(12, '-').c_str(),
                std::string(8, '-').c_str());
    // The target is passed twice, as a number in seconds for the ratio and as text for the column;
    // a change to one needs the other.
    row("reading one declaration, one thread", ms(median(reading)), median(reading), 4.5e-3, "4.5 ms");
    row("reading one declaration, lost-line guard on", ms(median(guarded)));
    row("reading one declaration, lost-line guard off", ms(median(unguarded)));
    // A ratio of two medians: 4.4 ms with the guard and 4.0 ms without give 1.100, which is
    // exactly the target.
    const double guard_cost = median(guarded) / median(unguarded);
    char cost[32];
    std::snprintf(cost, sizeof cost, "%.3f", guard_cost);
    row("  the guard's cost (on / off)", cost, guard_cost, 1.10, "1.10");
    row("reading a Carpeta, 32 pages, 21 declarations, one thread", ms(median(carpeta_one)));
    row("reading a Carpeta, 32 pages, " + std::to_string(cores) + " threads", ms(median(carpeta_all)));
    row("period sheet added to a workbook of 12", ms(median(sheet)));
    row("Detalle sheet written, 12 periods (one save)", ms(median(detalle)));

    const fs::path empty = root / "empty";
    fs::create_directories(empty);
    // A run of a few milliseconds is easily swayed by chance, so at least 15 are taken even when
    // --runs asks for fewer.
    const RunFigures none = median_run(empty, 1, std::max(runs, 15));
    row("whole run, empty folder", ms(none.seconds), none.seconds, 5e-3, "5 ms");

    // A Carpeta Tributaria of 32 pages and 21 declarations against the
    // example year's 12 single PDFs, whole process on every core: at most twice.
    {
        const fs::path one_carpeta = root / "run_carpeta";
        fs::create_directories(one_carpeta);
        fs::copy_file(carpeta, one_carpeta / "Carpeta Tributaria 76123456-0.pdf");
        const RunFigures c = median_run(one_carpeta, cores, runs);
        const RunFigures y = median_run(year, cores, runs);
        // The target is not fixed but twice the year's time from the same machine: a year of 40 ms
        // allows 80 ms, and a Carpeta read in 60 ms then shows 0.75.
        row("whole run, Carpeta of 32 pages, " + std::to_string(cores) + " threads",
            ms(c.seconds) + ", " + mb(c.peak_kib), c.seconds, 2 * y.seconds, "2 × " + ms(y.seconds));
    }

    for (int n : sizes) {
        const fs::path dir = root / ("run" + std::to_string(n));
        // Size 12 reuses the year already written. Workbooks copied along with it do no harm, as
        // run_cli removes them before each run.
        if (n == 12)
            fs::copy(year, dir);
        else
            dalmiro::testing::write_example_declarations(dir, 2000, n);
        // Folders above 100 PDFs get at most three counted runs; a lower --runs is kept.
        const int count = n > 100 ? std::min(runs, 3) : runs;
        for (unsigned threads : {1u, cores}) {
            if (threads == cores && cores == 1) break;
            const RunFigures f = median_run(dir, threads, count);
            const bool all = threads == cores;
            const std::string label = "whole run, " + std::to_string(n) + " PDFs, " +
                                      (all ? std::to_string(threads) + " threads" : std::string("one thread"));
            const std::string figure = ms(f.seconds) + ", " + mb(f.peak_kib);
            if (n == 12 && all)
                row(label, figure, f.seconds, 0.050, "50 ms");
            else if (n == 500 && all)
                row(label, figure, f.seconds, 4.0, "4 s");
            else
                row(label, figure);
            // Both sides are in units of 1024 KiB: a peak of 51200 KiB is 50 and shows 0.83
            // against 60.
            if (n == 500 && all)
                row("  its peak memory", mb(f.peak_kib), static_cast<double>(f.peak_kib) / 1024.0, 60, "60 MB");
        }
    }
    return 0;
}
