// workbook-diff EXPECTED.xlsx ACTUAL.xlsx [--sheet-order-as-set]
// Compares two workbooks cell by cell (values, formulas with their stored
// results, styles) and prints each difference. Exit status: 0 equal,
// 1 different, 2 usage or a workbook that cannot be read. scripts/test-windows
// holds the Windows build's workbooks against the Linux build's with it.

#include "support/workbook_diff.hpp"
#include "workbook/model.hpp"

#include <exception>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::string_view(argv[3]) != "--sheet-order-as-set")) {
        std::cerr << "usage: workbook-diff EXPECTED.xlsx ACTUAL.xlsx [--sheet-order-as-set]\n";
        return 2;
    }
    dalmiro::testing::DiffOptions options;
    options.ignore_cached_results = false;  // both come from this program: the results must agree too
    options.sheet_order_as_set = argc == 4;
    try {
        const auto expected = dalmiro::workbook::load(argv[1]);
        const auto actual = dalmiro::workbook::load(argv[2]);
        const auto differences = dalmiro::testing::diff_workbooks(expected, actual, options);
        for (const auto& line : differences) std::cout << line << '\n';
        return differences.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
}
