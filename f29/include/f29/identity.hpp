#pragma once
// Reading one F29 PDF: who and when it declares, and its code tables.

#include <string>

#include "f29/code_row.hpp"
#include "f29/read_failure.hpp"

namespace dalmiro {

struct Identity {
    std::string folio;
    std::string rut;
    std::string periodo;
    bool operator==(const Identity&) const = default;
};

// Folio, RUT and period from the first page. Throws PdfError whose message is
// "Fallo en <base name>: <reason>".
Identity read_identity(const std::string& path);

// The reason given when no stage finds all three fields.
inline constexpr const char* kNoIdentity =
    "No se detectan Folio/RUT/Periodo. El PDF podría ser una imagen escaneada.";

// "Fallo en <base name of path>: <reason>"
std::string failure_in(const std::string& path, const std::string& reason);

// Code rows of the right / left halves of every page, in page, table, row
// order. Failures of the table extractor pass through unchanged (PdfError).
RowList extract_right_section_data(const std::string& path);
RowList extract_left_section_data(const std::string& path);

}  // namespace dalmiro
