// Measures each stage of a run and whole runs of the command line over
// generated folders, and prints one table (medians of several runs).
//   dalmiro_bench [--sizes 12,100,500] [--runs 5]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "f29/convierte_pdf.hpp"
#include "f29/section_reader.hpp"
#include "support/declarations.hpp"
#include "support/pdf_builder.hpp"
#include "report/detalle_excel.hpp"
#include "report/period_sheet.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using dalmiro::testing::TableLine;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double seconds_of(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A declaration of typical size: 30 code lines in each half of the page.
std::vector<TableLine> lines(int seed, int count) {
    std::vector<TableLine> out;
    for (int i = 0; i < count; ++i) {
        const int code = 20 + (seed * 7 + i * 13) % 580;
        std::ostringstream value;
        value << (1 + (seed * 31 + i * 17) % 900) << '.' << 100 + (i * 37) % 900 << '.' << 100 + (seed * 11) % 900;
        out.push_back({std::to_string(code), "Linea de prueba " + std::to_string(i), value.str()});
    }
    return out;
}

void make_folder(const fs::path& dir, int count) {
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        const int year = 2000 + i / 12, month = i % 12 + 1;
        char period[16];
        std::snprintf(period, sizeof period, "%04d%02d", year, month);
        dalmiro::testing::write_declaration(dir / ("F29_" + std::string(period) + ".pdf"), period, lines(i, 30),
                                            lines(i + 1000, 30));
    }
}

struct RunFigures { double seconds; long peak_kib; };

// One run of the command line as a child process: wall time and peak RSS.
RunFigures run_cli(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".xlsx") fs::remove(e.path());
    std::fflush(stdout);  // the child must not print our buffered lines again
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(DALMIRO_CLI, DALMIRO_CLI, "run", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::cerr << "run failed in " << dir << '\n';
    return {s, usage.ru_maxrss};
}

void print_row(const std::string& what, const std::string& figure) {
    std::printf("| %-46s | %18s |\n", what.c_str(), figure.c_str());
}

std::string ms(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f ms", s * 1000);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes{12, 100, 500};
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--sizes")) {
            sizes.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string n; std::getline(list, n, ',');) sizes.push_back(std::stoi(n));
        }
    }
    const fs::path root = dalmiro::testing::make_temp_dir("dalmiro-bench");
    const fs::path year = root / "12";
    make_folder(year, 12);
    std::vector<fs::path> pdfs;
    for (const auto& e : fs::directory_iterator(year)) pdfs.push_back(e.path());

    std::vector<double> ident, tables, sheets, detalle;
    for (int r = 0; r < runs; ++r) {
        for (const auto& pdf : pdfs) {
            ident.push_back(seconds_of([&] { dalmiro::extraer_datos_especificos(pdf.string()); }));
            tables.push_back(seconds_of([&] { dalmiro::extract_both_sections(pdf.string()); }));
        }
        const fs::path book = root / ("sheets" + std::to_string(r) + ".xlsx");
        for (const auto& pdf : pdfs) {
            const auto id = dalmiro::extraer_datos_especificos(pdf.string());
            dalmiro::RowList rows{dalmiro::CodeRow::identity("Folio", id.folio),
                                  dalmiro::CodeRow::identity("RUT", id.rut),
                                  dalmiro::CodeRow::identity("Periodo", id.periodo)};
            dalmiro::Sections halves = dalmiro::extract_both_sections(pdf.string());
            rows.insert(rows.end(), halves.right.begin(), halves.right.end());
            rows.insert(rows.end(), halves.left.begin(), halves.left.end());
            sheets.push_back(seconds_of([&] { dalmiro::export_to_excel(rows, book.string(), id.periodo); }));
        }
        std::ostringstream quiet;
        auto* old = std::cout.rdbuf(quiet.rdbuf());
        detalle.push_back(seconds_of([&] {
            dalmiro::generar_hoja_detalle(book.string());
            dalmiro::actualizar_calculos_detalle(book.string());
        }));
        std::cout.rdbuf(old);
    }

    std::printf("| %-46s | %18s |\n|%s|%s|\n", "measure (median)", "figure", std::string(48, '-').c_str(),
                std::string(20, '-').c_str());
    print_row("identification, per PDF", ms(median(ident)));
    print_row("table extraction, both halves, per PDF", ms(median(tables)));
    print_row("period sheet write (12-sheet workbook), per sheet", ms(median(sheets)));
    print_row("Detalle sheet and derived columns", ms(median(detalle)));
    for (int n : sizes) {
        const fs::path dir = root / ("run" + std::to_string(n));
        make_folder(dir, n);
        std::vector<double> secs;
        long peak = 0;
        for (int r = 0; r < (n > 100 ? std::min(runs, 3) : runs); ++r) {
            const RunFigures f = run_cli(dir);
            secs.push_back(f.seconds);
            peak = std::max(peak, f.peak_kib);
        }
        char fig[64];
        std::snprintf(fig, sizeof fig, "%.3f s, %.1f MB", median(secs), static_cast<double>(peak) / 1024.0);
        print_row("whole run, " + std::to_string(n) + " PDFs (time, peak RSS)", fig);
    }
    fs::remove_all(root);
    return 0;
}
