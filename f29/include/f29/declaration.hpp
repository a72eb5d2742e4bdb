#pragma once
// One reading of an F29 declaration: its identity and the code rows of both
// page halves, from one open document with each page loaded once.

#include <optional>
#include <string>

#include "f29/code_row.hpp"
#include "f29/identity.hpp"

namespace dalmiro {

// Why a file could not be opened as a document at all.
enum class OpenFailure { none, missing, folder, empty_file, needs_password, no_pages, unreadable };

// What one reading found. Each part holds its result or, when it failed, the
// message of its failure, so that a caller can report either.
struct Declaration {
    std::optional<Identity> identity;
    std::string identity_error;  // "Fallo en <name>: <reason>" when identity is empty
    std::optional<Sections> sections;
    std::string tables_error;  // the table reader's message when sections is empty
    // What a caller needs to explain a failure: why the file did not open,
    // and the first page's whole text when it opened but no identity was
    // found on it (empty for a page without a text layer).
    OpenFailure open_failure = OpenFailure::none;
    std::optional<std::string> first_page_text;

    // The identity, or PdfError with its failure.
    const Identity& identity_or_throw() const;
    // Both halves, or PdfError with the failure of the identity (which counts
    // first) or of the tables.
    const Sections& sections_or_throw() const;
};

// Opens the PDF once on the calling thread's MuPDF context. The first page is
// interpreted once for both its text and its table objects where its
// coordinates allow (see objects_in_page_space), the other pages once each.
// Never throws for what is in the file: failures land in the result.
Declaration read_declaration(const std::string& path);

}  // namespace dalmiro
