// Inputs that once crashed, hung or leaked in the fuzz targets (fuzz/), kept
// under tests/regressions/<target>/. Each goes through the same call as its
// target and must come back as a result or a std::exception.

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "f29/convierte_pdf.hpp"
#include "support/pdf_builder.hpp"
#include "workbook/model.hpp"

namespace fs = std::filesystem;

namespace {

// The files under tests/regressions/<target>/, in name order. Read when the
// test runs, so a new file needs no rebuild.
std::vector<fs::path> inputs_of(const std::string& target)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(DALMIRO_REGRESSIONS_DIR) / target))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `call` on every input of the target; a std::exception is an answer
// like any other. The file name is printed first, so that a crash names it.
void each_input_answers(const std::string& target, const std::function<void(const fs::path&)>& call)
{
    const std::vector<fs::path> files = inputs_of(target);
    EXPECT_FALSE(files.empty()) << "no inputs under " << target;
    for (const fs::path& file : files) {
        std::cout << target << ": " << file.filename().string() << std::endl;
        try {
            call(file);
        } catch (const std::exception&) {
        } catch (...) {
            ADD_FAILURE() << file << " threw something that is not a std::exception";
        }
    }
}

TEST(FuzzRegressions, PdfIdentification)
{
    each_input_answers("fuzz_identification", [](const fs::path& file) { dalmiro::extraer_datos_especificos(file.string()); });
}

TEST(FuzzRegressions, PdfTables)
{
    each_input_answers("fuzz_tables", [](const fs::path& file) {
        try {
            dalmiro::extract_right_section_data(file.string());
        } catch (const std::exception&) {
        }
        dalmiro::extract_left_section_data(file.string());
    });
}

// Whatever loads must also survive being saved and loaded again.
TEST(FuzzRegressions, WorkbookReaderAndRoundTrip)
{
    const fs::path dir = dalmiro::testing::make_temp_dir("dalmiro-regressions");
    each_input_answers("fuzz_workbook_reader", [&](const fs::path& file) {
        const dalmiro::wb::Workbook book = dalmiro::wb::load(file);
        dalmiro::wb::save(book, dir / "saved.xlsx");
        dalmiro::wb::load(dir / "saved.xlsx");
    });
    fs::remove_all(dir);
}

// What the inputs above that once hung now answer: the save refuses merged
// ranges libxlsxwriter would walk cell by cell for minutes, the load refuses
// column ranges that repeat.
TEST(FuzzRegressions, HugeMergesAreRefusedOnSave)
{
    struct Case {
        std::vector<dalmiro::wb::Range> merges;
        bool saved;
    };
    const std::vector<Case> cases{
        {{{0, 0, 1048575, 16383}}, false},                          // the whole sheet
        {{{0, 0, 1048575, 0}, {0, 1, 1048575, 1}}, true},           // whole columns
        {std::vector<dalmiro::wb::Range>(30, {0, 2, 1048575, 2}), false},  // one column, many times
    };
    const fs::path dir = dalmiro::testing::make_temp_dir("dalmiro-regressions");
    for (const Case& c : cases) {
        dalmiro::wb::Workbook book;
        book.add_sheet("Hoja1").merges = c.merges;
        book.sheets[0].set(0, 0, dalmiro::wb::Cell::num(1));
        const fs::path file = dir / "merges.xlsx";
        fs::remove(file);
        if (c.saved) {
            dalmiro::wb::save(book, file);
            EXPECT_EQ(dalmiro::wb::load(file).sheets[0].merges, c.merges);
        } else {
            try {
                dalmiro::wb::save(book, file);
                ADD_FAILURE() << "saved " << c.merges.size() << " huge merged ranges";
            } catch (const dalmiro::wb::WorkbookError& e) {
                EXPECT_NE(std::string(e.what()).find("demasiadas celdas combinadas"), std::string::npos) << e.what();
            }
            EXPECT_FALSE(fs::exists(file));
        }
    }
    fs::remove_all(dir);
}

TEST(FuzzRegressions, RepeatedColumnRangesAreRefusedOnLoad)
{
    const fs::path file = fs::path(DALMIRO_REGRESSIONS_DIR) / "fuzz_workbook_reader" / "repeated_column_ranges.xlsx";
    try {
        dalmiro::wb::load(file);
        ADD_FAILURE() << "loaded " << file;
    } catch (const dalmiro::wb::WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("columnas repetidas"), std::string::npos) << e.what();
    }
}

}  // namespace
