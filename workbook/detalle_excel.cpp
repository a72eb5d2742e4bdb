// Placeholder until the Detalle sheet lands.
#include "detalle_excel.hpp"
namespace dalmiro {
const std::array<CodigoEtiqueta, 22> codigos_etiquetas{};
void generar_hoja_detalle(const std::string&) {}
void actualizar_calculos_detalle(const std::string&) {}
}  // namespace dalmiro
