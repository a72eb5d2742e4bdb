#pragma once
// The year's summary sheet "Detalle" and its derived columns.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "workbook/model.hpp"

namespace dalmiro {

struct CodigoEtiqueta {
    std::string_view codigo;   // three digits, e.g. "020"
    std::string_view etiqueta;
};

// The 22 codes of the summary, in column order (B to W).
extern const std::array<CodigoEtiqueta, 22> codigos_etiquetas;

// The codes of `codigos_etiquetas`, in the same order.
extern const std::array<std::string_view, 22> codigos_buscados;

// Builds the Detalle sheet from every period sheet of the workbook.
// Throws wb::WorkbookError (or std::runtime_error) with a message.
void generar_hoja_detalle(const std::string& excel_path);

// Fills the six derived columns, their totals and the note, saves, then
// prints the closing line on standard output.
void actualizar_calculos_detalle(const std::string& excel_path);

// ---- The steps above, on a workbook in memory ----

// Adds the Detalle sheet in front of the period sheets and makes it active.
// Nothing in `libro` changes when it throws.
void build_detalle(wb::Workbook& libro);

// Writes the derived columns, their totals and the note into the Detalle
// sheet of `libro`. Nothing in `libro` changes when it throws.
void apply_derived_columns(wb::Workbook& libro);

// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double redondear_mitad_par(double x);

// An amount as printed on the form: every "." is a thousands separator and
// "," the decimal separator ("1.234,56" is 1234.56). Returns the whole number
// it rounds to, or nothing when the text is not a finite decimal number:
// an optional sign, digits with at most one decimal point, an optional
// exponent, white space around (no-break spaces too). Digit-group underscores
// ("1_000"), "inf" and "nan" are not amounts and stay text.
std::optional<double> limpiar_monto(std::string_view texto);

struct Periodo {
    int anio = 0;
    int mes = 0;  // 1 to 12
};

// A sheet name read as year and month: four digits, then the month with one
// or two digits ("202301", "20231"), nothing else.
std::optional<Periodo> parse_periodo(std::string_view nombre);

// Sets the time locale (LC_TIME) to the first of `candidatos` that the system
// accepts. When none is, prints the fallback line on standard output and sets
// the user's default. Returns the name that was set ("" for the default).
std::string elegir_locale_tiempo(std::span<const char* const> candidatos);

// "enero 2023": the month's full name under the current time locale and the year.
std::string nombre_periodo(const Periodo& periodo);

}  // namespace dalmiro
