/*
 * Lays out one 612 by 792 page through PdfBuilder, with the identity lines first, then up to two
 * code tables starting at the same height, and saves it to the given path.
 */
#include "declarations.hpp"

#include "pdf_builder.hpp"

namespace dalmiro::testing {

void draw_code_table(PdfBuilder& pdf, double x0, double top, const std::vector<TableLine>& lines) {
    const std::vector<double> xs{x0, x0 + 40, x0 + 200, x0 + 266};
    std::vector<double> ys;
    // A table of n lines needs n + 2 rules, because the header takes a row too: two lines from top
    // 180 give 180, 196, 212 and 228.
    for (std::size_t i = 0; i <= lines.size() + 1; ++i) ys.push_back(top + 16.0 * static_cast<double>(i));
    pdf.grid(xs, ys);
    const double bottom_pad = 5;
    pdf.text(xs[0] + 3, ys[1] - bottom_pad, "Código", 8, Font::HelveticaBold)
        .text(xs[1] + 3, ys[1] - bottom_pad, "Glosa", 8, Font::HelveticaBold)
        .text(xs[2] + 3, ys[1] - bottom_pad, "Valor", 8, Font::HelveticaBold);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Row 0 of the grid is the header, so line i ends at ys[i + 2]; with top 180 the first
        // line's baseline is 212 - 5 = 207.
        const double baseline = ys[i + 2] - bottom_pad;
        pdf.text(xs[0] + 3, baseline, lines[i].codigo, 8);
        if (!lines[i].glosa.empty()) pdf.text(xs[1] + 3, baseline, lines[i].glosa, 8);
        pdf.text(xs[2] + 3, baseline, lines[i].valor, 8);
    }
}

void write_declaration(const std::filesystem::path& path, const std::string& periodo,
                       const std::vector<TableLine>& right, const std::vector<TableLine>& left,
                       const std::string& folio, const std::string& rut) {
    PdfBuilder pdf;
    pdf.page(612, 792)
        .text(420, 40, "FOLIO [07] " + folio, 9)
        .text(420, 55, "RUT [03] " + rut, 9)
        .text(420, 70, "PERIODO [15] " + periodo, 9)
        .text(30, 40, "[01] CONTRIBUYENTE DE PRUEBA LTDA.", 9);
    if (!left.empty()) draw_code_table(pdf, 30, 180, left);
    // The left table ends at 30 + 266 = 296, so the two do not touch.
    if (!right.empty()) draw_code_table(pdf, 316, 180, right);
    pdf.save(path);
}

}  // namespace dalmiro::testing
