// Monthly F29 declarations of one made-up taxpayer: identity in the top-right
// corner of page 1, ruled "Código | Glosa | Valor" tables in both page
// halves, continued on the following pages. The figures hang together: 538 is
// 19 % of the net sales (563), the 504 of a month is the 077 of the month
// before, and so on.
#include "example_declarations.hpp"

#include "pdf_builder.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace dalmiro::testing {
namespace {

constexpr double kPageW = 612, kPageH = 792;
constexpr double kRowH = 18;  // text baseline 5 pt above the rule below
// The three widths add up to 266, which puts the tables at 30 to 296 and 316 to 582 on the 612 pt
// page.
constexpr double kCodeW = 40, kGlosaW = 156, kValueW = 70;
constexpr double kLeftX = 30, kRightX = 316;  // nothing crosses x = 306
constexpr double kFontSize = 8;

const char* const kCompanyName = "Comercial Los Aromos SpA";
const char* const kRut = "76.543.210-K";

struct Row {
    std::string codigo, glosa, valor;
};

// Deterministic pseudo-random figures, so that a rerun writes the same files.
class Figures {
public:
    // Returns a figure from lo to hi, both included, by stepping a linear congruential generator
    // whose unsigned arithmetic wraps at 64 bits by design. Needs hi >= lo; hi == lo - 1 would
    // divide by zero. Each call moves the state on, so adding, dropping or reordering a call
    // changes the figures drawn after it.
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 31 bits, since the low bits of such a generator repeat with
        // short periods. The span hi - lo + 1 should therefore stay below 2^31.
        return lo + static_cast<std::int64_t>((state_ >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
    }

private:
    std::uint64_t state_ = 20230101;
};

// Rounds to whole pesos, halves away from zero: 1,250,000 at 0.19 gives 237,500.
std::int64_t percent(std::int64_t base, double rate) { return std::llround(static_cast<double>(base) * rate); }

// 1234567 -> "1.234.567"
std::string amount(std::int64_t v) {
    // The sign is set aside so that it does not count as a digit when the dots are placed.
    std::string digits = std::to_string(v < 0 ? -v : v);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in where the digits still to come are a multiple of three: in 1234567 before
        // i = 1 (six left) and i = 4 (three left). The i > 0 test keeps 123456 from starting with
        // a dot.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return v < 0 ? "-" + out : out;
}

// Both sides must hold the same number of tables: make_pdf() counts pages by `left` and uses the
// same index in `right`.
struct Month {
    int number;
    std::string folio, periodo;
    std::vector<std::vector<Row>> left, right;  // one table per page
};

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Builds one month's figures and sorts them into page tables. `carry_over` comes in as the credit
// left by the month before and goes out as the credit for the next, so months have to be made in
// calendar order with the same generator.
Month make_month(int year, int m, Figures& f, std::int64_t& carry_over) {
    Month month;
    month.number = m;
    month.periodo = std::to_string(year) + two_digits(m);
    // Year and month make the number differ from month to month: March 2023 gives 9, 1234567 and
    // 03, that is 9123456703; April starts with 8.
    month.folio = std::string(m % 2 ? "9" : "8") + std::to_string(1234567 + year - 2023) + two_digits(m);

    // Sales: net taxable sales split in invoices and receipts, less credit notes.
    const std::int64_t receipts = f.between(4'000'000, 9'000'000);
    const std::int64_t credit_notes = f.between(200'000, 1'500'000);
    const std::int64_t net_sales = f.between(38'000'000, 72'000'000);  // 563
    const std::int64_t debit = percent(net_sales, 0.19);  // 538
    const std::int64_t receipt_debit = percent(receipts, 0.19);
    const std::int64_t credit_note_debit = percent(credit_notes, 0.19);
    // Worked backwards from the total, so that the printed rows add up exactly despite rounding:
    // 502 + 111 - 510 = 538. It stays positive because the smallest debit, 7,220,000, exceeds the
    // largest receipt debit, 1,710,000.
    const std::int64_t invoice_debit = debit - receipt_debit + credit_note_debit;
    // The draw happens only in months 3, 6, 9 and 12; in the others the generator does not move.
    const std::int64_t exports = (m % 3 == 0) ? f.between(3'000'000, 12'000'000) : 0;
    const std::int64_t exempt = f.between(500'000, 2'500'000);

    // Purchases: a few heavy months leave a remaining credit for the next one.
    const bool heavy = (m == 2 || m == 7 || m == 11);
    const std::int64_t purchases = heavy ? f.between(70'000'000, 90'000'000) : f.between(25'000'000, 45'000'000);
    const std::int64_t invoice_credit = percent(purchases, 0.19);
    const std::int64_t fixed_assets = (m % 4 == 1) ? f.between(2'000'000, 8'000'000) : 0;
    const std::int64_t fixed_asset_vat = percent(fixed_assets, 0.19);
    const std::int64_t credit_notes_received = percent(f.between(100'000, 900'000), 0.19);
    const std::int64_t exempt_purchases = f.between(300'000, 1'800'000);
    // Has to be copied before `carry_over` is overwritten below, or row 504 would show this
    // month's remainder instead of last month's.
    const std::int64_t previous_carry_over = carry_over;  // 504
    const std::int64_t total_credits = invoice_credit + fixed_asset_vat - credit_notes_received + previous_carry_over;
    // The two clamped differences are opposites, so at most one of 089 and 077 is above zero. A
    // debit of 10,000,000 against credits of 12,000,000 gives 089 = 0 and 077 = 2,000,000.
    const std::int64_t assessed_vat = std::max<std::int64_t>(0, debit - total_credits);  // 089
    carry_over = std::max<std::int64_t>(0, total_credits - debit);  // 077

    const std::int64_t ppm = percent(net_sales, 0.015);
    const std::int64_t single_tax = f.between(350'000, 900'000);
    const std::int64_t fees = f.between(800'000, 2'400'000);
    const std::int64_t fee_withholding = percent(fees, 0.1375);
    const std::int64_t ret_3_1 = (m % 2 == 0) ? percent(f.between(1'000'000, 3'000'000), 0.03) : 0;
    const std::int64_t ret_3_2 = (m % 5 == 0) ? percent(f.between(1'000'000, 3'000'000), 0.03) : 0;
    // December is also an export month (12 % 3 == 0), so the refund is above zero there.
    const std::int64_t refund = (m == 12) ? percent(exports, 0.19) : 0;
    const std::int64_t total = assessed_vat + ppm + single_tax + fee_withholding + ret_3_1 + ret_3_2;

    // First page, left. The row lists draw further figures as they are built; braced lists
    // evaluate from left to right, so the order of the draws is fixed and moving a row with a draw
    // changes later figures.
    month.left.push_back({
        {"020", "Exportaciones", amount(exports)},
        {"142", "Ventas y/o servicios exentos", amount(exempt)},
        {"503", "Cantidad facturas emitidas", std::to_string(f.between(60, 140))},
        {"502", "Débitos facturas emitidas", amount(invoice_debit)},
        {"110", "Cantidad de boletas", std::to_string(f.between(300, 900))},
        {"111", "Débitos boletas", amount(receipt_debit)},
        {"512", "Cantidad notas de crédito emitidas", std::to_string(f.between(2, 12))},
        {"510", "Débitos notas de crédito emitidas", amount(credit_note_debit)},
        {"538", "Total débitos", amount(debit)},
        {"563", "Base imponible", amount(net_sales)},
        {"115", "Tasa PPM primera categoría", "1,5"},
        {"062", "PPM neto determinado", amount(ppm)},
        {"066", "PPM renta presunta", "0"},
    });
    month.right.push_back({
        {"519", "Cantidad facturas recibidas", std::to_string(f.between(40, 110))},
        {"520", "Crédito recuperación facturas", amount(invoice_credit)},
        {"524", "Cantidad facturas activo fijo", std::to_string(fixed_assets ? f.between(1, 4) : 0)},
        {"525", "Crédito facturas activo fijo", amount(fixed_asset_vat)},
        {"527", "Cantidad notas de crédito recibidas", std::to_string(f.between(1, 6))},
        {"528", "Crédito notas de crédito recibidas", amount(credit_notes_received)},
        {"562", "Compras netas exentas", amount(exempt_purchases)},
        {"504", "Remanente crédito mes anterior", amount(previous_carry_over)},
        {"593", "Devolución solicitada art. 36", amount(refund)},
        {"537", "Total créditos", amount(total_credits)},
        {"077", "Remanente crédito mes siguiente", amount(carry_over)},
        {"089", "IVA determinado", amount(assessed_vat)},
    });
    // Second page: each push_back adds the table of one more page to its side, so the left and
    // right calls have to stay paired.
    month.left.push_back({
        {"048", "Impuesto único trabajadores", amount(single_tax)},
        {"151", "Retención honorarios", amount(fee_withholding)},
        {"049", "Retención 3% art. 42 N°1", amount(ret_3_1)},
        {"155", "Retención 3% art. 42 N°2", amount(ret_3_2)},
        {"153", "Retención directores", "0"},
    });
    // Surcharges are zero here, so 547, 091 and 094 carry the same total.
    month.right.push_back({
        {"547", "Total determinado", amount(total)},
        {"091", "Total a pagar dentro del plazo", amount(total)},
        {"092", "Reajustes", "0"},
        {"093", "Intereses y multas", "0"},
        {"094", "Total a pagar con recargo", amount(total)},
    });
    // Both sides get a table, which keeps their page counts equal at three.
    if (m % 3 == 0) {  // quarter ends carry an annex page
        month.left.push_back({
            {"756", "Cantidad de guías de despacho", std::to_string(f.between(10, 60))},
            {"757", "Ventas con retención de IVA", amount(f.between(100'000, 900'000))},
        });
        month.right.push_back({
            {"758", "Crédito especial constructoras", "0"},
            {"759", "Crédito por combustible", amount(f.between(40'000, 180'000))},
        });
    }
    return month;
}

// A ruled table with its header row; returns the bottom of the table.
double draw_table(PdfBuilder& b, double x0, double top, const std::vector<Row>& rows) {
    const double xs[] = {x0, x0 + kCodeW, x0 + kCodeW + kGlosaW, x0 + kCodeW + kGlosaW + kValueW};
    std::vector<double> ys;
    // One rule above the header, one below it and one below each row, hence rows.size() + 2 in
    // all.
    for (std::size_t i = 0; i <= rows.size() + 1; ++i) ys.push_back(top + static_cast<double>(i) * kRowH);
    b.grid({xs[0], xs[1], xs[2], xs[3]}, ys, 0.6);

    // Writes one row, given the rule below it. The glosa is measured first, in the font it is
    // drawn with, and one wider than 150 pt throws: it starts 4 pt inside its column, so 2 pt
    // remain before the value column.
    auto cells = [&](double bottom, const Row& r, Font font) {
        if (dalmiro::testing::text_width(r.glosa, kFontSize, font) > kGlosaW - 6)
            throw std::runtime_error("glosa demasiado larga: " + r.glosa);
        b.text(xs[0] + 4, bottom - 5, r.codigo, kFontSize, font);
        b.text(xs[1] + 4, bottom - 5, r.glosa, kFontSize, font);
        // The bold font marks the header, whose value cell is left-aligned; figures are
        // right-aligned so that their digits line up.
        if (font == Font::HelveticaBold)
            b.text(xs[2] + 4, bottom - 5, r.valor, kFontSize, font);
        else
            b.text_right(xs[3] - 4, bottom - 5, r.valor, kFontSize, font);
    };
    cells(ys[1], {"Código", "Glosa", "Valor"}, Font::HelveticaBold);
    for (std::size_t i = 0; i < rows.size(); ++i) cells(ys[i + 2], rows[i], Font::Helvetica);
    return ys.back();
}

// Puts table p of each side on page p and takes the page total for the footer from the same list.
PdfBuilder make_pdf(const Month& month) {
    PdfBuilder b;
    for (std::size_t p = 0; p < month.left.size(); ++p) {
        b.page(kPageW, kPageH);
        double top = 60;
        if (p == 0) {
            b.text(30, 40, "FORMULARIO 29", 12, Font::HelveticaBold)
                .text(30, 54, "DECLARACIÓN MENSUAL Y PAGO SIMULTÁNEO DE IMPUESTOS", 8)
                .text(420, 40, "FOLIO [07] " + month.folio, 9)
                .text(420, 56, std::string("RUT [03] ") + kRut, 9)
                .text(420, 72, "PERIODO [15] " + month.periodo, 9)
                .rect(410, 26, 582, 80)
                .text(30, 84, std::string("[01] Razón social: ") + kCompanyName, 8)
                .text(30, 98, "[06] Dirección: Av. Providencia 1234, Of. 56, Providencia", 8)
                .text(30, 112, "[05] RUT representante: 12.345.678-5", 8);
            // Leaves room for the identity lines, the last of which has its baseline at 112;
            // continuation pages carry one heading line and start at 60.
            top = 130;
        } else {
            b.text(30, 40, "FORMULARIO 29 - PERIODO " + month.periodo + " - continuación", 9, Font::HelveticaBold);
        }
        draw_table(b, kLeftX, top, month.left[p]);
        draw_table(b, kRightX, top, month.right[p]);
        b.text(30, 770, "Página " + std::to_string(p + 1) + " de " + std::to_string(month.left.size()), 7);
    }
    return b;
}

}  // namespace

// One generator and one running credit serve the whole series, also across years. A longer run
// therefore starts with the same files as a shorter one from the same year. A count of zero
// creates the folder and writes nothing into it.
void write_example_declarations(const std::filesystem::path& folder, int first_year, int count) {
    std::filesystem::create_directories(folder);
    Figures figures;
    std::int64_t carry_over = 1'250'000;  // left over from the December before
    for (int i = 0; i < count; ++i) {
        // Months wrap every twelve files: from 2023, i = 13 is February 2024.
        const int year = first_year + i / 12, m = 1 + i % 12;
        const Month month = make_month(year, m, figures, carry_over);
        make_pdf(month).save(folder / ("F29_" + std::to_string(year) + "-" + two_digits(m) + ".pdf"));
    }
}

}  // namespace dalmiro::testing
