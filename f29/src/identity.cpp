// Declaration identification: folio, RUT and period from the first page.
#include "f29/identity.hpp"

#include "f29/identity_search.hpp"
#include "text/utf8_path.hpp"

#include <stdexcept>

namespace dalmiro::f29 {

Identity complete_identity(const IdentityFields& campos) {
    if (!campos.complete()) throw std::runtime_error(kNoIdentity);
    return Identity{*campos.folio, *campos.rut, *campos.periodo};
}

std::string failure_in(const std::string& path, const std::string& reason) {
    return "Fallo en " + text::utf8_file_name(path) + ": " + reason;
}

}  // namespace dalmiro::f29
