#pragma once
// The year's summary sheet "Detalle" and its derived columns.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workbook/model.hpp"

namespace dalmiro {

struct CodigoEtiqueta {
    std::string_view codigo;  // three digits, e.g. "020"
    std::string_view etiqueta;
};

// The 22 codes of the summary, in column order (B to W).
extern const std::array<CodigoEtiqueta, 22> codigos_etiquetas;

// The codes of `codigos_etiquetas`, in the same order.
extern const std::array<std::string_view, 22> codigos_buscados;

// The line a run reports once the derived columns are written.
inline constexpr std::string_view kLineaCalculos = "Cálculos v1.2.6 (003 con Remanente 504) actualizados en Excel.";

struct Periodo {
    int anio = 0;
    int mes = 0;  // 1 to 12
};

// A value found in a period sheet: nothing, a number or a text.
using Valor = std::variant<std::monostate, double, std::string>;

// What the Detalle sheet takes from one period sheet: its name and the Valor
// of each catalogue code (of the first row whose Código is that number).
struct RegistroPeriodo {
    std::string hoja;
    Periodo periodo;  // set from the name when the Detalle sheet is built
    std::array<Valor, 22> valores;
};

// Reads a period sheet (from a file or just built) by its header texts.
// Throws wb::WorkbookError when it has no Código and Valor columns.
RegistroPeriodo leer_hoja_periodo(const wb::Sheet& hoja);

// The whole Detalle sheet of these periods, derived columns included, built
// in memory. Throws wb::WorkbookError when a name is no period.
wb::Sheet hoja_detalle(std::vector<RegistroPeriodo> registros);

// Writes hoja_detalle(registros) in front of the period sheets of the
// workbook at excel_path, as its active sheet, with one save. Throws
// wb::WorkbookError with a message.
void escribir_detalle(const std::vector<RegistroPeriodo>& registros, const std::string& excel_path);

// ---- The same from a workbook on disk ----

// Builds the Detalle sheet from every period sheet of the workbook.
// Throws wb::WorkbookError (or std::runtime_error) with a message.
void generar_hoja_detalle(const std::string& excel_path);

// Fills the six derived columns, their totals and the note of the Detalle
// sheet of the workbook, and saves it.
void actualizar_calculos_detalle(const std::string& excel_path);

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

// A sheet name read as year and month: four digits, then the month with one
// or two digits ("202301", "20231"), nothing else.
std::optional<Periodo> parse_periodo(std::string_view nombre);

// "enero 2023": the month's name in Spanish and the year.
std::string nombre_periodo(const Periodo& periodo);

}  // namespace dalmiro
