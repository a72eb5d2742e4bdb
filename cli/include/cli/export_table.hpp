#pragma once
// The export's table: one line per code row of a declaration, with the
// folder, file and identity it came from, as CSV or as JSON lines.

#include "f29/declaration.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro::cli {

struct ExportRow {
    std::string folder, file, rut, periodo, folio;
    std::string half;  // "derecha" or "izquierda"
    std::string codigo;
    std::optional<std::string> glosa;  // nothing when absent or empty
    std::string valor;  // as printed on the form
    std::optional<double> amount;  // valor as a whole number, by the Detalle sheet's rules
};

// The rows of a declaration whose identity and tables were read: the right
// halves' rows, then the left halves', in reading order.
std::vector<ExportRow> export_rows(const std::string& folder, const std::string& file, const f29::Declaration& d);

// The byte order mark (so that spreadsheet programs read UTF-8) and the
// column names, comma-separated, ending in CRLF.
std::string csv_header();
// One row as a CSV line (RFC 4180: quoted where needed, CRLF).
std::string csv_line(const ExportRow& row);
// A CSV field: quoted when it holds a comma, a double quote or a line break.
std::string csv_field(std::string_view text);
// One row as one line of JSON, with the CSV's column names as keys.
std::string json_line(const ExportRow& row);

}  // namespace dalmiro::cli
