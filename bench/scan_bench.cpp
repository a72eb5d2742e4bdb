// Figures of the reading of scanned declarations (in this process): time per
// page, a year of scans on every core, and accuracy on scans made from the
// shared samples.
//   dalmiro_scan_bench [--runs N] [--detail]

#include "f29/declaration.hpp"
#include "f29/scan_reading.hpp"
#include "support/files.hpp"
#include "support/fixtures.hpp"
#include "support/scans.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace dalmiro;

namespace {

std::vector<fs::path> text_samples() {
    std::vector<fs::path> pdfs;
    const fs::path shared = testing::fixtures_dir().parent_path();
    for (const auto& e : fs::recursive_directory_iterator(shared))
        if (e.path().extension() == ".pdf" && e.path().parent_path().filename() != "scanned" &&
            e.path().parent_path().filename() != "carpeta")
            pdfs.push_back(e.path());
    std::sort(pdfs.begin(), pdfs.end());
    return pdfs;
}

constexpr float kThresholds[] = {80, 90, 95, 97, 98, 99, 100};

struct Tally {
    int wrong_at[7] = {}, right_at[7] = {};
    int amounts = 0, exact = 0, wrong = 0, wrong_named = 0, right_named = 0, missing = 0, extra = 0;
    int codes_wrong = 0, glosas = 0, glosas_exact = 0, identities = 0, identities_exact = 0, pages = 0;
    double seconds = 0;
};

// Pairs the rows of the text PDF with those read from its scan: the longest
// run of equal codes in order, and between two such rows those left over one
// for one (a misread code).
std::vector<std::pair<int, int>> paired(const f29::RowList& text, const f29::RowList& scan) {
    const std::size_t n = text.size(), m = scan.size();
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t a = n; a-- > 0;)
        for (std::size_t b = m; b-- > 0;)
            lcs[a][b] =
                text[a].codigo == scan[b].codigo ? lcs[a + 1][b + 1] + 1 : std::max(lcs[a + 1][b], lcs[a][b + 1]);
    std::vector<std::pair<int, int>> pairs;
    std::size_t a = 0, b = 0, gap_a = 0, gap_b = 0;
    const auto close_gap = [&] {
        for (std::size_t k = 0; gap_a + k < a && gap_b + k < b; ++k)
            pairs.emplace_back(static_cast<int>(gap_a + k), static_cast<int>(gap_b + k));
        for (std::size_t k = std::min(a - gap_a, b - gap_b); gap_a + k < a; ++k)
            pairs.emplace_back(static_cast<int>(gap_a + k), -1);
        for (std::size_t k = std::min(a - gap_a, b - gap_b); gap_b + k < b; ++k)
            pairs.emplace_back(-1, static_cast<int>(gap_b + k));
    };
    while (a < n && b < m) {
        if (text[a].codigo == scan[b].codigo) {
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
    a = n;
    b = m;
    close_gap();
    return pairs;
}

void compare_rows(const f29::RowList& text, const f29::RowList& scan, const std::vector<f29::RowReading>& readings,
                  Tally& t, bool detail, const std::string& name) {
    for (const auto& [i, j] : paired(text, scan)) {
        if (j < 0) {
            ++t.amounts;
            ++t.missing;
            if (detail)
                std::printf("  %s: missing %s %s\n", name.c_str(), text[i].codigo.c_str(), text[i].valor.c_str());
            continue;
        }
        if (i < 0) {
            ++t.extra;
            if (detail)
                std::printf("  %s: extra %s %s [%s]\n", name.c_str(), scan[j].codigo.c_str(), scan[j].valor.c_str(),
                            readings[j].sure ? "sure" : "doubt");
            continue;
        }
        const f29::CodeRow& row = text[i];
        const f29::CodeRow& got = scan[j];
        const f29::RowReading& r = readings[j];
        ++t.amounts;
        ++t.glosas;
        if (got.glosa == row.glosa) ++t.glosas_exact;
        const bool right = got.valor == row.valor && got.codigo == row.codigo;
        for (int k = 0; k < 7; ++k) {
            const bool doubt = !r.well_read || std::min(r.codigo, r.valor) < kThresholds[k];
            if (doubt) ++(right ? t.right_at[k] : t.wrong_at[k]);
        }
        if (right) {
            ++t.exact;
            if (!r.sure) ++t.right_named;
        } else {
            ++t.wrong;
            if (!r.sure) ++t.wrong_named;
        }
        if (detail && (!right || !r.sure || got.glosa != row.glosa))
            std::printf("  %s: %s %s -> %s %s (%s) [%.0f %.0f %.0f] %s%s\n", name.c_str(), row.codigo.c_str(),
                        row.valor.c_str(), got.codigo.c_str(), got.valor.c_str(), got.glosa.value_or("-").c_str(),
                        r.codigo, r.glosa, r.valor, r.sure ? "sure" : "doubt",
                        got.glosa == row.glosa ? "" : (" glosa was " + row.glosa.value_or("-")).c_str());
    }
}

void accuracy(const testing::ScanSettings& settings, bool detail) {
    const testing::TempDir dir("scan-bench");
    f29::ReadOptions options;
    options.tessdata_dir = testing::tessdata_dir().string();
    Tally t;
    for (const fs::path& pdf : text_samples()) {
        const f29::Document text = f29::read_document(pdf.string());
        if (text.failure || text.declarations.size() != 1) continue;
        const f29::Declaration& t0 = text.declarations.front();
        if (!t0.identity || !t0.sections) continue;
        const fs::path scan = dir / pdf.filename();
        testing::save_scan(pdf, scan, settings);
        const auto t_start = Clock::now();
        const f29::ScannedDocument s = f29::read_scanned_document(scan.string(), options);
        t.seconds += std::chrono::duration<double>(Clock::now() - t_start).count();
        t.pages += static_cast<int>(s.pages.size());
        const std::string name = pdf.parent_path().filename().string() + "/" + pdf.filename().string();
        ++t.identities;
        const f29::Declaration* d = s.document.declarations.empty() ? nullptr : &s.document.declarations.front();
        if (d && d->identity && *d->identity == *t0.identity)
            ++t.identities_exact;
        else if (detail)
            std::printf("  %s: identity %s\n", name.c_str(),
                        d && d->identity ? d->identity->folio.c_str() : "not read");
        if (!d || !d->sections) continue;
        const f29::DeclarationReadings& r = s.readings.front();
        compare_rows(t0.sections->right, d->sections->right, r.right, t, detail, name);
        compare_rows(t0.sections->left, d->sections->left, r.left, t, detail, name);
        compare_rows(t0.sections->payment, d->sections->payment, r.payment, t, detail, name);
    }
    std::printf(
        "%3.0f dpi, %.1f°, %.0f specks/M: amounts %d, exact %d (%.1f %%), wrong %d (named %d), missing %d, "
        "extra %d, right but named %d (%.2f per page), glosas exact %d/%d, identities %d/%d, %.0f ms/page\n",
        settings.dpi, settings.turn_degrees, settings.specks_per_million, t.amounts, t.exact,
        100.0 * t.exact / std::max(1, t.amounts), t.wrong, t.wrong_named, t.missing, t.extra, t.right_named,
        static_cast<double>(t.right_named) / std::max(1, t.pages), t.glosas_exact, t.glosas, t.identities_exact,
        t.identities, 1000 * t.seconds / std::max(1, t.pages));
    for (int k = 0; k < 7; ++k)
        std::printf("  below %.0f: wrong named %d of %d, right named %d (%.2f per page)\n", kThresholds[k],
                    t.wrong_at[k], t.wrong, t.right_at[k], static_cast<double>(t.right_at[k]) / std::max(1, t.pages));
}

}  // namespace

int main(int argc, char** argv) {
    bool detail = false;
    double dpi = 300, turn = 0, specks = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--detail") == 0) detail = true;
        if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc) dpi = std::atof(argv[++i]);
        if (std::strcmp(argv[i], "--turn") == 0 && i + 1 < argc) turn = std::atof(argv[++i]);
        if (std::strcmp(argv[i], "--specks") == 0 && i + 1 < argc) specks = std::atof(argv[++i]);
    }
    accuracy({dpi, turn, specks, 1}, detail);
}
