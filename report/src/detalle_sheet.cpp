// The Detalle sheet: one row per period sheet with the 22 summary codes, a
// totals row, and the six derived columns computed at the 19 % VAT rate.
#include "report/detalle_sheet.hpp"

#include "report/period_sheet.hpp"
#include "text/white_space.hpp"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <variant>
#include <vector>

namespace dalmiro::report {

namespace {

constexpr std::array<CodeLabel, 22> kCatalogue{{
    {"020", "Exportaciones"},     {"142", "Ventas Exentas"},     {"538", "Total IVA DF"},
    {"000", "Total Ventas"},      {"563", "Base Imponible"},     {"001", "Diferencia 563"},
    {"062", "PPM Determinado"},   {"066", "PPM Renta Presunta"}, {"005", "IVA CF del Mes"},
    {"504", "Remanente CF"},      {"537", "Total IVA CF"},       {"003", "Compras Netas"},
    {"562", "Compras Exentas"},   {"004", "Total Compras"},      {"593", "Dev. IVA CF"},
    {"525", "IVA Act. Fijos"},    {"002", "Neto Act.Fijos"},     {"048", "Ret. I.Unico"},
    {"049", "Ret. 3% Rta 42 1"},  {"155", "Ret. 3% Rta 42 2"},   {"151", "Ret. 2da. Cat."},
    {"547", "Total Determinado"},
}};

constexpr std::array<std::string_view, 22> catalogue_codes() {
    std::array<std::string_view, 22> codigos{};
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) codigos[i] = kCatalogue[i].codigo;
    return codigos;
}

constexpr std::string_view kDetalleSheet = "Detalle";
constexpr std::string_view kPeriodo = "Periodo";
constexpr std::string_view kTotalLabel = "TOTAL...";
constexpr std::string_view kNote =
    "Las columnas '000', '001', '002', '003', '004', '005' en amarillo no están en el F29, "
    "sino que son calculadas para un mayor análisis.";
constexpr std::array<std::string_view, 12> kMonths{"enero",      "febrero", "marzo",     "abril",
                                                   "mayo",       "junio",   "julio",     "agosto",
                                                   "septiembre", "octubre", "noviembre", "diciembre"};

// A period read from an image: its label is marked, and a line under the
// note says what the mark means.
constexpr std::string_view kImageMark = " (imagen)";
constexpr std::string_view kImageLegend =
    "(imagen): período leído de una imagen escaneada (OCR); compare sus montos con el PDF.";

constexpr const char* kThousandsFormat = "#,##0";
constexpr const char* kTextFormat = "@";
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr double kColumnWidth = 14;
constexpr double kVatRate = 0.19;

// Sheet rows are 0-based here: row index 2 is the sheet's row 3.
constexpr int kCodeRow = 0;
constexpr int kLabelRow = 1;
constexpr int kFirstPeriodRow = 2;
constexpr int kBodyRows = 12;  // one tax year
constexpr int kPeriodColumn = 0;
constexpr int kLastColumn = static_cast<int>(kCatalogue.size());  // W

int column_of(std::size_t catalogue_position) { return static_cast<int>(catalogue_position) + 1; }

// "020" is looked up as 20.
constexpr double numeric_value(std::string_view codigo) {
    double v = 0;
    for (char c : codigo) v = v * 10 + (c - '0');
    return v;
}

std::size_t position(std::string_view codigo) {
    for (std::size_t i = 0; i < kCatalogue.size(); ++i)
        if (kCatalogue[i].codigo == codigo) return i;
    throw std::logic_error("código fuera del catálogo");
}

// The totals row: row 15 for a tax year or less, right after the last period otherwise,
// so that no sum ever covers its own cell.
int totals_row_for(int periodos) { return kFirstPeriodRow + std::max(kBodyRows, periodos); }

std::string sheet_row(int row) { return std::to_string(row + 1); }

// ---- Collecting the period sheets ----

std::optional<int> column_titled(const workbook::Sheet& sheet, std::string_view title) {
    for (int c = 0; c < sheet.col_count(0); ++c) {
        const workbook::Cell* cell = sheet.find(0, c);
        if (cell && cell->kind == workbook::Cell::Kind::text && cell->text == title) return c;
    }
    return std::nullopt;
}

Valor valor_of(const workbook::Cell* cell) {
    if (!cell) return {};
    switch (cell->kind) {
        case workbook::Cell::Kind::number: return cell->number;
        case workbook::Cell::Kind::text:
            if (cell->text.empty()) return {};
            return cell->text;
        case workbook::Cell::Kind::formula:
            if (cell->has_cached) return cell->number;
            return {};
        case workbook::Cell::Kind::empty: break;
    }
    return {};
}

// The Valor of the first row whose Código is a number equal to `wanted`.
// A Código held as text never matches, whatever it reads.
Valor first_valor(const workbook::Sheet& sheet, int col_codigo, int col_valor, double wanted) {
    for (int row = 1; row < sheet.row_count(); ++row) {
        const workbook::Cell* codigo = sheet.find(row, col_codigo);
        if (codigo && codigo->kind == workbook::Cell::Kind::number && codigo->number == wanted)
            return valor_of(sheet.find(row, col_valor));
    }
    return {};
}

}  // namespace

PeriodRecord read_period_sheet(const workbook::Sheet& sheet) {
    const auto col_codigo = column_titled(sheet, "Código");
    const auto col_valor = column_titled(sheet, "Valor");
    if (!col_codigo || !col_valor)
        throw workbook::WorkbookError({.kind = workbook::WorkbookErrorKind::unusable_sheet,
                                       .sheet = sheet.name,
                                       .reason = "no tiene las columnas Código y Valor"});
    PeriodRecord record{sheet.name, {}, {}};
    for (std::size_t i = 0; i < kCatalogue.size(); ++i)
        record.valores[i] = first_valor(sheet, *col_codigo, *col_valor, numeric_value(kCatalogue[i].codigo));
    for (int row = 1; row < sheet.row_count() && !record.from_image; ++row) {
        const workbook::Cell* cell = sheet.find(row, 0);
        record.from_image = cell && cell->kind == workbook::Cell::Kind::text && cell->text == kImageNote;
    }
    return record;
}

namespace {

// Every name must read as a period before anything is written.
void sort_by_period(std::vector<PeriodRecord>& records) {
    for (PeriodRecord& r : records) {
        const auto periodo = f29::parse_periodo(r.sheet);
        if (!periodo)
            throw workbook::WorkbookError({.kind = workbook::WorkbookErrorKind::unusable_sheet,
                                           .sheet = r.sheet,
                                           .reason = "no tiene un período válido (año y mes, como 202301)"});
        r.periodo = *periodo;
    }
    std::stable_sort(records.begin(), records.end(), [](const PeriodRecord& a, const PeriodRecord& b) {
        return std::pair(a.periodo.year, a.periodo.month) < std::pair(b.periodo.year, b.periodo.month);
    });
}

// ---- Writing the sheet ----

workbook::Style number_style() {
    workbook::Style s;
    s.num_format = kThousandsFormat;
    s.halign = workbook::HAlign::right;
    return s;
}

workbook::Style text_style() {
    workbook::Style s;
    s.num_format = kTextFormat;
    return s;
}

void write_headings(workbook::Sheet& sheet) {
    // The merged "Periodo" cell keeps a thin line on its right and bottom edges,
    // continuing the frame of the label row.
    workbook::Style periodo;
    periodo.right = workbook::Border::thin;
    periodo.bottom = workbook::Border::thin;
    sheet.set(kCodeRow, kPeriodColumn, workbook::Cell::str(std::string(kPeriodo), periodo));
    sheet.set(kLabelRow, kPeriodColumn, workbook::Cell{.style = periodo});

    workbook::Style codigo;
    codigo.halign = workbook::HAlign::center;
    codigo.valign = workbook::VAlign::center;
    workbook::Style label = codigo;
    label.bold = true;
    label.top = label.right = label.bottom = label.left = workbook::Border::thin;

    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        sheet.set(kCodeRow, column_of(i), workbook::Cell::str(std::string(kCatalogue[i].codigo), codigo));
        sheet.set(kLabelRow, column_of(i), workbook::Cell::str(std::string(kCatalogue[i].label), label));
    }
    sheet.merges.push_back({kCodeRow, kPeriodColumn, kLabelRow, kPeriodColumn});
}

// A found value as it goes into a period row: a whole number when it reads as one,
// otherwise the text (or nothing) under the text format.
workbook::Cell clean_cell(const Valor& valor) {
    std::optional<double> number;
    if (const double* n = std::get_if<double>(&valor)) {
        if (std::isfinite(*n)) number = f29::round_half_even(*n) + 0.0;
    } else if (const std::string* t = std::get_if<std::string>(&valor)) {
        number = f29::parse_amount(*t);
    }
    if (number) return workbook::Cell::num(*number, number_style());
    if (const std::string* t = std::get_if<std::string>(&valor)) return workbook::Cell::str(*t, text_style());
    return workbook::Cell{.style = text_style()};
}

void write_periods(workbook::Sheet& sheet, const std::vector<PeriodRecord>& records) {
    int row = kFirstPeriodRow;
    for (const PeriodRecord& r : records) {
        sheet.set(row, kPeriodColumn,
                  workbook::Cell::str(period_name(r.periodo) + (r.from_image ? std::string(kImageMark) : "")));
        for (std::size_t i = 0; i < kCatalogue.size(); ++i) sheet.set(row, column_of(i), clean_cell(r.valores[i]));
        ++row;
    }
}

// What a spreadsheet shows for SUM over the period rows: numbers count, texts do not.
double column_sum(const workbook::Sheet& sheet, int column, int first, int last) {
    double sum = 0;
    for (int row = first; row <= last; ++row) {
        const workbook::Cell* c = sheet.find(row, column);
        if (c && c->kind == workbook::Cell::Kind::number) sum += c->number;
    }
    return sum;
}

void write_totals(workbook::Sheet& sheet, int periodos) {
    const int row = totals_row_for(periodos);
    const int last_period = kFirstPeriodRow + periodos - 1;

    workbook::Style label;
    label.bold = true;
    label.top = workbook::Border::medium;
    sheet.set(row, kPeriodColumn, workbook::Cell::str(std::string(kTotalLabel), label));

    workbook::Style total = number_style();
    total.bold = true;
    total.top = workbook::Border::medium;
    for (int col = 1; col <= kLastColumn; ++col) {
        const std::string letter = workbook::column_name(col);
        const std::string formula =
            "SUM(" + letter + sheet_row(kFirstPeriodRow) + ":" + letter + sheet_row(last_period) + ")";
        const double result = column_sum(sheet, col, kFirstPeriodRow, last_period);
        sheet.set(row, col, workbook::Cell::formula(formula, result, total));
    }
}

void finish_sheet(workbook::Sheet& sheet) {
    for (int col = kPeriodColumn; col <= kLastColumn; ++col) sheet.col_widths[col] = kColumnWidth;
    sheet.freeze = workbook::CellRef{kFirstPeriodRow, 0};
}

// ---- Derived columns ----

// The values the derived columns are computed from; anything but a number counts as 0.
struct DerivedSources {
    double v020 = 0, v142 = 0, v538 = 0, v563 = 0, v537 = 0, v504 = 0, v562 = 0, v525 = 0;
};

struct Derived {
    double v000 = 0, v001 = 0, v002 = 0, v003 = 0, v004 = 0, v005 = 0;
};

// In this order, each value rounded as soon as it is computed; later lines use the
// rounded earlier ones.
Derived compute_derived(const DerivedSources& f) {
    Derived d;
    d.v000 = f29::round_half_even((f.v020 + f.v142) + f.v538 / kVatRate);
    d.v001 = f29::round_half_even(d.v000 - f.v563);
    d.v002 = f29::round_half_even(f.v525 / kVatRate);
    d.v005 = f29::round_half_even(f.v537 - f.v504);
    d.v003 = f29::round_half_even((f.v537 - f.v504) / kVatRate);
    d.v004 = f29::round_half_even(d.v003 + f.v562);
    return d;
}

// Written in this order: code and the member holding its value.
constexpr std::array<std::pair<std::string_view, double Derived::*>, 6> kDerived{{
    {"000", &Derived::v000},
    {"001", &Derived::v001},
    {"002", &Derived::v002},
    {"003", &Derived::v003},
    {"004", &Derived::v004},
    {"005", &Derived::v005},
}};

double font(const workbook::Sheet& sheet, int row, std::string_view codigo) {
    const workbook::Cell* c = sheet.find(row, column_of(position(codigo)));
    return c && c->kind == workbook::Cell::Kind::number ? c->number : 0.0;
}

// Rows kFirstPeriodRow to `last`, each from its own source cells.
std::vector<Derived> count_rows(const workbook::Sheet& sheet, int last) {
    std::vector<Derived> rows;
    for (int row = kFirstPeriodRow; row <= last; ++row) {
        DerivedSources f;
        f.v020 = font(sheet, row, "020");
        f.v142 = font(sheet, row, "142");
        f.v538 = font(sheet, row, "538");
        f.v563 = font(sheet, row, "563");
        f.v537 = font(sheet, row, "537");
        f.v504 = font(sheet, row, "504");
        f.v562 = font(sheet, row, "562");
        f.v525 = font(sheet, row, "525");
        rows.push_back(compute_derived(f));
    }
    return rows;
}

// Number, "#,##0", right aligned, yellow; font and border stay.
void write_derived(workbook::Cell& cell, double valor) {
    cell.kind = workbook::Cell::Kind::number;
    cell.number = valor;
    cell.has_cached = false;
    cell.text.clear();
    cell.style.num_format = kThousandsFormat;
    cell.style.halign = workbook::HAlign::right;
    cell.style.valign = workbook::VAlign::bottom;
    cell.style.fill = kYellow;
}

void write_note(workbook::Sheet& sheet, int row) {
    const workbook::Range range{row, kPeriodColumn, row, kLastColumn};
    // Cells covered by the merge keep neither value nor style.
    for (int col = kPeriodColumn + 1; col <= kLastColumn; ++col)
        if (sheet.find(row, col)) sheet.set(row, col, workbook::Cell{});
    workbook::Cell& note = sheet.at(row, kPeriodColumn);
    note.kind = workbook::Cell::Kind::text;
    note.text = std::string(kNote);
    note.has_cached = false;
    note.style.halign = workbook::HAlign::center;
    note.style.valign = workbook::VAlign::bottom;
    if (std::find(sheet.merges.begin(), sheet.merges.end(), range) == sheet.merges.end()) sheet.merges.push_back(range);
}

// Where the derived columns go in a Detalle sheet.
struct Positions {
    std::array<int, kDerived.size()> columns{};  // of "000" ... "005", in kDerived order
    int totals_row = 0;
};

// The columns and the totals row where this program places them.
Positions own_positions(int periodos) {
    Positions p;
    for (std::size_t k = 0; k < kDerived.size(); ++k) p.columns[k] = column_of(position(kDerived[k].first));
    p.totals_row = totals_row_for(periodos);
    return p;
}

// Derived values of every row down to the totals row, their totals and the note.
void write_derived_columns(workbook::Sheet& sheet, const Positions& p) {
    const std::vector<Derived> rows = count_rows(sheet, p.totals_row);
    for (std::size_t k = 0; k < kDerived.size(); ++k) {
        const auto member = kDerived[k].second;
        double total = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            write_derived(sheet.at(kFirstPeriodRow + static_cast<int>(i), p.columns[k]), rows[i].*member);
            total += rows[i].*member;
        }
        write_derived(sheet.at(p.totals_row, p.columns[k]), total);
    }
    write_note(sheet, p.totals_row + 2);
}

// Headers, period rows, totals, widths and panes of the records, in order.
workbook::Sheet sheet_without_derived(const std::vector<PeriodRecord>& records) {
    workbook::Sheet sheet{std::string(kDetalleSheet)};
    write_headings(sheet);
    write_periods(sheet, records);
    write_totals(sheet, static_cast<int>(records.size()));
    finish_sheet(sheet);
    return sheet;
}

}  // namespace

const std::array<CodeLabel, 22> detalle_columns = kCatalogue;
const std::array<std::string_view, 22> detalle_codes = catalogue_codes();

std::vector<workbook::Style> detalle_styles() {
    PeriodRecord numbers{"202301", {}, {}}, texts{"202302", {}, {}}, none{"202303", {}, {}};
    numbers.valores.fill(1.0);
    texts.valores.fill(std::string("S/I"));
    const workbook::Sheet sheet = detalle_sheet({numbers, texts, none});
    std::vector<workbook::Style> styles;
    for (const auto& cells : sheet.rows())
        for (const workbook::Cell& cell : cells)
            if (!cell.style.is_default() && std::find(styles.begin(), styles.end(), cell.style) == styles.end())
                styles.push_back(cell.style);
    return styles;
}

std::string period_name(const f29::Periodo& periodo) {
    return std::string(kMonths[static_cast<std::size_t>(periodo.month - 1)]) + " " + std::to_string(periodo.year);
}

workbook::Sheet detalle_sheet(std::vector<PeriodRecord> records) {
    sort_by_period(records);
    workbook::Sheet sheet = sheet_without_derived(records);
    const Positions positions = own_positions(static_cast<int>(records.size()));
    write_derived_columns(sheet, positions);
    if (std::any_of(records.begin(), records.end(), [](const PeriodRecord& r) { return r.from_image; }))
        sheet.set(positions.totals_row + 3, kPeriodColumn, workbook::Cell::str(std::string(kImageLegend)));
    return sheet;
}

}  // namespace dalmiro::report
