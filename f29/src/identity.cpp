// Declaration identification: folio, RUT and period from the first page.
#include "f29/identity.hpp"

#include <stdexcept>

#include "f29/identity_search.hpp"
#include "mupdf_support.hpp"
#include "page_text.hpp"
#include "text/utf8_path.hpp"

namespace dalmiro {

Identity complete_identity(const IdentityFields& campos) {
    if (!campos.complete()) throw std::runtime_error(kNoIdentity);
    return Identity{*campos.folio, *campos.rut, *campos.periodo};
}

std::string failure_in(const std::string& path, const std::string& reason) {
    return "Fallo en " + utf8_file_name(path) + ": " + reason;
}

Identity read_identity(const std::string& path) {
    try {
        const mupdf::Document doc(mupdf::thread_context(), path);
        const mupdf::Page page(doc, 0);
        const fz_rect area = metadata_area(page.bounds());
        // The whole page is read only when the corner leaves a field missing.
        return complete_identity(search_identity(page_text(page, &area), [&] { return page_text(page, nullptr); }));
    } catch (const std::exception& e) {
        throw PdfError(failure_in(path, e.what()));
    }
}

}  // namespace dalmiro
