// The period sheet of one declaration: its code rows sorted by code under a
// header row.
#include "report/period_sheet.hpp"

#include "text/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace dalmiro::report {

namespace {

// The value of a code made only of Unicode decimal digits (ASCII, full-width,
// Arabic-Indic and the other scripts' digits), or nothing. Characters that are
// digits in Unicode but not decimal digits (superscripts, subscripts, circled
// digits) make the code stay text: they have no place value, and refusing the
// whole declaration for them would gain nothing.
std::optional<double> decimal_value(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<char32_t> c = text::next_code_point(text, i);
        if (!c) return std::nullopt;
        const auto cp = static_cast<UChar32>(*c);
        if (u_charType(cp) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
        int32_t digit = u_charDigitValue(cp);
        if (digit < 0 || digit > 9) return std::nullopt;
        ascii += static_cast<char>('0' + digit);
    }
    // The nearest double, as a spreadsheet stores the number: codes of up to
    // 15 digits are exact, longer ones keep about 16 significant digits. A
    // code beyond the range of a double (over 308 digits) stays text.
    double value = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

struct SheetRow {
    CodeValue codigo;
    const f29::CodeRow* source;
};

bool is_number(const CodeValue& v) { return std::holds_alternative<double>(v); }

// Numbers first, by value; then texts in code-point order (bytewise order of
// UTF-8 is code-point order).
bool code_less(const SheetRow& a, const SheetRow& b) {
    bool an = is_number(a.codigo), bn = is_number(b.codigo);
    if (an != bn) return an;
    if (an) return std::get<double>(a.codigo) < std::get<double>(b.codigo);
    return std::get<std::string>(a.codigo) < std::get<std::string>(b.codigo);
}

// `what` names the field the text comes from.
void refuse_text_a_workbook_cannot_hold(const std::string& text, const std::string& what,
                                        const std::string& sheet_name) {
    std::optional<workbook::TextFault> fault;
    if (!text::is_valid_utf8(text))
        fault = workbook::TextFault::not_utf8;
    else if (text::has_control_outside_xml(text))
        fault = workbook::TextFault::control_character;
    if (fault)
        throw workbook::WorkbookError(
            {.kind = workbook::WorkbookErrorKind::bad_text, .sheet = sheet_name, .where = what, .text_fault = fault});
}

void check_sheet_name(const std::string& name) {
    if (auto problem = sheet_name_problem(name))
        throw workbook::WorkbookError(
            {.kind = workbook::WorkbookErrorKind::bad_sheet_name, .sheet = name, .reason = *problem});
}

workbook::Style header_style() {
    workbook::Style s;
    s.bold = true;
    s.top = s.right = s.bottom = s.left = workbook::Border::thin;
    s.halign = workbook::HAlign::center;
    s.valign = workbook::VAlign::top;
    return s;
}

void write_sheet(workbook::Sheet& sheet, const std::vector<SheetRow>& rows, bool with_glosa) {
    const workbook::Style header = header_style();
    sheet.set(0, 0, workbook::Cell::str("Código", header));
    sheet.set(0, 1, workbook::Cell::str("Valor", header));
    if (with_glosa) sheet.set(0, 2, workbook::Cell::str("Glosa", header));
    int r = 1;
    for (const SheetRow& row : rows) {
        if (is_number(row.codigo))
            sheet.set(r, 0, workbook::Cell::num(std::get<double>(row.codigo)));
        else
            sheet.set(r, 0, workbook::Cell::str(std::get<std::string>(row.codigo)));
        sheet.set(r, 1, workbook::Cell::str(row.source->valor));
        if (with_glosa && row.source->glosa && !row.source->glosa->empty())
            sheet.set(r, 2, workbook::Cell::str(*row.source->glosa));
        ++r;
    }
}

}  // namespace

f29::RowList period_rows(const f29::Declaration& d) {
    const f29::Identity& id = d.identity_or_throw();
    const f29::Sections& lists = d.sections_or_throw();
    f29::RowList rows{f29::CodeRow::identity("Folio", id.folio), f29::CodeRow::identity("RUT", id.rut),
                      f29::CodeRow::identity("Periodo", id.periodo)};
    rows.reserve(rows.size() + lists.right.size() + lists.left.size() + lists.payment.size());
    for (const f29::RowList* list : {&lists.right, &lists.left, &lists.payment})
        rows.insert(rows.end(), list->begin(), list->end());
    return rows;
}

std::optional<std::string> sheet_name_problem(const std::string& name) {
    if (name.empty()) return "está vacío";
    if (!text::is_valid_utf8(name)) return "no es texto UTF-8 válido";
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return text::is_c0_control(static_cast<unsigned char>(c)); }))
        return "contiene un carácter de control";
    if (text::code_point_count(name) > 31) return "tiene más de 31 caracteres";
    if (name.find_first_of(":\\/?*[]") != std::string::npos) return "contiene alguno de los caracteres : \\ / ? * [ ]";
    if (name.front() == '\'' || name.back() == '\'') return "empieza o termina con un apóstrofo";
    return std::nullopt;
}

// Spreadsheet programs take sheet names regardless of letter case: "abc" and
// "ABC" cannot stand in one workbook.
std::string sheet_name_key(const std::string& name) {
    std::string key;
    icu::UnicodeString::fromUTF8(name).foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(key);
    return key;
}

CodeValue convert_code(const std::string& codigo) {
    if (auto value = decimal_value(codigo)) return *value;
    return codigo;
}

workbook::Sheet period_sheet(const f29::RowList& data, const std::string& sheet_name, bool from_image) {
    check_sheet_name(sheet_name);
    for (const f29::CodeRow& row : data) {
        refuse_text_a_workbook_cannot_hold(row.codigo, "el código \"" + row.codigo + "\"", sheet_name);
        refuse_text_a_workbook_cannot_hold(row.valor, "el valor del código " + row.codigo, sheet_name);
        if (row.glosa) refuse_text_a_workbook_cannot_hold(*row.glosa, "la glosa del código " + row.codigo, sheet_name);
    }

    std::vector<SheetRow> rows;
    rows.reserve(data.size());
    for (const f29::CodeRow& row : data) rows.push_back({convert_code(row.codigo), &row});
    std::stable_sort(rows.begin(), rows.end(), code_less);
    bool with_glosa = std::any_of(data.begin(), data.end(), [](const f29::CodeRow& r) { return r.has_glosa_member; });

    workbook::Sheet sheet(sheet_name);
    write_sheet(sheet, rows, with_glosa);
    if (from_image) sheet.set(sheet.row_count() + 1, 0, workbook::Cell::str(std::string(kImageNote)));
    return sheet;
}

}  // namespace dalmiro::report
