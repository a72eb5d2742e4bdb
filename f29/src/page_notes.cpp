#include "page_notes.hpp"

#include <array>
#include <regex>
#include <string_view>

namespace dalmiro::f29 {
namespace {

constexpr std::array<std::string_view, 12> kMonths{"Enero",      "Febrero", "Marzo",     "Abril",
                                                   "Mayo",       "Junio",   "Julio",     "Agosto",
                                                   "Septiembre", "Octubre", "Noviembre", "Diciembre"};

constexpr std::string_view kNoDeclaration = "No se registra declaración para este período";
constexpr std::string_view kCarpetaTitle = "CARPETA TRIBUTARIA";
constexpr std::string_view kEmitter = "RUT del Emisor:";

}  // namespace

std::optional<std::string> month_header_periodo(const std::string& line) {
    static const std::regex header(R"(^(\S+) (\d{4}) \d+ ?/ ?\d+$)");
    std::smatch m;
    if (!std::regex_match(line, m, header)) return std::nullopt;
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (m[1].str() == kMonths[i]) return m[2].str() + (i < 9 ? "0" : "") + std::to_string(i + 1);
    if (m[1].str() == "Setiembre") return m[2].str() + "09";
    return std::nullopt;
}

PageNotes read_page_notes(const std::vector<TextLine>& lines) {
    PageNotes notes;
    for (const TextLine& line : lines) {
        const std::string text = line_text(line);
        if (text.starts_with(kNoDeclaration)) {
            notes.months.push_back({MonthNote::Kind::no_declaration, {}});
        } else if (std::optional<std::string> periodo = month_header_periodo(text)) {
            notes.months.push_back({MonthNote::Kind::header, std::move(*periodo)});
        } else if (text.starts_with(kCarpetaTitle)) {
            notes.carpeta_title = true;
        } else if (const auto at = text.find(kEmitter); at != std::string::npos && !notes.emitter_rut) {
            std::string rut = text.substr(at + kEmitter.size());
            rut.erase(0, rut.find_first_not_of(' '));
            rut = rut.substr(0, rut.find(' '));
            if (!rut.empty()) notes.emitter_rut = rut;
        }
    }
    return notes;
}

}  // namespace dalmiro::f29
