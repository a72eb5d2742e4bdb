// Inputs that once crashed, hung or leaked in the fuzz targets (fuzz/), kept
// under tests/regressions/<target>/, each with what it answers beside it in
// <input>.expected. Each goes through the same call as its target.

#include "f29/declaration.hpp"
#include "support/files.hpp"
#include "support/pdf_builder.hpp"
#include "support/workbook_printer.hpp"
#include "workbook/model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The inputs under tests/regressions/<target>/, in name order. Read when the
// test runs, so a new file needs no rebuild.
std::vector<fs::path> inputs_of(const std::string& target) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(DALMIRO_REGRESSIONS_DIR) / target))
        if (entry.is_regular_file() && entry.path().extension() != ".expected") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `answer` on every input of the target and compares what it says with
// the input's .expected file. The file name is printed first, so that a
// crash names it.
void each_input_answers(const std::string& target, const std::function<std::string(const fs::path&)>& answer) {
    const std::vector<fs::path> files = inputs_of(target);
    EXPECT_FALSE(files.empty()) << "no inputs under " << target;
    for (const fs::path& file : files) {
        std::cout << target << ": " << file.filename().string() << std::endl;
        std::string got;
        try {
            got = answer(file);
        } catch (const std::exception& e) {
            got = std::string("excepción: ") + e.what() + "\n";
        } catch (...) {
            ADD_FAILURE() << file << " threw something that is not a std::exception";
            continue;
        }
        fs::path expected = file;
        expected += ".expected";
        if (!fs::exists(expected)) {
            ADD_FAILURE() << "no " << expected.filename() << " beside the input; it answers:\n" << got;
            continue;
        }
        EXPECT_EQ(got, dalmiro::testing::file_bytes(expected)) << file;
    }
}

// One reading of the PDF, as the run reads it: the identity and the number
// of code rows of each half, or the kind of failure that kept each out.
std::string declaration_answer(const fs::path& file) {
    const dalmiro::f29::Declaration d = dalmiro::f29::read_declaration(file.string());
    std::string out;
    if (d.identity)
        out += "identidad: " + d.identity->folio + " " + d.identity->rut + " " + d.identity->periodo;
    else
        out += std::string("sin identidad: ") + dalmiro::f29::read_failure_code(d.identity_failure->kind);
    out += "\n";
    if (d.sections)
        out += "filas: " + std::to_string(d.sections->right.size()) + " a la derecha, " +
               std::to_string(d.sections->left.size()) + " a la izquierda";
    else
        out += std::string("sin tablas: ") + dalmiro::f29::read_failure_code(d.tables_failure->kind);
    return out + "\n";
}

TEST(FuzzRegressions, Declaration) { each_input_answers("fuzz_declaration", declaration_answer); }

// The workbook as loaded, saved and loaded again (whatever loads must survive
// that), or the reader's refusal.
TEST(FuzzRegressions, WorkbookReaderAndRoundTrip) {
    const dalmiro::testing::TempDir temp("dalmiro-regressions");
    const fs::path& dir = temp.path();
    each_input_answers("fuzz_workbook_reader", [&](const fs::path& file) {
        std::string out;
        try {
            const dalmiro::workbook::Workbook book = dalmiro::workbook::load(file);
            out += "leído: " + std::to_string(book.sheets.size()) + " hojas\n";
            dalmiro::workbook::save(book, dir / "saved.xlsx");
            out += "releído: " + std::to_string(dalmiro::workbook::load(dir / "saved.xlsx").sheets.size()) + " hojas\n";
        } catch (const dalmiro::workbook::WorkbookError& e) {
            out += std::string("rechazado: ") + e.what() + "\n";
        }
        fs::remove(dir / "saved.xlsx");
        return out;
    });
}

// What the inputs above that once hung now answer: the save refuses merged
// ranges libxlsxwriter would walk cell by cell for minutes, the load refuses
// column ranges that repeat.
TEST(FuzzRegressions, HugeMergesAreRefusedOnSave) {
    struct Case {
        std::vector<dalmiro::workbook::Range> merges;
        bool saved;
    };
    const std::vector<Case> cases{
        {{{0, 0, 1048575, 16383}}, false},  // the whole sheet
        {{{0, 0, 1048575, 0}, {0, 1, 1048575, 1}}, true},  // whole columns
        {std::vector<dalmiro::workbook::Range>(30, {0, 2, 1048575, 2}), false},  // one column, many times
    };
    const dalmiro::testing::TempDir temp("dalmiro-regressions");
    const fs::path& dir = temp.path();
    for (const Case& c : cases) {
        dalmiro::workbook::Workbook book;
        book.add_sheet("Hoja1").merges = c.merges;
        book.sheets[0].set(0, 0, dalmiro::workbook::Cell::num(1));
        const fs::path file = dir / "merges.xlsx";
        fs::remove(file);
        if (c.saved) {
            dalmiro::workbook::save(book, file);
            EXPECT_EQ(dalmiro::workbook::load(file).sheets[0].merges, c.merges);
        } else {
            try {
                dalmiro::workbook::save(book, file);
                ADD_FAILURE() << "saved " << c.merges.size() << " huge merged ranges";
            } catch (const dalmiro::workbook::WorkbookError& e) {
                EXPECT_NE(std::string(e.what()).find("demasiadas celdas combinadas"), std::string::npos) << e.what();
            }
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

TEST(FuzzRegressions, RepeatedColumnRangesAreRefusedOnLoad) {
    const fs::path file = fs::path(DALMIRO_REGRESSIONS_DIR) / "fuzz_workbook_reader" / "repeated_column_ranges.xlsx";
    try {
        dalmiro::workbook::load(file);
        ADD_FAILURE() << "loaded " << file;
    } catch (const dalmiro::workbook::WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("columnas repetidas"), std::string::npos) << e.what();
    }
}

}  // namespace
