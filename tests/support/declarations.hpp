#pragma once
// Small but complete F29-like declarations for whole-run tests.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dalmiro::testing {

struct TableLine {
    std::string codigo, glosa, valor;
};

class PdfBuilder;

// A ruled "Código | Glosa | Valor" table on the current page: rows 16 pt high
// from `top`, columns 40, 160 and 66 pt wide from x0; empty glosas stay blank.
void draw_code_table(PdfBuilder& pdf, double x0, double top, const std::vector<TableLine>& lines);

// One page: identity in the top-right corner and, when given, a ruled
// "Código | Glosa | Valor" table in each half of the page.
void write_declaration(const std::filesystem::path& path, const std::string& periodo,
                       const std::vector<TableLine>& right = {}, const std::vector<TableLine>& left = {},
                       const std::string& folio = "9123456701", const std::string& rut = "76.543.210-K");

}  // namespace dalmiro::testing
