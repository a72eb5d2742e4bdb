#pragma once
// Reading one F29 PDF: who and when it declares, and its code tables.

#include <stdexcept>
#include <string>

#include "code_row.hpp"

namespace dalmiro {

// Every failure of the PDF reading carries its message in what().
struct PdfError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Identidad {
    std::string folio;
    std::string rut;
    std::string periodo;
    bool operator==(const Identidad&) const = default;
};

// Folio, RUT and period from the first page. Throws PdfError whose message is
// "Fallo en <base name>: <reason>".
Identidad extraer_datos_especificos(const std::string& path);

// Code rows of the right / left halves of every page, in page, table, row
// order. Failures of the table extractor pass through unchanged (PdfError).
RowList extract_right_section_data(const std::string& path);
RowList extract_left_section_data(const std::string& path);

}  // namespace dalmiro
