#pragma once
// The year's summary sheet "Detalle" and its derived columns.

#include <array>
#include <string>
#include <string_view>

namespace dalmiro {

struct CodigoEtiqueta {
    std::string_view codigo;   // three digits, e.g. "020"
    std::string_view etiqueta;
};

// The 22 codes of the summary, in column order (B to W).
extern const std::array<CodigoEtiqueta, 22> codigos_etiquetas;

// Builds the Detalle sheet from every period sheet of the workbook.
// Throws wb::WorkbookError (or std::runtime_error) with a message.
void generar_hoja_detalle(const std::string& excel_path);

// Fills the six derived columns, their totals and the note, saves, then
// prints the closing line on standard output.
void actualizar_calculos_detalle(const std::string& excel_path);

}  // namespace dalmiro
