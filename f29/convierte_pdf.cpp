// Placeholder until identification lands.
#include "convierte_pdf.hpp"
namespace dalmiro {
Identidad extraer_datos_especificos(const std::string& path) { throw PdfError("Fallo en " + path + ": sin implementar"); }
}  // namespace dalmiro
