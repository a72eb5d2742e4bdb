#pragma once
// The declaration's type line: headings ("Tipo de Declaración", "Corrige a
// Folio(s)", "Banco", …) with their values on the line beneath, read from
// the page's text, whatever rules are drawn around them.

#include "f29/declaration.hpp"
#include "text_lines.hpp"

#include <optional>
#include <vector>

namespace dalmiro::f29 {

// The type and the corrected folios, when the page prints the headings. A
// value belongs to the heading its phrase overlaps most (the nearest one when
// it overlaps none); the folios are the runs of five digits or more under
// "Corrige a Folio(s)".
std::optional<Filing> read_filing(const std::vector<TextLine>& lines);

// A line's words grouped into phrases: words less than a font size apart.
std::vector<Word> phrases_of(const TextLine& line);

}  // namespace dalmiro::f29
