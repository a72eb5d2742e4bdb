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
    std::string half;  // "derecha", "izquierda" or "pago" (the payment block)
    std::string codigo;
    std::optional<std::string> glosa;  // nothing when absent or empty
    std::string valor;  // as printed on the form
    std::optional<double> amount;  // valor as a whole number, by the Detalle sheet's rules
    int page = 0;  // the declaration's page in a PDF of several; 0 for a PDF of one
    std::string tipo;  // "Tipo de Declaración" as printed; empty when not printed
    std::vector<std::string> corrected_folios;  // "Corrige a Folio(s)"
    bool from_image = false;  // read by OCR from a scan: source "imagen", else "texto"
};

// The rows of a declaration whose identity and tables were read: the right
// lists' rows, the left lists', then the payment block's, in reading order.
// `page` is 0 for the declaration of a PDF of one.
std::vector<ExportRow> export_rows(const std::string& folder, const std::string& file, int page,
                                   const f29::Declaration& d);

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
