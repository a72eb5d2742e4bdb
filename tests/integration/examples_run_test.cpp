// The bundled example year through a whole run, then opened by LibreOffice:
// the totals it computes from our formulas are the totals we wrote.

#include "support/pdf_builder.hpp"
#include "support/process.hpp"
#include "support/workbook_printer.hpp"
#include "workbook/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::vector<std::string>> read_csv(const fs::path& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                cells.push_back(std::exchange(cell, {}));
            else
                cell += c;
        }
        cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

double number_in(const std::string& cell) { return cell.empty() ? 0 : std::stod(cell); }

TEST(ExampleYear, LibreOfficeShowsTheTotalsWeWrote) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    const dalmiro::testing::TempDir temp("dalmiro-example");
    const fs::path& dir = temp.path();
    for (const auto& e : fs::directory_iterator(DALMIRO_EXAMPLES_DIR))
        if (e.path().extension() == ".pdf") fs::copy_file(e.path(), dir / e.path().filename());

    const auto run = dalmiro::testing::run_program(DALMIRO_CLI, {"run", dir.string()});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const auto book = dalmiro::workbook::load(dir / "Kestrova.xlsx");
    ASSERT_EQ(book.sheets.size(), 13u);
    const dalmiro::workbook::Sheet& detalle = book.sheets.front();
    ASSERT_EQ(detalle.name, "Detalle");

    // Detalle is the first sheet: LibreOffice's CSV export takes it, with the
    // formulas computed, numbers unformatted.
    const auto convert = dalmiro::testing::run_program(
        "timeout", {"180", "soffice", "-env:UserInstallation=file://" + (dir / "lo-profile").string(), "--headless",
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false",
                    "--outdir", (dir / "csv").string(), (dir / "Kestrova.xlsx").string()});
    ASSERT_EQ(convert.exit_status, 0) << convert.output;
    const auto rows = read_csv(dir / "csv" / "Kestrova.csv");
    ASSERT_GE(rows.size(), 15u);
    EXPECT_EQ(rows[14][0], "TOTAL...");
    EXPECT_EQ(rows[2][0], "enero 2023");

    for (int col = 1; col <= 22; ++col) {
        SCOPED_TRACE(dalmiro::workbook::column_name(col));
        double sum = 0;
        for (int r = 2; r < 14; ++r) sum += number_in(rows[r][col]);
        // LibreOffice's total (a computed formula or our value) is the sum it shows.
        EXPECT_EQ(number_in(rows[14][col]), sum);
        // And it equals what we stored: the value, or the formula's stored result.
        const dalmiro::workbook::Cell* total = detalle.find(14, col);
        ASSERT_NE(total, nullptr);
        if (total->kind == dalmiro::workbook::Cell::Kind::formula) {
            ASSERT_TRUE(total->has_cached);
        } else {
            ASSERT_EQ(total->kind, dalmiro::workbook::Cell::Kind::number);
        }
        EXPECT_EQ(total->number, sum);
    }
}

}  // namespace
