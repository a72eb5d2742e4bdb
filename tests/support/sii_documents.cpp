/*
 * Draws synthetic tax forms and whole folders of them with PdfBuilder, down to chosen layout
 * faults such as missing rules. A form is drawn from top to bottom by section functions that each
 * return the height they used, which places the next one. A folder is first laid out by
 * plan_carpeta as pages holding drawing closures; carpeta_pdf then runs them, while
 * carpeta_month_pages and carpeta_page_count read their answers from the same plan, so the
 * expected page numbers cannot drift from the drawn ones. sample_form and long_carpeta supply
 * ready data.
 */
#include "support/sii_documents.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace dalmiro::testing {
namespace {

// The two code lists are placed symmetrically about this x, before the form's x_offset is added.
constexpr double kMiddle = kA4Width / 2;
constexpr double kSize = 5;  // the form's font size
constexpr double kRow = 8.5;  // a code line's height
// Must equal the last edge in list_columns, which ends its third column here.
constexpr double kListWidth = 176;

// "1.234.567"
std::string with_dots(std::int64_t n) {
    // A dot goes before each digit that has a multiple of three digits left: with 7 digits, at
    // indexes 1 and 4. The sign is added at the end so that it does not count as a digit, and
    // -1033076 becomes "-1.033.076".
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return (n < 0 ? "-" : "") + out;
}

void centred(PdfBuilder& pdf, double x0, double x1, double baseline, std::string_view text, double size = kSize,
             Font font = Font::Helvetica) {
    // The width must be measured with the size and font that are drawn. A text 10 points wide
    // between 120 and 140 starts at 125; one wider than the cell sticks out equally on both sides.
    pdf.text((x0 + x1 - text_width(text, size, font)) / 2, baseline, text, size, font);
}

// A ruled table drawn rule by rule: row r spans tops[r]..tops[r+1]; the
// vertical rule at column edge c of row r is left out where skip(r, c).
void rules(PdfBuilder& pdf, const std::vector<double>& xs, const std::vector<double>& tops,
           const std::function<bool(std::size_t, std::size_t)>& skip = {}) {
    // Horizontal rules run the full width whatever `skip` says. Vertical ones are drawn one row at
    // a time, so a piece can be missing from a single row while the others still join up. `tops`
    // holds one more value than there are rows.
    for (double y : tops) pdf.line(xs.front(), y, xs.back(), y);
    for (std::size_t r = 0; r + 1 < tops.size(); ++r)
        for (std::size_t c = 0; c < xs.size(); ++c)
            if (!skip || !skip(r, c)) pdf.line(xs[c], tops[r], xs[c], tops[r + 1]);
}

// Returns rows + 1 edges, the last being the bottom of the table: 130 with 3 rows of 12 gives 130,
// 142, 154, 166.
std::vector<double> tops_from(double top, std::size_t rows, double height) {
    std::vector<double> tops;
    for (std::size_t r = 0; r <= rows; ++r) tops.push_back(top + static_cast<double>(r) * height);
    return tops;
}

// The columns of one list: Código, Glosa, Valor.
std::array<double, 4> list_columns(double x0) { return {x0, x0 + 21, x0 + 145, x0 + kListWidth}; }

// Text does not depend on the rules, so it stays in place where a rule is left out. The header's
// baseline is 6 below the top and line i sits i + 1 rows lower: with top at 100, the header is at
// 106 and the first line at 114.5.
void draw_list_text(PdfBuilder& pdf, const std::array<double, 4>& xs, double top, const std::vector<CodeLine>& lines) {
    const double base = top + 6;
    pdf.text(xs[0] + 2, base, "Código", kSize, Font::HelveticaBold);
    centred(pdf, xs[1], xs[2], base, "Glosa", kSize, Font::HelveticaBold);
    pdf.text_right(xs[3] - 2, base, "Valor", kSize, Font::HelveticaBold);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = base + kRow * static_cast<double>(i + 1);
        pdf.text(xs[0] + 2, y, lines[i].codigo, kSize);
        pdf.text(xs[1] + 2, y, lines[i].glosa, kSize);
        pdf.text_right(xs[3] - 2, y, lines[i].valor, kSize);
    }
}

// Whether the rule at edge `c` (0..3) of row `r` (0 the header) of a list is
// left out by the form's faults.
bool list_rule_missing(const SiiForm& form, const std::string& side, const std::vector<CodeLine>& lines, std::size_t r,
                       std::size_t c) {
    // A broken header loses both of its inner rules.
    if (r == 0) return (c == 1 || c == 2) && form.broken_header.contains(side);
    // Only the rule between code and glosa can be missing here. Row r shows lines[r - 1] because
    // row 0 is the header. The bound on r matters in the single grid, where the shorter list also
    // has rows without a line.
    return c == 1 && r <= lines.size() && form.code_merged_with_glosa.contains(lines[r - 1].codigo);
}

// Returns the height of the longer list with its header, even when the lists are ruled separately:
// 6 and 10 lines make 11 rows, 93.5 points.
double draw_lists(PdfBuilder& pdf, const SiiForm& form, double top) {
    const double dx = form.x_offset;
    const auto left = list_columns(kMiddle - form.gap / 2 - kListWidth + dx);
    const auto right = list_columns(kMiddle + form.gap / 2 + dx);
    const std::size_t rows = std::max(form.left.size(), form.right.size()) + 1;
    if (form.lists == SiiForm::Lists::one_grid) {
        // One grid of six columns: the lists share the middle rule.
        const std::vector<double> xs{left[0], left[1], left[2], right[0], right[1], right[2], right[3]};
        // Edges 1 to 3 of the grid are the left list's own edges and 4 to 6 are the right list's
        // edges 1 to 3, hence c - 3. Edge 0 is kept. The left list's last column reaches to
        // right[0], so it is wider by the gap, while its values stay aligned to left[3].
        rules(pdf, xs, tops_from(top, rows, kRow), [&](std::size_t r, std::size_t c) {
            if (c <= 3 && c > 0) return list_rule_missing(form, "left", form.left, r, c);
            if (c > 3) return list_rule_missing(form, "right", form.right, r, c - 3);
            return false;
        });
    } else {
        // Each list gets only the rows it needs, so the two tables may end at different heights.
        rules(pdf, {left.begin(), left.end()}, tops_from(top, form.left.size() + 1, kRow),
              [&](std::size_t r, std::size_t c) { return list_rule_missing(form, "left", form.left, r, c); });
        rules(pdf, {right.begin(), right.end()}, tops_from(top, form.right.size() + 1, kRow),
              [&](std::size_t r, std::size_t c) { return list_rule_missing(form, "right", form.right, r, c); });
    }
    draw_list_text(pdf, left, top, form.left);
    draw_list_text(pdf, right, top, form.right);
    return static_cast<double>(rows) * kRow;
}

// The three payment arrays and form.payment are read with the same index, so their order must
// match: entry 0 is code 91 with sign "+".
constexpr std::array<std::string_view, 5> kPaymentCodes{"91", "92", "93", "795", "94"};
constexpr std::array<std::string_view, 5> kPaymentLabels{"TOTAL A PAGAR DENTRO DEL PLAZO LEGAL", "Más IPC",
                                                         "Más Interes y Multas", "CONDONACIÓN",
                                                         "TOTAL A PAGAR CON RECARGO"};
constexpr std::array<std::string_view, 5> kPaymentSigns{"+", "+", "+", "-", "="};

// Always draws five rows. An amount that is empty or beyond the end of form.payment leaves its
// cell blank, while label, code and sign are still printed.
double draw_payment(PdfBuilder& pdf, const SiiForm& form, double top) {
    const double dx = form.x_offset;
    const std::vector<double> xs{120 + dx, 270 + dx, 300 + dx, 372 + dx, 386 + dx};
    rules(pdf, xs, tops_from(top, 5, kRow));
    for (std::size_t i = 0; i < 5; ++i) {
        const double y = top + 6 + kRow * static_cast<double>(i);
        pdf.text(xs[0] + 2, y, kPaymentLabels[i], kSize);
        pdf.text_right(xs[2] - 2, y, kPaymentCodes[i], kSize);
        // The size test comes first, because payment may hold fewer than five entries.
        if (i < form.payment.size() && !form.payment[i].empty()) pdf.text_right(xs[3] - 2, y, form.payment[i], kSize);
        centred(pdf, xs[3], xs[4], y, kPaymentSigns[i]);
    }
    return 5 * kRow;
}

// The title lines and the box of three 9-point rows stand side by side. The box is 27 high; the 30
// returned leaves a little room below it.
double draw_identity(PdfBuilder& pdf, const SiiForm& form, double top) {
    const double dx = form.x_offset;
    centred(pdf, 140 + dx, 340 + dx, top + 8, "DECLARACIÓN MENSUAL Y PAGO", 7, Font::HelveticaBold);
    centred(pdf, 140 + dx, 340 + dx, top + 16, "SIMULTÁNEO DE IMPUESTOS", 7, Font::HelveticaBold);
    centred(pdf, 140 + dx, 340 + dx, top + 24, "FORMULARIO 29", 7, Font::HelveticaBold);
    const std::vector<double> xs{400 + dx, 440 + dx, 520 + dx};
    rules(pdf, xs, tops_from(top, 3, 9));
    // The code in brackets is part of the value's text, so code and value share one cell and are
    // read as one string.
    const std::array<std::pair<std::string, std::string>, 3> box{
        {{"FOLIO", "[07] " + form.folio}, {"RUT", "[03] " + form.rut}, {"PERIODO", "[15] " + form.periodo}}};
    for (std::size_t i = 0; i < box.size(); ++i) {
        const double y = top + 6.5 + 9 * static_cast<double>(i);
        pdf.text(xs[0] + 2, y, box[i].first, kSize, Font::HelveticaBold);
        pdf.text_right(xs[2] - 2, y, box[i].second, kSize);
    }
    return 30;
}

// Six rows of 9 points, in which rows of labels alternate with rows of values. The name, street
// and comuna are fixed text, the same for every form whatever its RUT.
double draw_taxpayer(PdfBuilder& pdf, const SiiForm& form, double top) {
    const double dx = form.x_offset;
    const std::vector<double> xs{120 + dx, 140 + dx, 230 + dx, 250 + dx, 360 + dx, 380 + dx, 476 + dx};
    rules(pdf, xs, tops_from(top, 6, 9));
    const std::array<std::array<std::string_view, 6>, 3> labels{{
        {"01", "Apellido Paterno o Razón Social", "02", "Apellido Materno", "05", "Nombres"},
        {"06", "Calle", "610", "Número", "08", "Comuna"},
        {"09", "Teléfono", "55", "Correo Electrónico", "314", "Rut del Representante"},
    }};
    // A step of 18 skips the value rows, so labels fall on rows 0, 2 and 4.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 6; ++c)
            pdf.text(xs[c] + 1.5, top + 6.5 + 18 * static_cast<double>(r), labels[r][c], 5);
    // 15.5 is the baseline of row 1 and 33.5 that of row 3, each 9 below its labels. Row 5 stays
    // empty.
    pdf.text(xs[1] + 1.5, top + 15.5, "COMERCIAL QUILLAY LIMITADA", 5);
    pdf.text(xs[1] + 1.5, top + 33.5, "Pasaje Los Quillayes 1176", 5);
    pdf.text(xs[5] + 1.5, top + 33.5, "LOS ÁNGELES", 5);
    return 54;
}

// The height depends on the form: 72 with the type line and 48 without it, because the signature
// text moves up by 24.
double draw_condonation_and_type(PdfBuilder& pdf, const SiiForm& form, double top) {
    const double dx = form.x_offset;
    const std::vector<double> cx{120 + dx, 140 + dx, 210 + dx, 230 + dx, 310 + dx, 330 + dx, 420 + dx};
    rules(pdf, cx, tops_from(top, 2, 9));
    const std::array<std::string_view, 6> condonation{"60",  "% Condonación",          "922", "Número de la Resolución",
                                                      "915", "Fecha de la Condonación"};
    for (std::size_t c = 0; c < 6; ++c) pdf.text(cx[c] + 1.5, top + 6.5, condonation[c], 5);
    // The table above is 18 high, with an empty second row for its values; the other 6 are space.
    double y = top + 24;
    if (form.type_line) {
        const std::vector<double> tx{120 + dx, 190 + dx, 262 + dx, 330 + dx, 400 + dx, 476 + dx};
        rules(pdf, tx, tops_from(y, 2, 9));
        const std::array<std::string_view, 5> headings{"Tipo de Declaración", "Corrige a Folio(s)", "Banco",
                                                       "Medio de Pago", "Fecha de Presentación"};
        // Same order as the headings. Only the first two come from the form, and an empty one
        // leaves its cell blank.
        const std::array<std::string, 5> values{form.tipo, form.corrige, "BCI", "PEL", "10/10/2025"};
        for (std::size_t c = 0; c < 5; ++c) {
            centred(pdf, tx[c], tx[c + 1], y + 6.5, headings[c]);
            if (!values[c].empty()) centred(pdf, tx[c], tx[c + 1], y + 15.5, values[c]);
        }
        y += 24;
    }
    centred(pdf, 120 + dx, 476 + dx, y + 20, "Firma y Timbre Fiscalizador");
    return y + 24 - top;
}

constexpr std::array<std::string_view, 12> kMonths{"Enero",      "Febrero", "Marzo",     "Abril",
                                                   "Mayo",       "Junio",   "Julio",     "Agosto",
                                                   "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// `periodo` is year and month as YYYYMM, with the month from 01 to 12, since it indexes the table:
// "202509" gives index 8 and "Septiembre 2025".
std::string month_name(const std::string& periodo) {
    return std::string(kMonths[static_cast<std::size_t>(std::stoi(periodo.substr(4, 2)) - 1)]) + " " +
           periodo.substr(0, 4);
}

// One page of a Carpeta as the layout plans it: what is drawn on it.
struct PlannedPage {
    // The closures run later, in the order they were added. A page with none still gets its footer
    // in carpeta_pdf.
    std::vector<std::function<void(PdfBuilder&)>> draw;
};

struct Plan {
    std::vector<PlannedPage> pages;
    // Page numbers counted from 1, one for each month in the order of Carpeta::months.
    std::vector<int> month_pages;
};

// Index 0 is the title page. Every other index draws the same page with an empty table, so extra
// covers are identical.
void draw_cover(PdfBuilder& pdf, const Carpeta& c, int index) {
    if (index == 0) {
        centred(pdf, 0, kA4Width, 40, "CARPETA TRIBUTARIA REGULAR", 10, Font::HelveticaBold);
        centred(pdf, 0, kA4Width, 53, "PARA SOLICITAR CRÉDITO", 10, Font::HelveticaBold);
        pdf.text(40, 80, "Nombre del Emisor:", 7).text(330, 80, c.emitter_name, 7);
        pdf.text(40, 90, "RUT del Emisor:", 7).text(330, 90, c.emitter_rut, 7);
        pdf.text(40, 100, "Fecha de generación de la Carpeta:", 7).text(330, 100, "09/03/2023 16:12", 7);
        centred(pdf, 0, kA4Width, 120, "Datos del Contribuyente", 8, Font::HelveticaBold);
        const std::vector<double> xs{40, 110, 380, 480, 560};
        rules(pdf, xs, tops_from(130, 3, 12));
        const std::array<std::array<std::string_view, 4>, 3> rows{{
            {"Código", "Actividad", "Categoría Tributaria", "A partir de"},
            {"463020", "VENTA AL POR MAYOR DE FRUTAS Y VERDURAS", "Primera Categoría", "05/07/2011"},
            {"472102", "VENTA AL POR MENOR DE FRUTAS Y VERDURAS", "Primera Categoría", "05/07/2011"},
        }};
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t col = 0; col < 4; ++col)
                pdf.text(xs[col] + 2, 139 + 12 * static_cast<double>(r), rows[r][col], 6);
    } else {
        const std::vector<double> xs{40, 120, 300, 560};
        rules(pdf, xs, tops_from(60, 2, 12));
        const std::array<std::string_view, 3> heads{"Fecha", "Glosa", "Descripción"};
        for (std::size_t col = 0; col < 3; ++col) pdf.text(xs[col] + 2, 69, heads[col], 6);
        pdf.text(250, 81, "No registra información", 6);
    }
}

// `k` counts from 1, so the third of 24 months prints "3/24".
void draw_month_header(PdfBuilder& pdf, const std::string& periodo, std::size_t k, std::size_t n, double y) {
    pdf.text(100, y, month_name(periodo), 7);
    pdf.text(480, y, std::to_string(k) + "/" + std::to_string(n), 7);
}

void draw_no_declaration(PdfBuilder& pdf, double y) {
    pdf.text(30, y,
             "No se registra declaración para este período. En caso de haber generado cupón de pago, o declarado "
             "en papel, esto aún podría no estar registrado en nuestros sistemas",
             5.5);
}

// One of the two pages of a year; `k` counts from 1. Both print the same entries, but only the
// first page has the year's header, and the section title appears only for the first year. The
// entries therefore start at 94 on the first page of the first year, at 80 on that of later years
// and at 40 on second pages.
void draw_f22(PdfBuilder& pdf, int year, std::size_t k, std::size_t n, bool first_page) {
    double y = 40;
    if (first_page && k == 1) {
        centred(pdf, 0, kA4Width, y, "Declaraciones de Renta - Formulario 22 (F22)", 8, Font::HelveticaBold);
        y += 14;
    }
    if (first_page) {
        pdf.text(100, y, "Año Tributario " + std::to_string(year), 7);
        pdf.text(480, y, std::to_string(k) + "/ " + std::to_string(n), 7);
        pdf.text(40, y + 14, "REPUBLICA DE CHILE", 6).text(250, y + 14, "AÑO TRIBUTARIO " + std::to_string(year), 6);
        pdf.text(440, y + 14, "07N° 321500179", 6);
        pdf.text(40, y + 22, "SERVICIO DE IMPUESTOS INTERNOS FORM. 22", 6);
        y += 40;
    }
    const std::array<std::array<std::string_view, 3>, 6> entries{{
        {"1600", "Ingresos del giro percibidos", "201.244.314"},
        {"1610", "Total de ingresos anuales", "201.244.314"},
        {"1614", "Existencias, insumos y servicios del negocio, pagados", "141.775.893"},
        {"305", "RESULTADO LIQUIDACIÓN ANUAL IMPUESTO A LA RENTA", "-1.033.076"},
        {"306", "Numero de Cuenta", "71.338.052"},
        {"645", "CPT positivo final", "64.645.256"},
    }};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries fill two columns row by row: even ones go left and odd ones right, and i / 2 is
        // the row, so entry 4 is on the left of the third row.
        const double x = i % 2 == 0 ? 40 : 310;
        const double line = y + 12 * static_cast<double>(i / 2);
        pdf.text(x, line, entries[i][0], 6).text(x + 25, line, entries[i][1], 6);
        pdf.text_right(x + 245, line, entries[i][2], 6);
    }
}

// Decides page breaks without drawing anything. The cover closures hold a reference to `c`, so the
// Carpeta must outlive any use of the plan's drawing; months are copied into theirs.
Plan plan_carpeta(const Carpeta& c) {
    Plan plan;
    // At least one cover is planned even when cover_pages is 0, because the section heading below
    // is added to the last page.
    for (int i = 0; i < std::max(1, c.cover_pages); ++i)
        plan.pages.push_back({{[&c, i](PdfBuilder& pdf) { draw_cover(pdf, c, i); }}});
    plan.pages.back().draw.push_back([](PdfBuilder& pdf) {
        centred(pdf, 0, kA4Width, 600, "Declaraciones de IVA - Formulario 29 (F29)", 8, Font::HelveticaBold);
    });
    double y = 620;  // where the next month's header goes on the last page
    bool open = true;  // the last page takes more months
    const std::size_t n = c.months.size();
    for (std::size_t k = 0; k < n; ++k) {
        const CarpetaMonth& m = c.months[k];
        // Months without a form are short and share a page, 30 points each: on the last cover the
        // first is at 620 and the next at 650. A new page starts after a form, or when less than
        // 80 points are left.
        if (!m.form) {
            if (!open || y > kA4Height - 80) {
                plan.pages.push_back({});
                y = 30;
            }
            // y is captured by value; the increment below would otherwise move text that is
            // already planned.
            plan.pages.back().draw.push_back([m, k, n, y](PdfBuilder& pdf) {
                draw_month_header(pdf, m.periodo, k + 1, n, y);
                draw_no_declaration(pdf, y + 10);
            });
            plan.month_pages.push_back(static_cast<int>(plan.pages.size()));
            y += 30;
            open = true;
            continue;
        }
        double form_top = 35;
        // Puts the header at the end of one page and the form on the next. If the last page
        // already holds a form, a page is added for the header alone. y is not reset here: it
        // still follows the last month without a form, or is 620 if there was none.
        if (m.header_on_previous_page) {
            if (!open) plan.pages.push_back({});
            plan.pages.back().draw.push_back(
                [m, k, n, y](PdfBuilder& pdf) { draw_month_header(pdf, m.periodo, k + 1, n, y); });
            plan.pages.push_back({});
            // With no header above it the form starts higher, at 20 and not 35.
            form_top = 20;
        } else {
            plan.pages.push_back({{[m, k, n](PdfBuilder& pdf) { draw_month_header(pdf, m.periodo, k + 1, n, 20); }}});
        }
        plan.pages.back().draw.push_back([m, form_top](PdfBuilder& pdf) { draw_sii_form(pdf, *m.form, form_top); });
        // This is the page of the form, even when its header is on the page before.
        plan.month_pages.push_back(static_cast<int>(plan.pages.size()));
        // A form takes the rest of its page, so the next month must start another.
        open = false;
    }
    for (std::size_t k = 0; k < c.f22_years.size(); ++k)
        for (bool first : {true, false})
            plan.pages.push_back({{[year = c.f22_years[k], k, count = c.f22_years.size(), first](PdfBuilder& pdf) {
                draw_f22(pdf, year, k + 1, count, first);
            }}});
    // Has no drawing of its own; carpeta_pdf prints just the footer on it.
    if (c.trailing_footer_page) plan.pages.push_back({});
    return plan;
}

}  // namespace

SiiForm sample_form(const std::string& periodo, const std::string& folio, int seed) {
    SiiForm form;
    form.periodo = periodo;
    form.folio = folio;
    // Widened to 64 bits before the products below, so they cannot overflow for an int seed.
    const std::int64_t s = seed;
    // Figures that keep the form's own arithmetic: 089 = 538 − 537, 062 the
    // rate 0.25 % of the base 563, 595 = 089 + 062 + 151, 547 = 595 = 91.
    const std::int64_t debit = 1'000'000 + 97'531 * s;
    const std::int64_t credit = 600'000 + 45'678 * s;
    // The debit is taken as 19 % of the base. Seed 1 has a debit of 1.097.531 and so a base of
    // 5.776.478, rounded down.
    const std::int64_t base = debit * 100 / 19;
    // Dividing by 400 takes 0.25 %, and adding 200 first rounds to the nearest unit: 5.776.478
    // gives 14.441.
    const std::int64_t ppm = (base + 200) / 400;
    const std::int64_t retention = 2'500 + 250 * (s % 4);
    const std::int64_t tax = debit - credit;
    // For seed 1 this is 451.853 + 14.441 + 2.750 = 469.044. The tax is positive for every seed
    // from 0 up, as the debit starts higher and grows faster than the credit.
    const std::int64_t determined = tax + ppm + retention;
    form.left = {
        {"503", "CANTIDAD FACTURAS EMITIDAS", std::to_string(3 + s % 7)},
        {"511", "CRÉD. IVA POR DCTOS. ELECTRÓNICOS", with_dots(credit)},
        {"519", "CANT. DE DCTOS. FACT. RECIB. DEL GIRO", std::to_string(20 + s % 13)},
        {"151", "RETENCION TASA LEY 21.133 SOBRE RENTAS", with_dots(retention)},
        {"563", "BASE IMPONIBLE", with_dots(base)},
        {"115", "TASA PPM 1ra. CATEGORÍA", "0.25"},
    };
    form.right = {
        {"502", "DÉBITOS FACTURAS EMITIDAS", with_dots(debit)},
        {"538", "TOTAL DÉBITOS", with_dots(debit)},
        {"520", "CRÉDITO REC. Y REINT./FACT. DEL GIRO", with_dots(credit)},
        {"544", "RECUP. IMP. ESP. DIESEL (Art. 2)", "0"},
        {"779", "Monto de IVA postergado 6 o 12 cuotas", "0"},
        {"537", "TOTAL CRÉDITOS", with_dots(credit)},
        {"089", "IMP. DETERM. IVA", with_dots(tax)},
        {"062", "PPM NETO DETERMINADO", with_dots(ppm)},
        {"595", "SUB TOTAL IMP. DETERMINADO ANVERSO", with_dots(determined)},
        {"547", "TOTAL DETERMINADO", with_dots(determined)},
    };
    // Only code 91 has an amount; the empty strings leave the other four cells blank.
    form.payment = {with_dots(determined), "", "", "", ""};
    return form;
}

// Each call starts where the one before ended plus a fixed space, so the order of the calls is the
// order on the page. The form from sample_form, with its 6 and 10 lines, is 342 high with the type
// line and 318 without.
double draw_sii_form(PdfBuilder& pdf, const SiiForm& form, double top) {
    double y = top;
    y += draw_identity(pdf, form, y) + 8;
    y += draw_taxpayer(pdf, form, y) + 24;
    y += draw_lists(pdf, form, y) + 8;
    y += draw_payment(pdf, form, y) + 10;
    y += draw_condonation_and_type(pdf, form, y);
    return y - top;
}

PdfBuilder sii_form_pdf(const SiiForm& form) {
    PdfBuilder pdf;
    pdf.page(kA4Width, kA4Height);
    draw_sii_form(pdf, form);
    return pdf;
}

// The whole plan is made first because every footer shows the total number of pages. The closures
// refer to `carpeta`, which lives through the call.
PdfBuilder carpeta_pdf(const Carpeta& carpeta) {
    const Plan plan = plan_carpeta(carpeta);
    PdfBuilder pdf;
    const std::size_t count = plan.pages.size();
    for (std::size_t i = 0; i < count; ++i) {
        pdf.page(kA4Width, kA4Height);
        for (const auto& draw : plan.pages[i].draw) draw(pdf);
        pdf.text_right(565, 830, "Pág. " + std::to_string(i + 1) + " / " + std::to_string(count), 6);
    }
    return pdf;
}

// Repeats the planning but draws nothing; the same Carpeta gives the same pages as in carpeta_pdf.
std::vector<int> carpeta_month_pages(const Carpeta& carpeta) { return plan_carpeta(carpeta).month_pages; }

int carpeta_page_count(const Carpeta& carpeta) { return static_cast<int>(plan_carpeta(carpeta).pages.size()); }

// Covers each layout case in one folder: 24 months going back from 202509 to 202310, then two
// pages for each of three F22 years and a page with only a footer. That makes 32 pages: 2 covers,
// 23 for the months, 6 and 1.
Carpeta long_carpeta() {
    Carpeta c;
    c.cover_pages = 2;
    int year = 2025, month = 9;
    for (int k = 0; k < 24; ++k) {
        const std::string periodo = std::to_string(year) + (month < 10 ? "0" : "") + std::to_string(month);
        CarpetaMonth m{periodo, std::nullopt, false};
        // The three months left without a form are 202509, which shares the last cover, and 202501
        // and 202406, which each open a new page after a form.
        if (k != 0 && k != 8 && k != 15)
            m.form = sample_form(periodo, std::to_string(8'400'000'000LL - 31'000'000LL * k), k + 1);
        // Month 9 is 202412. Its header goes below the note of 202501, which has no form and so
        // leaves its page open.
        m.header_on_previous_page = k == 9;
        c.months.push_back(std::move(m));
        // Going back from January gives month 0, which becomes December of the year before.
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    c.f22_years = {2025, 2024, 2023};
    c.trailing_footer_page = true;
    return c;
}

}  // namespace dalmiro::testing
