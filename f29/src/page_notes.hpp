#pragma once
// What a Carpeta Tributaria's pages say around its forms: its cover's title,
// the emitter's RUT, each month's header ("Septiembre 2025   2/24") and the
// months without a declaration.

#include "text_lines.hpp"

#include <optional>
#include <string>
#include <vector>

namespace dalmiro::f29 {

// A month's header (its period, yyyymm), or the text that says the month
// holds no declaration ("No se registra declaración para este período…").
struct MonthNote {
    enum class Kind { header, no_declaration };
    Kind kind = Kind::header;
    std::string periodo;  // for a header
    bool operator==(const MonthNote&) const = default;
};

struct PageNotes {
    std::vector<MonthNote> months;  // top to bottom
    std::optional<std::string> emitter_rut;  // "RUT del Emisor: 76154263-K"
    bool dossier_title = false;  // a line beginning "CARPETA TRIBUTARIA"
    bool operator==(const PageNotes&) const = default;
};

PageNotes read_page_notes(const std::vector<TextLine>& lines);

// The period (yyyymm) a month's header names: a Spanish month's name, a year
// and the month's number among the Carpeta's ("Enero 2023 2/12").
std::optional<std::string> month_header_periodo(const std::string& line);

}  // namespace dalmiro::f29
