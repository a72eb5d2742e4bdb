// The workbook of a run (see period_workbook.hpp).
#include "report/period_workbook.hpp"

#include "f29/form_values.hpp"
#include "report/period_sheet.hpp"
#include "text/utf8_path.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace dalmiro::report {

namespace {

constexpr std::string_view kDetalleSheet = "Detalle";

// Where the period sheet `name` goes among the sheets `names`: in front of the
// first one of a later period, so that period sheets stand in calendar order;
// last when none is later or `name` is no period.
std::size_t calendar_place(const std::vector<std::string>& names, const std::string& name) {
    const std::optional<f29::Periodo> added = f29::parse_periodo(name);
    if (!added) return names.size();
    const auto later = [&](const std::string& other) {
        const std::optional<f29::Periodo> p = f29::parse_periodo(other);
        return p && std::pair(p->year, p->month) > std::pair(added->year, added->month);
    };
    return static_cast<std::size_t>(std::find_if(names.begin(), names.end(), later) - names.begin());
}

}  // namespace

PeriodWorkbook::PeriodWorkbook(std::string path, workbook::GrowingWorkbook book)
    : path_(std::move(path)), book_(std::move(book)) {}

std::optional<PeriodWorkbook> PeriodWorkbook::create(const std::string& excel_path, const workbook::Sheet& first) {
    // The Detalle sheet's styles from the start: its save then rewrites no
    // styles part.
    std::optional<workbook::GrowingWorkbook> book =
        workbook::GrowingWorkbook::create(text::path_from_utf8(excel_path), first, detalle_styles());
    if (!book) return std::nullopt;
    return PeriodWorkbook(excel_path, std::move(*book));
}

void PeriodWorkbook::add(const workbook::Sheet& sheet) {
    const std::vector<std::string>& names = book_.sheet_names();
    const std::string key = sheet_name_key(sheet.name);
    if (std::any_of(names.begin(), names.end(), [&](const std::string& name) { return sheet_name_key(name) == key; }))
        throw workbook::WorkbookError({.kind = workbook::WorkbookErrorKind::name_taken, .sheet = sheet.name});
    book_.insert(calendar_place(names, sheet.name), sheet);
}

void PeriodWorkbook::add_detalle(const std::vector<PeriodRecord>& records) {
    const workbook::Sheet sheet = detalle_sheet(records);
    const std::vector<std::string>& names = book_.sheet_names();
    if (std::find(names.begin(), names.end(), kDetalleSheet) != names.end())
        throw workbook::WorkbookError(
            {.kind = workbook::WorkbookErrorKind::name_taken, .sheet = std::string(kDetalleSheet)});
    book_.insert(0, sheet, workbook::GrowingWorkbook::Activation::make_active);
}

}  // namespace dalmiro::report
