#pragma once
// The workbook of a run: its period sheets in calendar order, each on disk
// as soon as it is added, and at the end the Detalle sheet in front of them.

#include "report/detalle_sheet.hpp"
#include "workbook/growing_workbook.hpp"
#include "workbook/model.hpp"

#include <optional>
#include <string>
#include <vector>

namespace dalmiro::report {

class PeriodWorkbook {
public:
    // Creates the workbook `excel_path` holding `first` alone. Nothing, with
    // nothing written, when an entry exists at that path already (another
    // run on the folder may have taken the name since it was chosen). Throws
    // workbook::WorkbookError.
    static std::optional<PeriodWorkbook> create(const std::string& excel_path, const workbook::Sheet& first);

    // Adds the period sheet in front of the first sheet of a later period
    // (read from the sheets' names, as the Detalle sheet reads them), else
    // last; the active sheet stays so. A name already taken (letter case
    // aside) is refused with a workbook::WorkbookError, as is a failed save;
    // the file then stays as it was.
    void add(const workbook::Sheet& sheet);

    // Writes detalle_sheet(records) in front of the period sheets, as the
    // sheet the workbook opens on, with one save. Throws
    // workbook::WorkbookError, the file staying as it was.
    void add_detalle(const std::vector<PeriodRecord>& records);

    const std::string& path() const { return path_; }

private:
    PeriodWorkbook(std::string path, workbook::GrowingWorkbook book);

    std::string path_;
    workbook::GrowingWorkbook book_;
};

}  // namespace dalmiro::report
