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

// One page: identity in the top-right corner and, when given, a ruled
// "Código | Glosa | Valor" table in each half of the page.
void write_declaration(const std::filesystem::path& path, const std::string& periodo,
                       const std::vector<TableLine>& right = {}, const std::vector<TableLine>& left = {},
                       const std::string& folio = "9123456701", const std::string& rut = "76.543.210-K");

}  // namespace dalmiro::testing
