#pragma once
// The year's summary sheet "Detalle" and its derived columns.

#include "f29/form_values.hpp"
#include "workbook/model.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dalmiro::report {

struct CodeLabel {
    std::string_view codigo;  // three digits, e.g. "020"
    std::string_view label;
};

// The 22 codes of the summary, in column order (B to W).
extern const std::array<CodeLabel, 22> detalle_columns;

// The codes of `detalle_columns`, in the same order.
extern const std::array<std::string_view, 22> detalle_codes;

// The line a run reports once the derived columns are written.
inline constexpr std::string_view kCalculationsLine = "Cálculos v1.2.6 (003 con Remanente 504) actualizados en Excel.";

// A value found in a period sheet: nothing, a number or a text.
using Valor = std::variant<std::monostate, double, std::string>;

// What the Detalle sheet takes from one period sheet: its name and the Valor
// of each catalogue code (of the first row whose Código is that number).
struct PeriodRecord {
    std::string sheet;
    f29::Periodo periodo;  // set from the name when the Detalle sheet is built
    std::array<Valor, 22> valores;
    bool from_image = false;  // the period sheet says it was read from an image
};

// Reads a period sheet (from a file or just built) by its header texts, and
// whether it was read from an image (its kImageNote row).
// Throws workbook::WorkbookError when it has no Código and Valor columns.
PeriodRecord read_period_sheet(const workbook::Sheet& sheet);

// The whole Detalle sheet of these periods, derived columns included, built
// in memory. Throws workbook::WorkbookError when a name is no period.
workbook::Sheet detalle_sheet(std::vector<PeriodRecord> records);

// The styles of the cells of a Detalle sheet, in the order its cells use
// them first: those of one with a number, a text and no value in every
// column, which are all a Detalle sheet has.
std::vector<workbook::Style> detalle_styles();

// "enero 2023": the month's name in Spanish and the year.
std::string period_name(const f29::Periodo& periodo);

}  // namespace dalmiro::report
