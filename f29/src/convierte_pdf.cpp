// Declaration identification: folio, RUT and period from the first page.
#include "f29/convierte_pdf.hpp"

#include <stdexcept>

#include "f29/identificacion.hpp"
#include "f29/mupdf_support.hpp"
#include "f29/page_text.hpp"
#include "text/utf8_path.hpp"

namespace dalmiro {

Identidad identidad_completa(const CamposIdentidad& campos) {
    if (!campos.completos()) throw std::runtime_error(kSinIdentidad);
    return Identidad{*campos.folio, *campos.rut, *campos.periodo};
}

std::string fallo_en(const std::string& path, const std::string& reason) {
    return "Fallo en " + utf8_file_name(path) + ": " + reason;
}

Identidad extraer_datos_especificos(const std::string& path) {
    try {
        const mupdf::Document doc(mupdf::thread_context(), path);
        const mupdf::Page page(doc, 0);
        const fz_rect area = area_metadatos(page.bounds());
        // The whole page is read only when the corner leaves a field missing.
        return identidad_completa(buscar_identidad(page_text(page, &area), [&] { return page_text(page, nullptr); }));
    } catch (const std::exception& e) {
        throw PdfError(fallo_en(path, e.what()));
    }
}

}  // namespace dalmiro
