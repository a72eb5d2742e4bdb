/*
 * Scans a page's text lines for month headers, months without a declaration, the dossier's title
 * and the emitter's RUT. Each line gives at most one note, the first test that matches winning,
 * and the months keep the order of the lines.
 */
#include "page_notes.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace dalmiro::f29 {
namespace {

// "Setiembre" is the other spelling of September.
constexpr std::array<std::string_view, 13> kMonths{"Enero",     "Febrero",   "Marzo",    "Abril",      "Mayo",
                                                   "Junio",     "Julio",     "Agosto",   "Septiembre", "Octubre",
                                                   "Noviembre", "Diciembre", "Setiembre"};

constexpr std::string_view kNoDeclaration = "No se registra declaración para este período";
constexpr std::string_view kDossierTitle = "CARPETA TRIBUTARIA";
constexpr std::string_view kEmitter = "RUT del Emisor:";

}  // namespace

std::optional<std::string> month_header_periodo(const std::string& line) {
    const std::size_t name_end = line.find(' ');
    if (name_end == std::string::npos) return std::nullopt;
    const std::string_view name = std::string_view(line).substr(0, name_end);
    const auto month = std::find(kMonths.begin(), kMonths.end(), name);
    if (month == kMonths.end()) return std::nullopt;
    // The year, then "k/N" (with a blank on either side of the slash or none).
    std::string rest = line.substr(name_end + 1);
    // Makes "1 / 2" and "1/2" read alike. It also joins the year to the number ("20231/2"), so the
    // year's end is checked further down on the original line.
    std::erase(rest, ' ');
    const std::size_t slash = rest.find('/');
    const bool digits =
        std::all_of(rest.begin(), rest.end(), [](char c) { return (c >= '0' && c <= '9') || c == '/'; });
    // Four digits of year and at least one of k put the slash at index 5 or later: "20231/2" has
    // it at 5, while "2023/2" has it at 4 and is refused.
    if (!digits || slash == std::string::npos || slash < 5 || slash + 1 == rest.size() ||
        rest.find('/', slash + 1) != std::string::npos)
        return std::nullopt;
    // The year's four digits stand apart from the month's number in the line.
    if (line.size() < name_end + 6 || line[name_end + 5] != ' ') return std::nullopt;
    // The second spelling sits at 12, after December, and is mapped to 8, so both spellings of
    // September give "09".
    const auto at = static_cast<std::size_t>(month - kMonths.begin());
    const std::size_t index = at == 12 ? 8 : at;
    return rest.substr(0, 4) + (index < 9 ? "0" : "") + std::to_string(index + 1);
}

PageNotes read_page_notes(const std::vector<TextLine>& lines) {
    PageNotes notes;
    for (const TextLine& line : lines) {
        const std::string text = line_text(line);
        if (text.starts_with(kNoDeclaration)) {
            notes.months.push_back({MonthNote::Kind::no_declaration, {}});
        } else if (std::optional<std::string> periodo = month_header_periodo(text)) {
            notes.months.push_back({MonthNote::Kind::header, std::move(*periodo)});
        } else if (text.starts_with(kDossierTitle)) {
            notes.dossier_title = true;
        } else if (const auto at = text.find(kEmitter); at != std::string::npos && !notes.emitter_rut) {
            // The value ends at the next blank: "RUT del Emisor: 1-9 abc" gives "1-9". A label
            // with nothing after it sets nothing, so a later line can still fill it; once filled,
            // it stays.
            std::string rut = text.substr(at + kEmitter.size());
            rut.erase(0, rut.find_first_not_of(' '));
            rut = rut.substr(0, rut.find(' '));
            if (!rut.empty()) notes.emitter_rut = rut;
        }
    }
    return notes;
}

}  // namespace dalmiro::f29
