/*
 * Gives access to the parts of a declaration, throwing the stored failure when a part could not be
 * read; an identity failure comes before a tables failure.
 */
#include "f29/declaration.hpp"

namespace dalmiro::f29 {

const ReadFailure* Declaration::failure() const {
    if (identity_failure) return &*identity_failure;
    if (tables_failure) return &*tables_failure;
    return nullptr;
}

const Identity& Declaration::identity_or_throw() const {
    if (identity_failure) throw PdfError(*identity_failure);
    if (!identity) throw PdfError(ReadFailure{.kind = ReadFailureKind::no_declaration});
    return *identity;
}

const Sections& Declaration::sections_or_throw() const {
    // Called only for its throw: sections are withheld while the identity is missing.
    identity_or_throw();
    if (tables_failure) throw PdfError(*tables_failure);
    if (!sections) throw PdfError(ReadFailure{.kind = ReadFailureKind::tables_unreadable});
    return *sections;
}

}  // namespace dalmiro::f29
