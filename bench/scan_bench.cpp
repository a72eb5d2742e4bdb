// Figures of the reading of scanned declarations, measured in this process
// (for whole runs of dalmiro-cli, time the programs themselves): time per
// page on one core for a one-page and a three-page scan at 300 dpi, a year of
// 12 scans on every core and on two, and the accuracy on scans made from the
// shared samples.
//   dalmiro_scan_bench [--runs N] [--detail] [--only speed|accuracy]
//                      [--setting clean|turned|dpi200]
// Medians of N runs (default 3); run it on a machine that is otherwise idle.

#include "f29/declaration.hpp"
#include "f29/form_checks.hpp"
#include "f29/scan_reading.hpp"
#include "support/files.hpp"
#include "support/fixtures.hpp"
#include "support/scans.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace dalmiro;

namespace {

// Only the folder of Tesseract's language data is set; everything else keeps the reader's
// defaults, so the figures describe the reader as it normally runs. Every scan in this program is
// read with these options.
f29::ReadOptions scan_options() {
    f29::ReadOptions options;
    options.tessdata_dir = testing::tessdata_dir().string();
    return options;
}

// Sorts its own copy and returns the element at size/2, the second of the default three runs. An
// empty list gives 0, so a caller must know whether anything was measured before printing it.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Every sample with a text layer: the four writers' cases but the scanned
// one, the real layout's folders and the Carpeta.
std::vector<fs::path> text_samples() {
    std::vector<fs::path> pdfs;
    // Only the name of the folder directly above the file decides, so a PDF deeper inside
    // "scanned" would still be taken.
    for (const fs::path& p : testing::pdfs_under(testing::fixtures_dir() / "cases"))
        if (p.parent_path().filename() != "scanned") pdfs.push_back(p);
    for (const fs::path& p : testing::pdfs_under(testing::real_layout_dir())) pdfs.push_back(p);
    return pdfs;
}

// ---------------------------------------------------------------- speed

double seconds_reading(const fs::path& scan) {
    const auto t0 = Clock::now();
    const f29::ScannedDocument d = f29::read_scanned_document(scan.string(), scan_options());
    // A scan that yields nothing is reported but still timed, so a warning on stderr means the
    // medians include a failed reading.
    if (d.document.declarations.empty()) std::fprintf(stderr, "%s: no declaration read\n", scan.c_str());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The scans read by `threads` threads, each taking the next one.
double seconds_reading_all(const std::vector<fs::path>& scans, unsigned threads) {
    // The counter is shared by all workers and each `next++` hands out an index once. With 12
    // scans and 8 threads, indices 0 to 7 go first and whichever thread finishes takes 8; each
    // thread stops at its first index past the end.
    std::atomic<std::size_t> next{0};
    const auto t0 = Clock::now();
    {
        // The inner block matters: a jthread joins when destroyed, so closing the block waits for
        // every worker before the clock is read again. The counter is declared outside it because
        // the workers hold it by reference.
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < scans.size(); i = next++) seconds_reading(scans[i]);
            });
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The process on the first `cores` processors it may use.
bool restrict_to(unsigned cores) {
    // Starts from the processors already allowed, since their numbers may have gaps: with 1, 4 and
    // 6 allowed and two wanted, 1 and 4 are chosen. On Linux the mask applies to the calling
    // thread and is inherited by threads it starts later, which covers the workers of
    // seconds_reading_all.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    unsigned taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    // With fewer processors than asked for, the mask is left unchanged and the answer is false.
    return taken == cores && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

// Makes all the scans first, outside the timing, then measures single files and the year on every
// core, and pins to two processors last. The pinning is never undone, so anything measured after
// this method would run on two processors as well.
void speed(int runs) {
    const testing::TempDir dir("scan-speed");
    const fs::path real = testing::real_layout_dir() / "sii_year";
    const fs::path one_page = dir / "una.pdf";
    const fs::path three_pages = dir / "tres.pdf";
    testing::save_scan(real / "F29 enero 2023.pdf", one_page, {300, 0.8, 50, 1});
    testing::save_scan(testing::fixtures_dir() / "cases" / "year_libreoffice" / "quillay 01-2023.pdf", three_pages,
                       {300, 0.8, 50, 2});
    std::vector<fs::path> year;
    std::uint32_t seed = 10;
    for (const fs::path& pdf : testing::pdfs_under(real)) {
        year.push_back(dir / ("año_" + pdf.filename().string()));
        // The seed goes from 10 upwards, so the second setting takes a different value for each of
        // twelve scans: 1.05 for seed 10, 1.125 for 11, 0.3 for 12 and so on up to 0.975 for 21.
        // Fixed seeds make the same year on every run.
        testing::save_scan(pdf, year.back(), {300, 0.3 + 0.075 * (seed % 12), 50, seed});
        ++seed;
    }
    seconds_reading(one_page);  // the engine loaded once, as a program's first scan would
    std::vector<double> one, three, all, two;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (int r = 0; r < runs; ++r) {
        one.push_back(seconds_reading(one_page));
        // Divided by the three pages, to stand beside the one-page figure as time per page.
        three.push_back(seconds_reading(three_pages) / 3);
        all.push_back(seconds_reading_all(year, cores));
    }
    const bool pinned = restrict_to(2);
    // Without pinning the list stays empty, and the printing below tests `pinned` so that the
    // median's 0 is not shown as a result.
    for (int r = 0; r < runs && pinned; ++r) two.push_back(seconds_reading_all(year, 2));
    std::printf("Speed (in this process, one Tesseract per thread, OMP_THREAD_LIMIT=1), medians of %d runs:\n", runs);
    std::printf("  one-page scan, 300 dpi, one core:        %6.0f ms per page\n", 1000 * median(one));
    std::printf("  three-page scan, 300 dpi, one core:      %6.0f ms per page\n", 1000 * median(three));
    std::printf("  a year of 12 scans on all %2u cores:       %6.2f s\n", cores, median(all));
    if (pinned)
        std::printf("  a year of 12 scans on 2 cores:           %6.2f s   (target 3 s)\n", median(two));
    else
        std::printf("  a year of 12 scans on 2 cores:           not measured (cannot pin the process)\n");
}

// ---------------------------------------------------------------- accuracy

constexpr float kThresholds[] = {80, 90, 95, 97, 98, 99};

// `amounts` is the sum of `exact`, `wrong` and `lost`; `extra` rows, found only in the scan, are
// outside it. `wrong_named` is part of `wrong_checked`, which is part of `wrong`.
// `clean_pages_with_doubts` counts declarations, not pages, with at least one unsure row. The two
// arrays run parallel to kThresholds and must have as many entries.
struct Tally {
    int amounts = 0, exact = 0, wrong = 0, wrong_named = 0, wrong_checked = 0, lost = 0, lost_named = 0;
    int extra = 0, right_named = 0, glosas = 0, glosas_exact = 0, identities = 0, identities_exact = 0;
    int identities_wrong_sure = 0, pages = 0, clean_pages_with_doubts = 0;
    int wrong_at[6] = {}, right_at[6] = {};
};

// Pairs the rows of the text PDF with those read from its scan: the longest
// run of equal codes in order, and between two such rows those left over one
// for one (a misread code).
std::vector<std::pair<int, int>> paired(const f29::RowList& text, const f29::RowList& scan) {
    // Each lcs[a][b] is the length of the longest common run of codes from text row a and scan row
    // b to the ends. The table is filled backwards, and its extra row and column of zeros serve as
    // the base. Walking forwards can then choose the better step without going back.
    const std::size_t n = text.size(), m = scan.size();
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t a = n; a-- > 0;)
        for (std::size_t b = m; b-- > 0;)
            lcs[a][b] =
                text[a].codigo == scan[b].codigo ? lcs[a + 1][b + 1] + 1 : std::max(lcs[a + 1][b], lcs[a][b + 1]);
    std::vector<std::pair<int, int>> pairs;
    // gap_a and gap_b mark the first rows on each side that have not been paired yet.
    std::size_t a = 0, b = 0, gap_a = 0, gap_b = 0;
    const auto close_gap = [&] {
        // Codes 538, 511, 89 against 538, 571, 89: the first and last match, and the gap between
        // holds one row on each side, so 511 pairs with 571 as a misread code. Rows beyond the
        // shorter side get -1 as partner: lost when the scan lacks them, extra when the text does.
        const std::size_t both = std::min(a - gap_a, b - gap_b);
        for (std::size_t k = 0; k < both; ++k)
            pairs.emplace_back(static_cast<int>(gap_a + k), static_cast<int>(gap_b + k));
        for (std::size_t k = both; gap_a + k < a; ++k) pairs.emplace_back(static_cast<int>(gap_a + k), -1);
        for (std::size_t k = both; gap_b + k < b; ++k) pairs.emplace_back(-1, static_cast<int>(gap_b + k));
    };
    while (a < n && b < m) {
        if (text[a].codigo == scan[b].codigo) {
            // The gap must be closed before the match is added, which keeps the pairs in row order
            // and stops rows from pairing across a match.
            close_gap();
            pairs.emplace_back(static_cast<int>(a), static_cast<int>(b));
            gap_a = ++a;
            gap_b = ++b;
        } else if (lcs[a + 1][b] >= lcs[a][b + 1]) {
            ++a;
        } else {
            ++b;
        }
    }
    // The walk stops when either side runs out; moving both to their ends lets the last gap take
    // in the remaining rows.
    a = n;
    b = m;
    close_gap();
    return pairs;
}

// "089" becomes "89", and "000" or an empty code becomes "0". Codes from the checks and codes from
// the scan both pass through here, so padding cannot keep them apart.
std::string without_zeros(const std::string& code) {
    const std::size_t first = code.find_first_not_of('0');
    return first == std::string::npos ? "0" : code.substr(first);
}

// Holds pointers to locals of accuracy, so it lives no longer than one declaration there. The same
// one serves all three sections, which is how `doubts_on_page` adds up over them.
struct Context {
    const std::set<std::string>* checked_codes;  // named by a failed check
    bool unsure_cells;  // the declaration keeps doubts no row holds
    std::string name;
    bool detail;
    int* doubts_on_page;
};

// `text` is taken as the truth. `readings` must run parallel to `scan`: entry j holds the
// confidences of scan row j.
void compare_rows(const f29::RowList& text, const f29::RowList& scan, const std::vector<f29::RowReading>& readings,
                  const Context& c, Tally& t) {
    for (const auto& [i, j] : paired(text, scan)) {
        if (j < 0) {
            ++t.amounts;
            ++t.lost;
            // A lost line has no row that could carry a doubt, so it counts as named only through
            // doubts kept by the declaration as a whole.
            if (c.unsure_cells) ++t.lost_named;
            if (c.detail)
                std::printf("  %s: lost %s %s%s\n", c.name.c_str(), text[i].codigo.c_str(), text[i].valor.c_str(),
                            c.unsure_cells ? " (doubts named)" : "");
            continue;
        }
        if (i < 0) {
            // Left out of `amounts`, whose total is meant to be the lines of the text PDF.
            ++t.extra;
            continue;
        }
        const f29::CodeRow& row = text[i];
        const f29::CodeRow& got = scan[j];
        const f29::RowReading& r = readings[j];
        ++t.amounts;
        ++t.glosas;
        if (got.glosa == row.glosa) ++t.glosas_exact;
        // Code and value must both agree; a differing glosa is counted separately and does not
        // make the amount wrong.
        const bool right = got.valor == row.valor && got.codigo == row.codigo;
        // Looks up the code as the scan gave it, because the failed checks were computed from the
        // scanned sections and name those codes.
        const bool checked = c.checked_codes->contains(without_zeros(got.codigo));
        for (int k = 0; k < 6; ++k) {
            // Tries each threshold in place of the reader's own `sure`. Confidences of 96 for the
            // code and 91 for the value count by the lower: a doubt at 95 and above, none at 80 or
            // 90. A row not well read is a doubt at every threshold.
            const bool doubt = !r.well_read || std::min(r.codigo, r.valor) < kThresholds[k];
            if (doubt) ++(right ? t.right_at[k] : t.wrong_at[k]);
        }
        if (!r.sure) ++*c.doubts_on_page;
        if (right) {
            ++t.exact;
            if (!r.sure) ++t.right_named;
        } else {
            ++t.wrong;
            if (!r.sure) ++t.wrong_named;
            // Counts wrong amounts a user could notice, through the row's own doubt or through a
            // failed check naming its code.
            if (!r.sure || checked) ++t.wrong_checked;
        }
        if (c.detail && (!right || !r.sure))
            std::printf("  %s: %s %s -> %s %s [%.0f %.0f] %s%s\n", c.name.c_str(), row.codigo.c_str(),
                        row.valor.c_str(), got.codigo.c_str(), got.valor.c_str(), r.codigo, r.valor,
                        r.sure ? "sure" : "doubt", checked ? ", a check fails" : "");
    }
}

// The scanned declaration of the same folio and period, if the scan gave one.
const f29::Declaration* matching(const std::vector<f29::Declaration>& read, const f29::Declaration& text) {
    // Returns a pointer into `read`, valid while that vector is unchanged; accuracy turns it back
    // into an index. The RUT is not compared, so a match can still have a wrong identity. A
    // misread folio or period gives null.
    for (const f29::Declaration& d : read)
        if (d.identity && text.identity && d.identity->periodo == text.identity->periodo &&
            d.identity->folio == text.identity->folio)
            return &d;
    return nullptr;
}

// A declaration of the scan holds the page and says something is wrong with
// it: a failure, doubts no row holds, or an identity not sure (the whole
// declaration to verify); or a failure names the page.
bool page_named(const f29::ScannedDocument& s, int page) {
    // Declarations and readings are parallel lists, so one index serves both.
    for (std::size_t i = 0; i < s.document.declarations.size(); ++i) {
        const f29::Declaration& d = s.document.declarations[i];
        const f29::DeclarationReadings& r = s.readings[i];
        if (d.first_page <= page && page <= d.last_page &&
            (d.failure() || !r.unsure_cells.empty() || r.code_table_unread || !r.identity_sure))
            return true;
    }
    for (const f29::Declaration& d : s.document.declarations)
        if (d.tables_failure && d.tables_failure->page == page) return true;
    // A failure of the document as a whole names every page.
    return s.document.failure.has_value();
}

// Every sample scanned with `settings`, each turned by an angle of its own
// between 0.3° and 1.2° (either way) when `turned`.
void accuracy(const char* title, testing::ScanSettings settings, bool turned, bool detail) {
    const testing::TempDir dir("scan-accuracy");
    // A fixed seed, so the angles are drawn in the same sequence on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(0.3, 1.2);
    Tally t;
    const auto t0 = Clock::now();
    for (const fs::path& pdf : text_samples()) {
        // The text layer of the PDF supplies the expected values; a sample without declarations
        // there has nothing to compare with and is skipped.
        const f29::Document text = f29::read_document(pdf.string());
        if (text.declarations.empty()) continue;
        if (turned) settings.turn_degrees = angle(random) * (random() % 2 ? 1 : -1);
        // Raised before use, so a start of 100 gives the first scan seed 101. `settings` is a
        // copy, and the caller's stays as it was.
        ++settings.seed;
        const fs::path scan = dir / pdf.filename();
        testing::save_scan(pdf, scan, settings);
        const f29::ScannedDocument s = f29::read_scanned_document(scan.string(), scan_options());
        t.pages += static_cast<int>(s.pages.size());
        if (detail && text.declarations.size() == 1)
            std::printf("  %s scanned at %.2f° (seed %u)\n", pdf.filename().c_str(), settings.turn_degrees,
                        settings.seed);
        if (detail && text.declarations.size() > 1) {
            std::printf("  %s scanned at %.2f° (seed %u):", pdf.filename().c_str(), settings.turn_degrees,
                        settings.seed);
            // Prints each declaration's pages and period, with "?" where no identity was read and
            // "!" where it failed.
            for (const f29::Declaration& d : s.document.declarations)
                std::printf(" %d-%d %s%s", d.first_page, d.last_page, d.identity ? d.identity->periodo.c_str() : "?",
                            d.failure() ? "!" : "");
            std::printf("\n");
        }
        for (std::size_t k = 0; k < text.declarations.size(); ++k) {
            const f29::Declaration& expected = text.declarations[k];
            // Without an identity the scan's counterpart cannot be found, and without sections
            // there are no rows to compare.
            if (!expected.identity || !expected.sections) continue;
            const std::string name = pdf.parent_path().filename().string() + "/" + pdf.filename().string() +
                                     (text.declarations.size() > 1 ? " #" + std::to_string(k + 1) : "");
            ++t.identities;
            const f29::Declaration* d = matching(s.document.declarations, expected);
            // Readings have no link to their declaration but the position, so the index is
            // recovered from the pointer. The 0 for no match is only a filler: `at` is used only
            // when `d` is set.
            const std::size_t at = d ? static_cast<std::size_t>(d - s.document.declarations.data()) : 0;
            if (d && d->identity == expected.identity)
                ++t.identities_exact;
            else if (d && d->identity && s.readings[at].identity_sure)
                ++t.identities_wrong_sure;
            if (detail && !(d && d->identity == expected.identity))
                std::printf("  %s: identity %s\n", name.c_str(),
                            d && d->identity ? (d->identity->folio + " " + d->identity->rut).c_str() : "not read");
            const bool named = page_named(s, expected.first_page);
            // Counts whole sections as lost when no scanned rows exist to pair. They enter
            // `amounts` too, so an unread declaration lowers the share read exactly instead of
            // vanishing from it.
            const auto count_lost = [&](const f29::RowList& rows) {
                t.amounts += static_cast<int>(rows.size());
                t.lost += static_cast<int>(rows.size());
                if (named) t.lost_named += static_cast<int>(rows.size());
            };
            if (!d || !d->sections) {
                if (detail) std::printf("  %s: every line lost%s\n", name.c_str(), named ? " (page named)" : "");
                count_lost(expected.sections->right);
                count_lost(expected.sections->left);
                count_lost(expected.sections->payment);
                continue;
            }
            std::set<std::string> checked;
            // The checks run on the scanned sections, not on the expected ones, since they stand
            // for what the reader could notice by itself.
            for (const f29::FailedCheck& f : f29::failed_checks(*d->sections))
                for (const std::string& code : f.codes) checked.insert(without_zeros(code));
            const f29::DeclarationReadings& r = s.readings[at];
            int doubts = 0;
            const Context c{&checked, !r.unsure_cells.empty() || r.code_table_unread || d->failure() != nullptr, name,
                            detail, &doubts};
            compare_rows(expected.sections->right, d->sections->right, r.right, c, t);
            compare_rows(expected.sections->left, d->sections->left, r.left, c, t);
            compare_rows(expected.sections->payment, d->sections->payment, r.payment, c, t);
            if (doubts > 0) ++t.clean_pages_with_doubts;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // An empty whole counts as 100 %: with no wrong amounts, all of them were named.
    const auto share = [](int part, int whole) { return whole == 0 ? 100.0 : 100.0 * part / whole; };
    std::printf("%s (%d pages, %.1f s with the scanning):\n", title, t.pages, seconds);
    std::printf("  amounts read exactly:                 %4d of %4d  %5.1f %%\n", t.exact, t.amounts,
                share(t.exact, t.amounts));
    std::printf(
        "  wrong amounts (code or value):        %4d, with a doubt %d (%.0f %%), with a doubt or a failed "
        "check %d (%.0f %%)\n",
        t.wrong, t.wrong_named, share(t.wrong_named, t.wrong), t.wrong_checked, share(t.wrong_checked, t.wrong));
    std::printf("  lines lost:                           %4d, on a page named (a failure or doubts) %d\n", t.lost,
                t.lost_named);
    // The maximum with 1 keeps the division defined when no page was read.
    std::printf("  right amounts with a doubt:           %4d  (%.2f per page; declarations with any doubt: %d)\n",
                t.right_named, static_cast<double>(t.right_named) / std::max(1, t.pages), t.clean_pages_with_doubts);
    std::printf("  glosas exact:                         %4d of %4d\n", t.glosas_exact, t.glosas);
    std::printf("  identities exact:                     %4d of %4d  (wrong yet sure: %d)\n", t.identities_exact,
                t.identities, t.identities_wrong_sure);
    std::printf("  doubt below a confidence of:  ");
    for (float k : kThresholds) std::printf("%8.0f", k);
    std::printf("\n    wrong amounts with a doubt: ");
    // Uses the same column width as the thresholds printed above, so each count stands under its
    // threshold.
    for (int k = 0; k < 6; ++k) std::printf("%8d", t.wrong_at[k]);
    std::printf("\n    right amounts with a doubt: ");
    for (int k = 0; k < 6; ++k) std::printf("%8d", t.right_at[k]);
    std::printf("\n  (the reader's threshold: %.0f)\n\n", f29::kSureConfidence);
}

}  // namespace

int main(int argc, char** argv) {
    // Tesseract's own threads would compete with the reading threads.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    int runs = 3;
    bool detail = false;
    std::string only, setting;
    // Options with a value take the next argument through `++i`; when none follows they are
    // ignored, as are unknown arguments.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--detail") == 0) detail = true;
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
        if (std::strcmp(argv[i], "--setting") == 0 && i + 1 < argc) setting = argv[++i];
    }
    // Without --setting all three run; a name matching none of them runs no accuracy part.
    const auto chosen = [&](const char* name) { return setting.empty() || setting == name; };
    if (only.empty() || only == "accuracy") {
        if (chosen("clean")) accuracy("Clean 300-dpi scans", {300, 0, 0, 100}, false, detail);
        // The angle given here is replaced for each sample because `turned` is true. The three
        // settings start at seeds 100, 200 and 300.
        if (chosen("turned")) accuracy("300-dpi scans, turned 0.3-1.2°, speckled", {300, 0, 100, 200}, true, detail);
        if (chosen("dpi200")) accuracy("200-dpi scans, turned 0.3-1.2°, speckled", {200, 0, 100, 300}, true, detail);
    }
    // Runs last because it leaves the process pinned to two processors, which would slow the
    // accuracy part.
    if (only.empty() || only == "speed") speed(runs);
}
