// The Detalle sheet and its derived columns: collection, ordering, cleaning,
// totals, derived values, failures, and the sample workbooks end to end.
#include "report/detalle_sheet.hpp"
#include "report/period_sheet.hpp"
#include "report/period_workbook.hpp"
#include "support/fixtures.hpp"
#include "support/workbook_diff.hpp"
#include "workbook/model.hpp"
#include "workbook/workbook_test_support.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace dalmiro;
using dalmiro::testing::file_bytes;
using dalmiro::testing::TempDir;
using workbook::Cell;
using workbook::Sheet;
using workbook::Style;
using workbook::Workbook;

namespace {

// Compared word for word with the cell under the totals, so a change to the note's text in the
// report has to be made here as well.
const std::string kNote =
    "Las columnas '000', '001', '002', '003', '004', '005' en amarillo no están en el F29, "
    "sino que son calculadas para un mayor análisis.";

// A period sheet as the period-sheet writer lays it out: header row, then
// (Código, Valor) rows; a code given as digits becomes a number.
struct Row {
    // Identity labels such as "Folio" use this field too; they are not all digits, so they stay
    // text.
    std::string codigo;
    std::string valor;  // "" leaves the Valor cell without a value
    bool as_text = false;  // keep an all-digit code as text
};

// Builds the sheet in memory with the headers in row 0 and the data from row 1. The Glosa column
// gets a header but no cells under it. Valor is written as text, so a test that needs a number
// there sets the cell afterwards.
Sheet period_sheet_of(const std::string& name, const std::vector<Row>& rows) {
    Style header;
    header.bold = true;
    header.top = header.right = header.bottom = header.left = workbook::Border::thin;
    header.halign = workbook::HAlign::center;
    header.valign = workbook::VAlign::top;
    Sheet sheet(name);
    sheet.set(0, 0, Cell::str("Código", header));
    sheet.set(0, 1, Cell::str("Valor", header));
    sheet.set(0, 2, Cell::str("Glosa", header));
    int r = 1;
    for (const Row& f : rows) {
        // The empty code must be ruled out first: find_first_not_of also gives npos for an empty
        // string, and std::stod would then throw. "020" and "20" both become the number 20, while
        // "20B" stays text.
        const bool digits = !f.codigo.empty() && f.codigo.find_first_not_of("0123456789") == std::string::npos;
        sheet.set(r, 0, digits && !f.as_text ? Cell::num(std::stod(f.codigo)) : Cell::str(f.codigo));
        // An empty valor sets no cell at all, rather than a cell holding an empty string. The row
        // still counts, so the codes after it keep their places.
        if (!f.valor.empty()) sheet.set(r, 1, Cell::str(f.valor));
        ++r;
    }
    return sheet;
}

// The three rows that name a declaration, ahead of its codes. Only the period varies; no test here
// reads the folio or the RUT back.
std::vector<Row> identity(const std::string& periodo) {
    return {{"Folio", "123456789"}, {"Periodo", periodo}, {"RUT", "76.123.456-7"}};
}

// The order is kept, a before b, and it matters: the first row that matches a code is the one
// collected. The first list is taken by value, so the caller's own is not changed.
std::vector<Row> joined(std::vector<Row> a, const std::vector<Row>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Workbook workbook_of(const std::vector<Sheet>& sheets) {
    Workbook workbook;
    workbook.sheets = sheets;
    return workbook;
}

// Period names 202301, 202302, ... going on into the next years.
std::string periodo_number(int i) {
    // i counts from 0, so 0 is January 2023 and 11 is December. For 12 the division adds a year
    // and the remainder starts the months again, giving 202401.
    const int year = 2023 + i / 12;
    const int month = 1 + i % 12;
    // The month is padded to two digits, which also makes these names sort as text in calendar
    // order.
    return std::to_string(year) + (month < 10 ? "0" : "") + std::to_string(month);
}

// Period i declares 020 as (i + 1) thousand and 538 as 19. The 19 is chosen because 19 / 0.19 is
// exactly 100, so the derived totals can be worked out by hand.
Workbook workbook_of_periods(int n) {
    std::vector<Sheet> sheets;
    for (int i = 0; i < n; ++i)
        sheets.push_back(period_sheet_of(periodo_number(i), {{"20", std::to_string(i + 1) + ".000"}, {"538", "19"}}));
    return workbook_of(sheets);
}

// A cell of the Detalle sheet by 0-based row and column. A cell the sheet does not hold reads as a
// default Cell, so tests can ask about absent cells without a null check. The reference otherwise
// points into the workbook, which must outlive it.
const Cell& cell(const Workbook& workbook, int row, int col) {
    static const Cell empty;
    const Sheet* sheet = workbook.find("Detalle");
    // Thrown rather than answered with the empty cell, since checks that a cell is absent would
    // otherwise pass on a workbook without the sheet.
    if (!sheet) throw std::runtime_error("no Detalle sheet");
    const Cell* c = sheet->find(row, col);
    return c ? *c : empty;
}

// The place of a code among the report's codes, plus one because column 0 holds the period. "020"
// is 1, "000" is 4 and "547" is 22. The code must be written with its three digits.
int column(std::string_view codigo) {
    for (std::size_t i = 0; i < dalmiro::report::detalle_codes.size(); ++i)
        if (dalmiro::report::detalle_codes[i] == codigo) return static_cast<int>(i) + 1;
    throw std::runtime_error("unknown code");
}

// The style expected on amounts taken from the periods. Equality of cells covers the style, so a
// value in the wrong format fails too.
Style number_style() {
    Style s;
    s.num_format = "#,##0";
    s.halign = workbook::HAlign::right;
    return s;
}

// "@" is the spreadsheet's text format. It is expected on values that are no amount and on codes
// without a value.
Style text_style() {
    Style s;
    s.num_format = "@";
    return s;
}

// An amount's style with a yellow fill, the mark the note under the table refers to.
Style derived_style() {
    Style s = number_style();
    s.fill = 0xFFFF00;
    return s;
}

// The records the run keeps of the period sheets it writes.
std::vector<dalmiro::report::PeriodRecord> records_of(const std::vector<Sheet>& periodos) {
    // One record per sheet, in the order given and not sorted, so tests can hand the summary its
    // records out of calendar order.
    std::vector<dalmiro::report::PeriodRecord> records;
    for (const Sheet& sheet : periodos) records.push_back(dalmiro::report::read_period_sheet(sheet));
    return records;
}

// The workbook of these sheets as the run writes it: each sheet at its
// period's place, the first one creating the file.
dalmiro::report::PeriodWorkbook period_workbook(const fs::path& path, const std::vector<Sheet>& sheets) {
    // The list must not be empty: at(0) throws for an empty one. An empty optional from create
    // means that something already holds the file's name.
    std::optional<dalmiro::report::PeriodWorkbook> book =
        dalmiro::report::PeriodWorkbook::create(path.string(), sheets.at(0));
    if (!book) throw std::runtime_error("the workbook's name is taken");
    for (std::size_t i = 1; i < sheets.size(); ++i) book->add(sheets[i]);
    // The workbook is moved out of the optional; returning *book as it stands would ask for a
    // copy.
    return std::move(*book);
}

// The workbook as the run leaves it: the period sheets written, then the
// Detalle sheet written from their records.
Workbook summary_of(const std::vector<Sheet>& periodos) {
    // The result is read back from the saved file, so the tests that use this check what was
    // written to disk as well as what was computed.
    TempDir dir;
    const fs::path path = dir / "Kestrova.xlsx";
    period_workbook(path, periodos).add_detalle(records_of(periodos));
    return workbook::load(path);
}

// The sheets in calendar order, as the run places them.
std::vector<Sheet> in_calendar_order(std::vector<Sheet> periodos) {
    // Names are compared as text, which is calendar order only while they all have six digits.
    // "20232" would land after "202303", so callers must pass padded names. Sheets of the same
    // name keep their order.
    std::stable_sort(periodos.begin(), periodos.end(), [](const Sheet& a, const Sheet& b) { return a.name < b.name; });
    return periodos;
}

// The columns the Detalle sheet computes rather than takes from the periods.
bool is_derived(int col) {
    // These six codes are the ones the tests expect filled down to the totals row, where the other
    // columns stay empty.
    for (const char* codigo : {"000", "001", "002", "003", "004", "005"})
        if (column(codigo) == col) return true;
    return false;
}

// ---- Layout ----

TEST(DetalleLayout, HeaderRowsWidthsPanesAndPlace) {
    // The expected columns in sheet order, written out here instead of taken from the report, so
    // that a moved or renamed column fails. Other tests rely on this order through fixed letters,
    // such as F for 563 and W for 547.
    const std::vector<std::pair<std::string, std::string>> catalogue{
        {"020", "Exportaciones"},    {"142", "Ventas Exentas"},     {"538", "Total IVA DF"},
        {"000", "Total Ventas"},     {"563", "Base Imponible"},     {"001", "Diferencia 563"},
        {"062", "PPM Determinado"},  {"066", "PPM Renta Presunta"}, {"005", "IVA CF del Mes"},
        {"504", "Remanente CF"},     {"537", "Total IVA CF"},       {"003", "Compras Netas"},
        {"562", "Compras Exentas"},  {"004", "Total Compras"},      {"593", "Dev. IVA CF"},
        {"525", "IVA Act. Fijos"},   {"002", "Neto Act.Fijos"},     {"048", "Ret. I.Unico"},
        {"049", "Ret. 3% Rta 42 1"}, {"155", "Ret. 3% Rta 42 2"},   {"151", "Ret. 2da. Cat."},
        {"547", "Total Determinado"}};
    // An assertion that ends the test, because the loop below indexes the report's list with the
    // catalogue's positions.
    ASSERT_EQ(dalmiro::report::detalle_columns.size(), catalogue.size());
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        EXPECT_EQ(dalmiro::report::detalle_columns[i].codigo, catalogue[i].first);
        EXPECT_EQ(dalmiro::report::detalle_columns[i].label, catalogue[i].second);
        // The report keeps the codes in a second list as well, and the two must agree at every
        // index, since column() finds its places through that one.
        EXPECT_EQ(dalmiro::report::detalle_codes[i], catalogue[i].first);
    }

    const Workbook workbook = summary_of({period_sheet_of("202301", {{"20", "1"}})});
    ASSERT_EQ(workbook.sheets.size(), 2u);
    EXPECT_EQ(workbook.sheets[0].name, "Detalle");
    EXPECT_EQ(workbook.sheets[1].name, "202301");
    // The workbook opens on the summary, not on the period sheet that was written first.
    EXPECT_EQ(workbook.active, 0);
    const Sheet& sheet = workbook.sheets[0];

    Style periodo;  // the merged cell's outer frame, right and bottom
    periodo.right = periodo.bottom = workbook::Border::thin;
    EXPECT_EQ(cell(workbook, 0, 0), Cell::str("Periodo", periodo));
    // The lower half of the merged heading holds no value, but it still needs the style or the
    // frame would be cut off at the merge.
    EXPECT_EQ(cell(workbook, 1, 0), Cell{.style = periodo});
    Style codigo;
    codigo.halign = workbook::HAlign::center;
    codigo.valign = workbook::VAlign::center;
    Style label = codigo;
    label.bold = true;
    label.top = label.right = label.bottom = label.left = workbook::Border::thin;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const int col = static_cast<int>(i) + 1;
        EXPECT_EQ(cell(workbook, 0, col), Cell::str(catalogue[i].first, codigo)) << col;
        EXPECT_EQ(cell(workbook, 1, col), Cell::str(catalogue[i].second, label)) << col;
    }
    // With one period the totals stand in row 14 and the note two rows lower, in row 16, merged
    // across columns 0 to 22.
    EXPECT_EQ(sheet.merges, (std::vector<workbook::Range>{{0, 0, 1, 0}, {16, 0, 16, 22}}));  // "Periodo" and the note
    std::map<int, double> widths;
    for (int c = 0; c <= 22; ++c) widths[c] = 14;
    EXPECT_EQ(sheet.col_widths, widths);
    ASSERT_TRUE(sheet.freeze.has_value());
    // Row 2 is the first that scrolls, so both header rows stay in view; column 0 means that no
    // column is frozen.
    EXPECT_EQ(*sheet.freeze, (workbook::CellRef{2, 0}));
    // The period's column and the 22 codes.
    EXPECT_EQ(sheet.col_count(0), 23);
}

// Whatever order the run writes the period sheets in (and keeps their
// records in), the Detalle rows and the sheets stand in calendar order.
TEST(DetalleLayout, PeriodsInCalendarOrder) {
    // "20232" is February with a one-digit month. Sorted as text it would come after "202303", so
    // this passes only if the names are ordered as year and month.
    const Workbook workbook =
        summary_of({period_sheet_of("202303", {{"20", "3"}}), period_sheet_of("202301", {{"20", "1"}}),
                    period_sheet_of("20232", {{"20", "2"}})});
    std::vector<std::string> names;
    for (const Sheet& s : workbook.sheets) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Detalle", "202301", "20232", "202303"}));
    const std::vector<std::string> months{"enero 2023", "febrero 2023", "marzo 2023"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cell(workbook, 2 + i, 0), Cell::str(months[static_cast<std::size_t>(i)]));
        // Each period's amount equals its month number, which shows that the values moved together
        // with their labels.
        EXPECT_EQ(cell(workbook, 2 + i, 1), Cell::num(i + 1, number_style()));
    }
}

// ---- Collecting and cleaning ----

TEST(DetalleCollect, FirstNumericMatchPerCode) {
    // The two text codes come first, so a search that matched text would take 999 for 538. Code
    // 547 occurs only as text and must therefore come out empty.
    const Sheet periodo = period_sheet_of(
        "202301", joined({{"538", "999", true}, {"547", "7", true}},  // codes held as text never match
                         joined(identity("202301"), {
                                                        {"Código", "Valor"},  // a header row inside a table
                                                        {"20", "1.000"},  // the number 20 is "020"
                                                        {"538", "2.000"},
                                                        {"538", "3.000"},  // a second 538: not taken
                                                        {"0", "4.000"},  // "000" is looked up as 0
                                                        {"142", ""},  // empty Valor: no value
                                                        {"20B", "9"},
                                                    })));
    // The Detalle sheet writes its own 000 over the declared one: the record
    // shows what was collected.
    EXPECT_EQ(dalmiro::report::read_period_sheet(periodo).valores[static_cast<std::size_t>(column("000") - 1)],
              dalmiro::report::Valor("4.000"));
    const Workbook workbook = summary_of({periodo});
    EXPECT_EQ(cell(workbook, 2, column("020")), Cell::num(1000, number_style()));
    EXPECT_EQ(cell(workbook, 2, column("538")), Cell::num(2000, number_style()));
    // 2000 / 0.19 is 10526.3, which with the 1000 of 020 rounds to 11526. The declared 4.000 takes
    // no part in it.
    EXPECT_EQ(cell(workbook, 2, column("000")).number, 11526);  // 1.000 + 2.000 / 0.19
    // 142 is declared without a value, 547 only under a text code, and 062 not at all. The three
    // give the same cell: no value, but the text style.
    EXPECT_EQ(cell(workbook, 2, column("142")), Cell{.style = text_style()});
    EXPECT_EQ(cell(workbook, 2, column("547")), Cell{.style = text_style()});
    EXPECT_EQ(cell(workbook, 2, column("062")), Cell{.style = text_style()});
}

TEST(DetalleCollect, ValuesAsTheyReachTheSheet) {
    struct Case {
        std::string valor;
        Cell expected;
    };
    // Dots are dropped as thousands separators and the comma is the decimal mark, so "12.5" is 125
    // and "1.234,56" is rounded to 1235. Halves go to the even neighbour: "2,5" gives 2 and "3,5"
    // gives 4. What is no amount is kept as it was written.
    const std::vector<Case> cases{
        {"1.234.567", Cell::num(1234567, number_style())},
        {"-12.345", Cell::num(-12345, number_style())},
        {"1.234,56", Cell::num(1235, number_style())},
        {"2,5", Cell::num(2, number_style())},
        {"3,5", Cell::num(4, number_style())},
        {"12.5", Cell::num(125, number_style())},
        {"S/I", Cell::str("S/I", text_style())},
        {"inf", Cell::str("inf", text_style())},
        {"1_000", Cell::str("1_000", text_style())},
        {"=SUM(A1:A2)", Cell::str("=SUM(A1:A2)", text_style())},  // never a formula
    };
    std::vector<Sheet> sheets;
    // Each case gets a month of its own, in rising order, so case i is found in row 2 + i.
    for (std::size_t i = 0; i < cases.size(); ++i)
        sheets.push_back(period_sheet_of(periodo_number(static_cast<int>(i)), {{"20", cases[i].valor}}));
    const Workbook workbook = summary_of(sheets);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cell(workbook, 2 + static_cast<int>(i), 1), cases[i].expected) << cases[i].valor;
}

TEST(DetalleCollect, NumberInValorCellIsRoundedToo) {
    // The two "x" values only make the cells exist; the next lines put real numbers in their
    // place, which period_sheet_of cannot write.
    Sheet periodo = period_sheet_of("202301", {{"20", "x"}, {"142", "x"}});
    periodo.set(1, 1, Cell::num(2.5));
    periodo.set(2, 1, Cell::num(-7.5));
    const Workbook workbook = summary_of({periodo});
    EXPECT_EQ(cell(workbook, 2, 1), Cell::num(2, number_style()));
    // -7.5 lies midway between -8 and -7, and -8 is the even one.
    EXPECT_EQ(cell(workbook, 2, 2), Cell::num(-8, number_style()));
}

TEST(DetalleCleaning, Amounts) {
    // Blanks around the amount are trimmed, no-break spaces included, but one inside it makes it
    // no amount. An exponent is accepted after at least one digit. Too small a number becomes 0,
    // while one too large for a double gives no value. Words such as "inf" and "nan", hexadecimal,
    // full-width digits and a second comma are refused.
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"1.234.567", 1234567},
        {"-12.345", -12345},
        {"1.234,56", 1235},
        {"2,5", 2},
        {"3,5", 4},
        {"-2,5", -2},
        {"12.5", 125},
        {"0", 0},
        {"+5", 5},
        {",5", 0},
        {"5,", 5},
        {"1,5e3", 1500},
        {"1E2", 100},
        {" 1.000 ", 1000},
        {"\t7\n", 7},
        {"\u00a01.000\u00a0", 1000},
        {"-0,4", 0},
        {"1e-400", 0},
        {"1e400", std::nullopt},
        {"S/I", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1_000", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1 000", std::nullopt},
        {"$1.000", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"\uff11\uff12", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto got = dalmiro::f29::parse_amount(text);
        EXPECT_EQ(got, expected) << "'" << text << "'";
        // 0.0 and -0.0 compare equal, so the check above cannot tell them apart. "-0,4" would
        // round to a negative zero, which could be shown as "-0".
        if (got && *got == 0) {
            EXPECT_FALSE(std::signbit(*got)) << "negative zero from " << text;
        }
    }
}

TEST(DetalleCleaning, HalvesGoToEven) {
    // 526.3157894736842 is 100 / 0.19, a value the derived columns meet. The results are compared
    // exactly, though the sign of a zero is not seen by this comparison.
    const std::vector<std::pair<double, double>> cases{
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, -0}, {-1.5, -2}, {2.4999999, 2}, {526.3157894736842, 526}};
    for (const auto& [x, expected] : cases) EXPECT_EQ(dalmiro::f29::round_half_even(x), expected) << x;
}

TEST(DetallePeriods, SheetNamesAsYearAndMonth) {
    // Four digits of year, then one or two of month, and nothing else: "20231" and "202301" are
    // the same January. Months 0 and 13, the year 0, and blanks or dashes are refused.
    const std::vector<std::pair<std::string, std::optional<std::pair<int, int>>>> cases{
        {"202301", std::pair{2023, 1}},  {"20231", std::pair{2023, 1}},
        {"202312", std::pair{2023, 12}}, {"20239", std::pair{2023, 9}},
        {"199910", std::pair{1999, 10}}, {"202313", std::nullopt},
        {"202300", std::nullopt},        {"20230", std::nullopt},
        {"2023", std::nullopt},          {"2023012", std::nullopt},
        {"2023-01", std::nullopt},       {" 202301", std::nullopt},
        {"202301 ", std::nullopt},       {"abcdef", std::nullopt},
        {"000001", std::nullopt},        {"", std::nullopt},
        {"Hoja1", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        const auto p = dalmiro::f29::parse_periodo(name);
        // Ends the test on a mismatch, so that p and expected are either both set or both empty
        // when they are dereferenced below.
        ASSERT_EQ(p.has_value(), expected.has_value()) << name;
        if (p) {
            EXPECT_EQ(std::pair(p->year, p->month), *expected) << name;
        }
    }
}

// ---- Totals row ----

TEST(DetalleTotals, SumFormulasWithTheirResults) {
    struct Case {
        int periodos;
        int totals_row;  // 0-based
        std::string formula_b;
    };
    // Totals stand in row 14 for up to twelve periods, leaving room for a full year, and right
    // under the last period beyond that: 2 + 13 is 15 and 2 + 24 is 26. The formula counts rows
    // from 1, so the first period, row 2 here, is B3. It covers the periods but not the unused
    // rows.
    const std::vector<Case> cases{{1, 14, "SUM(B3:B3)"},
                                  {3, 14, "SUM(B3:B5)"},
                                  {12, 14, "SUM(B3:B14)"},
                                  {13, 15, "SUM(B3:B15)"},
                                  {24, 26, "SUM(B3:B26)"}};
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.periodos);
        const Workbook workbook = summary_of(workbook_of_periods(test_case.periodos).sheets);
        const Sheet& sheet = *workbook.find("Detalle");
        Style label;
        label.bold = true;
        label.top = workbook::Border::medium;
        EXPECT_EQ(cell(workbook, test_case.totals_row, 0), Cell::str("TOTAL...", label));
        Style total = number_style();
        total.bold = true;
        total.top = workbook::Border::medium;
        // Column B holds 1.000, 2.000, ... per period; D holds 19 each.
        const double sum_b = 1000.0 * test_case.periodos * (test_case.periodos + 1) / 2;
        // The stored result is compared together with the formula. For three periods it is 1000 *
        // 3 * 4 / 2 = 6000.
        EXPECT_EQ(cell(workbook, test_case.totals_row, 1), Cell::formula(test_case.formula_b, sum_b, total));
        // Code 563 is declared in no period here, yet its total is still a formula, with the
        // result 0.
        EXPECT_EQ(cell(workbook, test_case.totals_row, column("563")),
                  Cell::formula("SUM(F3:F" + std::to_string(2 + test_case.periodos) + ")", 0.0, total));
        EXPECT_EQ(cell(workbook, test_case.totals_row, 22),
                  Cell::formula("SUM(W3:W" + std::to_string(2 + test_case.periodos) + ")", 0.0, total));
        EXPECT_EQ(cell(workbook, test_case.totals_row, 3).number, 19.0 * test_case.periodos);
        // Between the last period and the totals row only the derived columns
        // hold values; below it, one empty row and the note.
        for (int row = 2 + test_case.periodos; row < test_case.totals_row; ++row)
            for (int col = 0; col <= 22; ++col) {
                // The derived columns are filled with zeros in these unused rows, which
                // ThreePeriodsBodyTotalsAndNote checks.
                if (is_derived(col)) continue;
                EXPECT_FALSE(cell(workbook, row, col).present()) << row << "," << col;
            }
        // The note, two rows below the totals, is the last row. With the totals in row 14 it
        // stands in row 16, so the count is 17.
        EXPECT_EQ(sheet.row_count(), test_case.totals_row + 3);

        // For three periods this is 300 + 6000 = 6300.
        const double sum_e = 100.0 * test_case.periodos + sum_b;  // 000 = 020 + 19 / 0.19
        Style derived_total = total;
        derived_total.fill = 0xFFFF00;
        // The total of a derived column is a plain number, unlike the SUM formula that the line
        // below expects in column B.
        EXPECT_EQ(cell(workbook, test_case.totals_row, column("000")), Cell::num(sum_e, derived_total));
        EXPECT_EQ(cell(workbook, test_case.totals_row, 1).kind, Cell::Kind::formula);
        for (int col = 0; col <= 22; ++col)
            EXPECT_FALSE(cell(workbook, test_case.totals_row + 1, col).present()) << col;
        Style centred;
        centred.halign = workbook::HAlign::center;
        EXPECT_EQ(cell(workbook, test_case.totals_row + 2, 0), Cell::str(kNote, centred));
        // The note's merge must be the last one in the list, behind that of the period heading.
        EXPECT_EQ(sheet.merges.back(), (workbook::Range{test_case.totals_row + 2, 0, test_case.totals_row + 2, 22}));
    }
}

// ---- Derived columns ----

TEST(DetalleDerived, ValuesFromTheDeclaredCodes) {
    // Codes that expected does not name are not checked, so a case lists just the results it is
    // about.
    struct Case {
        std::string name;
        std::vector<Row> fuentes;
        std::map<std::string, double> expected;
    };
    // In the worked example 000 is 0 + 150 + 19 / 0.19 = 250, and 001 is that less 563, 50. 002 is
    // 38 / 0.19 = 200. 005 is 95 - 19 = 76, 003 is 76 / 0.19 = 400, and 004 adds the 20 of 562. In
    // the other cases a code that is absent or holds text counts as 0, and negative results are
    // kept.
    const std::vector<Case> cases{
        {"worked example",
         {{"20", "0"},
          {"142", "150"},
          {"538", "19"},
          {"563", "200"},
          {"537", "95"},
          {"504", "19"},
          {"562", "20"},
          {"525", "38"}},
         {{"000", 250}, {"001", 50}, {"002", 200}, {"005", 76}, {"003", 400}, {"004", 420}}},
        {"538 alone", {{"538", "100"}}, {{"000", 526}, {"001", 526}, {"002", 0}, {"005", 0}, {"003", 0}, {"004", 0}}},
        {"504 empty", {{"537", "190"}}, {{"005", 190}, {"003", 1000}, {"004", 1000}}},
        {"504 text", {{"537", "190"}, {"504", "S/I"}}, {{"005", 190}, {"003", 1000}}},
        {"negative 001", {{"142", "100"}, {"563", "1.100"}}, {{"000", 100}, {"001", -1000}}},
        {"002 rounded", {{"525", "1"}}, {{"002", 5}}},  // 5.26...
        {"negative 504", {{"537", "0"}, {"504", "-19"}}, {{"005", 19}, {"003", 100}}},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        const Workbook workbook = summary_of({period_sheet_of("202301", test_case.fuentes)});
        for (const auto& [codigo, valor] : test_case.expected) {
            EXPECT_EQ(cell(workbook, 2, column(codigo)), Cell::num(valor, derived_style())) << codigo;
            // With a single period the total equals that period's value.
            EXPECT_EQ(cell(workbook, 14, column(codigo)).number, valor) << codigo;
        }
    }
}

TEST(DetalleDerived, ThreePeriodsBodyTotalsAndNote) {
    // The totals row carries results (C15 is 150): they must not count as a row of values.
    const Workbook workbook = summary_of({
        period_sheet_of("202301", {{"142", "150"}, {"538", "19"}, {"563", "200"}, {"537", "95"}, {"504", "19"}}),
        period_sheet_of("202302", {{"538", "100"}, {"000", "S/I"}}),  // a text in a derived column
        period_sheet_of("202303", {{"563", "300"}}),
    });

    // The second period's 526 comes from 538 alone and replaces the "S/I" declared under 000. The
    // third has no sales, so its 001 is 0 - 300 = -300.
    const std::map<std::string, std::vector<double>> per_row{{"000", {250, 526, 0}}, {"001", {50, 526, -300}},
                                                             {"002", {0, 0, 0}},     {"005", {76, 0, 0}},
                                                             {"003", {400, 0, 0}},   {"004", {400, 0, 0}}};
    Style total = derived_style();
    total.bold = true;
    total.top = workbook::Border::medium;
    for (const auto& [codigo, valores] : per_row) {
        SCOPED_TRACE(codigo);
        const int col = column(codigo);
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(cell(workbook, 2 + i, col), Cell::num(valores[static_cast<std::size_t>(i)], derived_style()));
            sum += valores[static_cast<std::size_t>(i)];
        }
        // Rows 5 to 13 are the unused places up to the totals row; there the derived columns hold
        // a styled 0, not an empty cell.
        for (int row = 5; row < 14; ++row) EXPECT_EQ(cell(workbook, row, col), Cell::num(0, derived_style()));
        // For 001 the sum is 50 + 526 - 300 = 276.
        EXPECT_EQ(cell(workbook, 14, col), Cell::num(sum, total));
    }
    // Other columns keep what the Detalle step wrote.
    Style total_formula = number_style();
    total_formula.bold = true;
    total_formula.top = workbook::Border::medium;
    // Column C is 142, declared in the first period only. Its SUM formula must survive the filling
    // of the derived columns.
    EXPECT_EQ(cell(workbook, 14, 2), Cell::formula("SUM(C3:C5)", 150.0, total_formula));
    EXPECT_FALSE(cell(workbook, 5, 1).present());
    EXPECT_FALSE(cell(workbook, 15, 0).present());
    Style centred;
    centred.halign = workbook::HAlign::center;
    EXPECT_EQ(cell(workbook, 16, 0), Cell::str(kNote, centred));
    // Only the first cell of the merged note holds anything.
    for (int col = 1; col <= 22; ++col) EXPECT_FALSE(cell(workbook, 16, col).present()) << col;
    EXPECT_EQ(workbook.find("Detalle")->merges, (std::vector<workbook::Range>{{0, 0, 1, 0}, {16, 0, 16, 22}}));
}

// ---- Failures ----

TEST(DetalleFailures, RefusedWorkbooksStayAsTheyWere) {
    // The two lists are separate so that a workbook can hold a sheet for which there is no record.
    // The "Detalle present" case needs this: its record is valid, and only the taken name is left
    // to be refused.
    struct Case {
        std::string name;
        std::vector<Sheet> sheets;  // as the run wrote them
        std::vector<Sheet> periodos;  // those whose records the run kept
        workbook::WorkbookErrorKind kind;
        std::string message;
    };
    // One unusable name is enough to refuse the whole summary, though the other sheet is a valid
    // period.
    const std::vector<Sheet> not_a_period = {period_sheet_of("202301", {}), period_sheet_of("Resumen", {})};
    const std::vector<Sheet> month_13 = {period_sheet_of("202313", {})};
    const std::vector<Case> cases{
        {"not a period", not_a_period, not_a_period, workbook::WorkbookErrorKind::unusable_sheet,
         "La hoja «Resumen» no tiene un período válido (año y mes, como 202301)"},
        {"month 13", month_13, month_13, workbook::WorkbookErrorKind::unusable_sheet,
         "La hoja «202313» no tiene un período válido (año y mes, como 202301)"},
        {"Detalle present",
         {period_sheet_of("Detalle", {}), period_sheet_of("202301", {})},
         {period_sheet_of("202301", {})},
         workbook::WorkbookErrorKind::name_taken,
         "El libro ya tiene una hoja llamada «Detalle»; no se agrega otra"},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        TempDir dir;
        const fs::path path = dir / "Kestrova.xlsx";
        // Stands outside the try block: creating the workbook must accept these names, and the
        // refusal is expected from add_detalle alone.
        dalmiro::report::PeriodWorkbook book = period_workbook(path, test_case.sheets);
        const std::string original = file_bytes(path);
        try {
            book.add_detalle(records_of(test_case.periodos));
            ADD_FAILURE() << "no error";
        } catch (const workbook::WorkbookError& e) {
            EXPECT_EQ(e.kind, test_case.kind);
            EXPECT_EQ(std::string(e.what()), test_case.message);
        }
        // A refusal must come before anything is written, so the file is the same byte for byte,
        // and no second file is left beside it.
        EXPECT_EQ(file_bytes(path), original);
        EXPECT_EQ(dir.entries(), 1u);
    }
}

TEST(DetalleFailures, PeriodSheetWithoutCodigoAndValorColumns) {
    // Código is there but Valor is not; lacking one of the two is enough for the refusal.
    Sheet sheet("202301");
    sheet.set(0, 0, Cell::str("Código"));
    sheet.set(0, 1, Cell::str("Glosa"));
    try {
        dalmiro::report::read_period_sheet(sheet);
        ADD_FAILURE() << "no error";
    } catch (const workbook::WorkbookError& e) {
        EXPECT_EQ(e.kind, workbook::WorkbookErrorKind::unusable_sheet);
        // The error also carries the sheet's name on its own, apart from the message.
        EXPECT_EQ(e.sheet, "202301");
        EXPECT_EQ(std::string(e.what()), "La hoja «202301» no tiene las columnas Código y Valor");
    }
}

// The run holds its workbook: a file removed under it comes back whole with
// the Detalle sheet, and a save that fails leaves what holds the name.
TEST(DetalleFailures, TheWorkbookGoneFromTheFolder) {
    TempDir dir;
    const fs::path path = dir / "Kestrova.xlsx";
    const std::vector<Sheet> periodos = {period_sheet_of("202301", {{"20", "1"}}), period_sheet_of("202302", {})};
    dalmiro::report::PeriodWorkbook book = period_workbook(path, periodos);
    // A directory under the workbook's name makes the save fail, because a file cannot take its
    // place.
    fs::remove(path);
    fs::create_directory(path);
    try {
        book.add_detalle(records_of(periodos));
        ADD_FAILURE() << "the save did not fail";
    } catch (const workbook::WorkbookError& e) {
        EXPECT_EQ(e.kind, workbook::WorkbookErrorKind::save_failed);
    }
    // Nothing may have been written into the directory, nor the directory replaced.
    EXPECT_TRUE(fs::is_empty(path));
    fs::remove(path);
    // The same object is used again after the failed save. This works only if the failure left no
    // Detalle sheet in the workbook it holds; otherwise the name would be refused as taken.
    book.add_detalle(records_of(periodos));
    EXPECT_EQ(workbook::load(path), summary_of(periodos));
}

// ---- Month names ----

// Spanish on every machine, whatever locales it has and whatever the
// process's locale is.
TEST(DetallePeriods, SpanishMonthNames) {
    const std::vector<std::string> months{"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                          "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    // Copied into a string, since a later setlocale call may overwrite the text the pointer refers
    // to.
    const std::string original = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(dalmiro::report::period_name({2022, m}), months[static_cast<std::size_t>(m - 1)] + " 2022");
    // The year is written as it is, without padding to four digits.
    EXPECT_EQ(dalmiro::report::period_name({999, 5}), "mayo 999");
    std::setlocale(LC_ALL, original.c_str());
}

// ---- Files ----

TEST(DetalleFiles, WholeStepsOnPeriodSheetsFromTheWriter) {
    TempDir dir;
    const std::string path = (dir / "Kestrova.xlsx").string();
    // Makes the rows of one declaration, identity first. Only the period and the amount of 538
    // differ between the two sheets, so their derived values can be told apart.
    const auto rows_for = [](const std::string& periodo, const std::string& v538) {
        dalmiro::f29::RowList rows{dalmiro::f29::CodeRow::identity("Folio", "1"),
                                   dalmiro::f29::CodeRow::identity("RUT", "1-9"),
                                   dalmiro::f29::CodeRow::identity("Periodo", periodo)};
        rows.push_back(dalmiro::f29::CodeRow::table("538", "Débito", v538));
        rows.push_back(dalmiro::f29::CodeRow::table("020", "Exportaciones", "1.000"));
        rows.push_back(dalmiro::f29::CodeRow::table("142", "Exentas", "=1+1"));  // text from a PDF, never a formula
        return rows;
    };
    // As the run writes them: the first sheet creates the workbook, the next
    // goes at its period's place, in front of it (the sheet the workbook
    // opens on until the Detalle sheet), and each leaves its record for the
    // summary.
    const Sheet first = dalmiro::report::period_sheet(rows_for("202302", "38"), "202302");
    std::optional<dalmiro::report::PeriodWorkbook> book = dalmiro::report::PeriodWorkbook::create(path, first);
    ASSERT_TRUE(book);
    const Sheet second = dalmiro::report::period_sheet(rows_for("202301", "19"), "202301");
    book->add(second);
    // The sheet that was active has moved from index 0 to 1, and the index must follow it.
    EXPECT_EQ(workbook::load(path).active, 1);

    // Under a decimal-comma locale numbers are still read and written the one fixed way.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    // If the machine lacks this locale, setlocale changes nothing and the test goes on under the
    // locale it had.
    std::setlocale(LC_NUMERIC, "es_ES.UTF-8");
    // The records are handed over in writing order, February before January.
    book->add_detalle({dalmiro::report::read_period_sheet(first), dalmiro::report::read_period_sheet(second)});
    std::setlocale(LC_NUMERIC, numeric.c_str());

    const Workbook workbook = workbook::load(path);
    ASSERT_EQ(workbook.sheets.size(), 3u);
    EXPECT_EQ(workbook.sheets[0].name, "Detalle");
    EXPECT_EQ(workbook.sheets[1].name, "202301");
    EXPECT_EQ(workbook.sheets[2].name, "202302");
    EXPECT_EQ(workbook.active, 0);
    // The period sheets as they were written, the one that was active too.
    TempDir whole;
    // Each sheet is saved alone and loaded again, so both sides of the comparison have been
    // through the same writer and reader.
    workbook::save(workbook_of({first}), whole / "first.xlsx");
    workbook::save(workbook_of({second}), whole / "second.xlsx");
    EXPECT_EQ(workbook.sheets[1], workbook::load(whole / "second.xlsx").sheets[0]);
    EXPECT_EQ(workbook.sheets[2], workbook::load(whole / "first.xlsx").sheets[0]);
    EXPECT_EQ(cell(workbook, 2, column("538")), Cell::num(19, number_style()));
    EXPECT_EQ(cell(workbook, 3, column("538")), Cell::num(38, number_style()));
    // January gives 1000 + 19 / 0.19 = 1100 and February 1000 + 38 / 0.19 = 1200. The text under
    // 142 counts as 0.
    EXPECT_EQ(cell(workbook, 2, column("000")).number, 1100);
    EXPECT_EQ(cell(workbook, 3, column("000")).number, 1200);
    EXPECT_EQ(cell(workbook, 14, column("000")).number, 2300);
    EXPECT_EQ(cell(workbook, 2, column("142")), Cell::str("=1+1", text_style()));
    const Cell& total_b = cell(workbook, 14, 1);
    EXPECT_EQ(total_b.kind, Cell::Kind::formula);
    EXPECT_EQ(total_b.text, "SUM(B3:B4)");
    // The result is stored beside the formula, so a program that does not recalculate can still
    // show 2000, the sum of the two 1.000.
    EXPECT_TRUE(total_b.has_cached);
    EXPECT_EQ(total_b.number, 2000);
}

// Each sample workbook: its own period sheets give its Detalle sheet.
TEST(DetalleFiles, SampleWorkbooks) {
    // Counted so that an empty samples folder fails at the end of the test instead of passing
    // without a comparison.
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(dalmiro::testing::fixtures_dir() / "expected")) {
        if (entry.path().extension() != ".xlsx") continue;
        ++cases;
        SCOPED_TRACE(entry.path().filename().string());
        const Workbook expected = workbook::load(entry.path());
        // The sample's own Detalle sheet is left out here and built anew from the others, then
        // compared with the original.
        std::vector<Sheet> periodos;
        for (const Sheet& sheet : expected.sheets)
            if (sheet.name != "Detalle") periodos.push_back(sheet);
        // The sample writers placed the period sheets in their listing order.
        const auto differences = dalmiro::testing::diff_workbooks(
            expected, summary_of(periodos), {.ignore_cached_results = true, .sheet_order_as_set = true});
        EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
    }
    EXPECT_GE(cases, 5);
}

// Period sets the samples do not have: more than a year, a fiscal year from
// October to September listed out of order, texts and repeated codes. The
// workbook holds the summary built in memory, in front of the period sheets
// as they were written, in calendar order.
TEST(DetalleFiles, WrittenAsBuiltInMemory) {
    // In each of these periods the first 538 counts and the 7 does not. The text under 504 counts
    // as 0, so 005 is -950 and 003 is -950 / 0.19 = -5000.
    std::vector<Sheet> fiscal;
    for (const std::string p : {"202303", "202210", "202309", "202212", "202301", "202211", "202306"})
        fiscal.push_back(period_sheet_of(
            p, joined(identity(p),
                      {{"538", "1.900"}, {"504", "S/I"}, {"537", "-950"}, {"538", "7"}, {"563", "10.000,5"}})));
    struct Case {
        std::string name;
        std::vector<Sheet> periodos;
    };
    const Case cases[] = {
        {"three periods", workbook_of_periods(3).sheets},
        {"twelve periods", workbook_of_periods(12).sheets},
        {"fourteen periods", workbook_of_periods(14).sheets},
        {"a fiscal year out of order", fiscal},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // The summary gets the records in their listing order and sorts them itself; the period
        // sheets are sorted separately below, as the expected workbook needs them.
        std::vector<Sheet> sheets{dalmiro::report::detalle_sheet(records_of(test_case.periodos))};
        const std::vector<Sheet> placed = in_calendar_order(test_case.periodos);
        sheets.insert(sheets.end(), placed.begin(), placed.end());
        Workbook built = workbook_of(sheets);
        // The written workbook opens on the Detalle sheet, and the one built here has to say the
        // same.
        built.active = 0;
        const auto differences =
            dalmiro::testing::diff_workbooks(built, summary_of(test_case.periodos), {.ignore_cached_results = false});
        EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
    }
    // Calendar order: October 2022 first, September 2023 last.
    const Workbook workbook = summary_of(fiscal);
    // Seven periods fill rows 2 to 8, so these are the first and the last.
    EXPECT_EQ(cell(workbook, 2, 0).text, "octubre 2022");
    EXPECT_EQ(cell(workbook, 8, 0).text, "septiembre 2023");
}

}  // namespace
