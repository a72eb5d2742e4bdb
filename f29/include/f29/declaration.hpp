#pragma once
// One reading of an F29 declaration: its identity and the code rows of both
// page halves, from one open document with each page loaded once.

#include "f29/code_row.hpp"
#include "f29/identity.hpp"
#include "f29/read_failure.hpp"

#include <optional>
#include <string>
#include <vector>

namespace dalmiro::f29 {

// What one reading found. Each part holds its result or, when it failed, the
// kind and reason of its failure, so that a caller can report either.
// The form's line on its filing: "Tipo de Declaración" as printed
// ("Primitiva", "Rectificatoria") and the folios under "Corrige a Folio(s)";
// empty where the form does not print them.
struct Filing {
    std::string tipo;
    std::vector<std::string> corrected_folios;
    bool operator==(const Filing&) const = default;
};

struct Declaration {
    int first_page = 1, last_page = 1;  // the pages of the document it fills, from 1
    std::optional<Identity> identity;
    std::optional<ReadFailure> identity_failure;  // when identity is empty
    std::optional<Sections> sections;
    std::optional<ReadFailure> tables_failure;  // when sections is empty
    Filing filing;

    // The failure that stops a run at this file, if any: the identity's, which
    // counts first, or the tables'.
    const ReadFailure* failure() const;
    // The identity, or PdfError with its failure.
    const Identity& identity_or_throw() const;
    // Both halves, or PdfError with the failure of the identity (which counts
    // first) or of the tables.
    const Sections& sections_or_throw() const;
};

// Opens the PDF once on the calling thread's MuPDF context. The first page is
// interpreted once for both its text and its table objects where its
// coordinates allow (see objects_in_page_space), the other pages once each.
// Never throws for what is in the file: failures land in the result, with
// their kind. Running out of memory is not the file's: std::bad_alloc
// propagates.
Declaration read_declaration(const std::string& path);

// A month of a Carpeta Tributaria that says "No se registra declaración para
// este período".
struct MissingMonth {
    std::string periodo;  // yyyymm
    int page = 0;
};

// What one PDF holds: one declaration, or several (a Carpeta Tributaria).
struct Document {
    int page_count = 0;
    // The file's own failure: it cannot be opened, it holds no declaration;
    // `declarations` is then empty.
    std::optional<ReadFailure> failure;
    std::vector<Declaration> declarations;  // in page order
    std::vector<MissingMonth> missing_months;
    std::optional<std::string> emitter_rut;  // a Carpeta's "RUT del Emisor"
    bool carpeta = false;
};

struct ReadOptions {
    unsigned threads = 1;  // the pages of a long document are read by up to this many threads
};

Document read_document(const std::string& path, const ReadOptions& options = {});

}  // namespace dalmiro::f29
