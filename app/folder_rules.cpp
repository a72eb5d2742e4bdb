/*
 * Compares RUTs and folios, picks the declaration that stays for each RUT and period, and words
 * the messages about it. rut_comparable gives the form in which RUTs are matched, and
 * comparar_folios ranks two declarations; the period messages and reemplazos_por_rectificatoria
 * both rest on that ranking, so changing it alters the advice and the choice together. Nothing
 * here keeps state between calls.
 */
#include "app/folder_rules.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace dalmiro {
namespace {

// Empty text does not count as digits, so an empty folio is compared as text.
bool only_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string without_leading_zeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    // A folio of zeros keeps one digit: "000" gives "0", while "0012" gives "12".
    return first == std::string::npos ? "0" : digits.substr(first);
}

// string::compare promises just the sign of its result; this reduces it to -1, 0 or 1.
int sign(int value) { return (value > 0) - (value < 0); }

std::string con_folio(const Declarada& d) { return d.archivo + " (folio " + d.folio + ")"; }

}  // namespace

std::string rut_comparable(const std::string& rut) {
    std::string out;
    out.reserve(rut.size());
    for (std::size_t i = 0; i < rut.size(); ++i) {
        const char c = rut[i];
        if (c == '.' || c == ' ' || c == '\t') continue;
        // In UTF-8 this space takes two bytes, so both are skipped together. A \xC2 followed by
        // anything else is kept.
        if (c == '\xC2' && i + 1 < rut.size() && rut[i + 1] == '\xA0') {  // a no-break space
            ++i;
            continue;
        }
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

int comparar_folios(const std::string& a, const std::string& b) {
    if (!only_digits(a) || !only_digits(b)) return sign(a.compare(b));
    const std::string x = without_leading_zeros(a), y = without_leading_zeros(b);
    // With leading zeros gone, the longer number is the larger: "0099" against "100" compares 2
    // digits with 3 and gives -1. Nothing is converted to an integer, so a long folio cannot
    // overflow, and at equal length text order is numeric order.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return sign(x.compare(y));
}

std::string mensaje_otro_rut(const Declarada& nueva, const std::string& rut_anterior) {
    return "El RUT de " + nueva.archivo + " (" + nueva.rut +
           ") no es el de las declaraciones anteriores de la carpeta (" + rut_anterior +
           "): una carpeta debe tener las declaraciones de un solo contribuyente.";
}

std::string mensaje_periodo_tomado(const std::string& libro, const Declarada& escrita, const Declarada& nueva) {
    std::string texto = "El período " + nueva.periodo + " ya tiene una hoja en " + libro + ", escrita desde " +
                        con_folio(escrita) + ": " + con_folio(nueva) + " declara el mismo período";
    const int orden = comparar_folios(nueva.folio, escrita.folio);
    if (orden == 0) return texto + " con el mismo folio (parece una copia). Deje en la carpeta solo una de las dos.";
    // A positive order means the new declaration has the higher folio.
    const Declarada& mayor = orden > 0 ? nueva : escrita;
    return texto + ". Deje en la carpeta solo una de las dos; la de folio mayor, " + mayor.archivo +
           ", suele ser la rectificatoria.";
}

std::string mensaje_periodo_repetido(const Declarada& anterior, const Declarada& nueva) {
    const std::string inicio = "El período " + nueva.periodo + " ya lo declara " + anterior.archivo;
    const std::string fin = " Deje en la carpeta solo una de las dos.";
    const int orden = comparar_folios(nueva.folio, anterior.folio);
    if (orden == 0) return inicio + " con el mismo folio " + anterior.folio + " (parece una copia)." + fin;
    // This phrase goes right after the higher folio: with 100 earlier and 120 new it follows 120,
    // and with the two swapped it follows the earlier file's folio inside the parentheses.
    const std::string mayor = ", el mayor de los dos: suele ser la rectificatoria";
    if (orden > 0)
        return inicio + " (folio " + anterior.folio + "); este archivo tiene el folio " + nueva.folio + mayor + "." +
               fin;
    return inicio + " (folio " + anterior.folio + mayor + "); este archivo tiene el folio " + nueva.folio + "." + fin;
}

std::vector<std::optional<std::size_t>> reemplazos_por_rectificatoria(
    const std::vector<std::optional<Declarada>>& declaradas) {
    // The position that stays for each RUT and period.
    std::map<std::pair<std::string, std::string>, std::size_t> queda;
    // The winners must be final before replacements are assigned. Folios 5, 9, 7 of one RUT and
    // period move the winner from position 0 to 1, and the second loop gives 1, empty, 1.
    for (std::size_t i = 0; i < declaradas.size(); ++i) {
        if (!declaradas[i]) continue;
        // The RUT is normalized but the period is matched exactly as text.
        const auto clave = std::pair{rut_comparable(declaradas[i]->rut), declaradas[i]->periodo};
        const auto [it, nueva] = queda.try_emplace(clave, i);
        if (!nueva && comparar_folios(declaradas[i]->folio, declaradas[it->second]->folio) > 0) it->second = i;
    }
    std::vector<std::optional<std::size_t>> reemplazos(declaradas.size());
    for (std::size_t i = 0; i < declaradas.size(); ++i) {
        if (!declaradas[i]) continue;
        // The first loop inserted this key, so at() finds it.
        const std::size_t ganadora = queda.at({rut_comparable(declaradas[i]->rut), declaradas[i]->periodo});
        if (ganadora != i) reemplazos[i] = ganadora;
    }
    return reemplazos;
}

std::string linea_reemplazada(const Declarada& apartada, const Declarada& reemplazo) {
    return "Se deja de lado " + apartada.archivo + " (folio " + apartada.folio + ", período " + apartada.periodo +
           "): la reemplaza " + con_folio(reemplazo) + ".";
}

}  // namespace dalmiro
