#pragma once
// Cell-by-cell comparison of two workbooks, for tests.

#include "support/workbook_printer.hpp"
#include "workbook/model.hpp"

#include <string>
#include <vector>

namespace dalmiro::testing {

struct DiffOptions {
    bool ignore_cached_results = true;  // formula results that one writer stores and another does not
    bool sheet_order_as_set = false;  // period sheets follow the directory order
};

// Human-readable differences; empty when the workbooks are equal.
std::vector<std::string> diff_workbooks(const workbook::Workbook& expected, const workbook::Workbook& actual,
                                        const DiffOptions& options = {});

}  // namespace dalmiro::testing
