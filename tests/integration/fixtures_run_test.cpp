// Whole runs of the command line over the sample declarations, compared with
// the results recorded for them: messages, exit status and the workbook.

#include "support/fixtures.hpp"
#include "support/pdf_builder.hpp"
#include "support/process.hpp"
#include "support/workbook_diff.hpp"
#include "workbook/model.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// getline drops the line feed, and a final one adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class FixtureRun : public ::testing::TestWithParam<std::string> {
protected:
    dalmiro::testing::TempDir temp_{"dalmiro-fixture"};
    fs::path dir = temp_.path();
};

TEST_P(FixtureRun, MatchesTheRecordedRun) {
    const fs::path& fixtures = dalmiro::testing::fixtures_dir();
    const std::string name = GetParam();
    for (const auto& e : fs::directory_iterator(fixtures / "cases" / name)) {
        fs::copy_file(e.path(), dir / e.path().filename());
        fs::permissions(dir / e.path().filename(), fs::perms::owner_read | fs::perms::owner_write);
    }
    const auto result = dalmiro::testing::run_program(DALMIRO_CLI, {"run", dir.string()});
    std::vector<std::string> got = lines_of(result.output);
    got.push_back("exit: " + std::to_string(result.exit_status));
    std::vector<std::string> expected =
        lines_of(dalmiro::testing::file_bytes(fixtures / "expected" / (name + ".stdout")));

    // "Procesando" lines follow the directory order: compare them as sets,
    // everything else line by line.
    auto split = [](std::vector<std::string> lines) {
        std::vector<std::string> progress, rest;
        for (auto& l : lines) (l.starts_with("Procesando: ") ? progress : rest).push_back(std::move(l));
        std::sort(progress.begin(), progress.end());
        return std::pair{progress, rest};
    };
    auto [got_progress, got_rest] = split(got);
    auto [exp_progress, exp_rest] = split(expected);
    // The scanned sample is read by OCR now, as the recording could not: its
    // 110-dpi image leaves amounts to verify, and the run stops there naming
    // them, writing nothing, where it used to stop at a page without text.
    if (name == "scanned") {
        ASSERT_EQ(got_rest.size(), 2u) << result.output;
        EXPECT_TRUE(got_rest[0].starts_with("Fallo en proceso: Fallo en escaneado.pdf: Revise en la imagen "))
            << got_rest[0];
        exp_rest[0] = got_rest[0];
    }
    if (exp_rest.size() == 2 && got_rest.size() == 2 && exp_rest[0].starts_with("Fallo en proceso:")) {
        // A failure quoting the PDF library only fixes the part up to the file name.
        const std::size_t fixed = exp_rest[0].find(".pdf: ");
        if (fixed != std::string::npos && exp_rest[0].find("{FOLDER}") != std::string::npos) {
            exp_rest[0].resize(fixed + 6);
            got_rest[0].resize(std::min(got_rest[0].size(), fixed + 6));
        }
    }
    EXPECT_EQ(got_progress, exp_progress);
    EXPECT_EQ(got_rest, exp_rest) << result.output;

    const fs::path expected_book = fixtures / "expected" / (name + ".xlsx");
    if (!fs::exists(expected_book)) {
        EXPECT_FALSE(fs::exists(dir / "Kestrova.xlsx"));
        return;
    }
    ASSERT_TRUE(fs::exists(dir / "Kestrova.xlsx"));
    const auto actual = dalmiro::workbook::load(dir / "Kestrova.xlsx");
    const auto wanted = dalmiro::workbook::load(expected_book);
    const auto diffs =
        dalmiro::testing::diff_workbooks(wanted, actual, {.ignore_cached_results = true, .sheet_order_as_set = true});
    EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(std::vector<std::string>(
        diffs.begin(), diffs.begin() + static_cast<long>(std::min<std::size_t>(diffs.size(), 40))));

    // Period sheets stand behind Detalle in calendar order, whatever order
    // the PDFs were taken in.
    std::vector<std::string> periods;
    for (const auto& l : lines_of(result.output)) {
        if (!l.starts_with("Procesando: ")) continue;
        const fs::path json = fixtures / "expected" / name / (l.substr(12) + ".json");
        periods.push_back(nlohmann::json::parse(dalmiro::testing::file_bytes(json)).at("periodo").get<std::string>());
    }
    std::sort(periods.begin(), periods.end());
    periods.insert(periods.begin(), "Detalle");
    std::vector<std::string> sheets;
    for (const auto& s : actual.sheets) sheets.push_back(s.name);
    EXPECT_EQ(sheets, periods);
}

// The folder name of a sample serves directly as the test name, so it may hold letters, digits and
// underscores alone.
INSTANTIATE_TEST_SUITE_P(SampleDeclarations, FixtureRun, ::testing::ValuesIn(dalmiro::testing::fixture_cases()),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
