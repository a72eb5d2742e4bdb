// Declaration identification: folio, RUT and period from the first page.
#include "f29/convierte_pdf.hpp"

#include <filesystem>
#include <stdexcept>

#include "f29/identificacion.hpp"
#include "f29/mupdf_support.hpp"
#include "f29/page_text.hpp"

namespace dalmiro {
namespace {

constexpr const char* kSinIdentidad =
    "No se detectan Folio/RUT/Periodo. El PDF podría ser una imagen escaneada.";

// The top-right corner of the page where the form prints its identity: the
// right 35 % of the width and the top 20 % of the height.
fz_rect area_metadatos(const fz_rect& bounds)
{
    const double w = static_cast<double>(bounds.x1) - static_cast<double>(bounds.x0);
    const double h = static_cast<double>(bounds.y1) - static_cast<double>(bounds.y0);
    return fz_make_rect(static_cast<float>(0.65 * w), 0, static_cast<float>(w), static_cast<float>(0.2 * h));
}

Identidad identificar(const std::string& path)
{
    mupdf::Context ctx;
    mupdf::Document doc(ctx, path);
    mupdf::Page page(doc, 0);
    const fz_rect area = area_metadatos(page.bounds());

    const std::string texto_limpio = colapsar_espacios(page_text(page, &area));
    CamposIdentidad campos = buscar_en_area(texto_limpio);
    if (!campos.completos()) completar_con_candidatos(campos, numeros_candidatos(texto_limpio));
    // The whole page is read only when the corner leaves a field missing.
    if (!campos.completos()) completar_con_pagina(campos, colapsar_espacios(page_text(page, nullptr)));
    if (!campos.completos()) throw std::runtime_error(kSinIdentidad);
    return Identidad{*campos.folio, *campos.rut, *campos.periodo};
}

}  // namespace

Identidad extraer_datos_especificos(const std::string& path)
{
    try {
        return identificar(path);
    } catch (const std::exception& e) {
        throw PdfError("Fallo en " + std::filesystem::path(path).filename().string() + ": " + e.what());
    }
}

}  // namespace dalmiro
