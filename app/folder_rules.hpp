#pragma once
// What a folder must hold for a run to succeed: the declarations of one
// taxpayer, one declaration per period. The run and the folder check apply
// the same rules and word their findings here.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dalmiro {

// A declaration of the folder, as the rules see it: which file and what it declares.
struct Declarada {
    std::string archivo;  // the file name
    std::string folio;
    std::string rut;
    std::string periodo;
};

// A RUT as compared: without dots or blanks, letters in lower case, so
// "76.543.210-K" and "76543210-k" are one taxpayer.
std::string rut_comparable(const std::string& rut);

// Below zero, zero or above zero as folio `a` is lower than, equal to or
// higher than `b`: by value when both are digits only, else as texts.
int comparar_folios(const std::string& a, const std::string& b);

// The run's failure when `nueva` declares another taxpayer than the
// declarations before it, whose RUT is `rut_anterior`.
std::string mensaje_otro_rut(const Declarada& nueva, const std::string& rut_anterior);

// The run's failure when the period of `nueva` already has a sheet in the
// workbook `libro`, written from `escrita`.
std::string mensaje_periodo_tomado(const std::string& libro, const Declarada& escrita, const Declarada& nueva);

// The check's finding on `nueva` when `anterior`, earlier in the folder,
// declares the same period.
std::string mensaje_periodo_repetido(const Declarada& anterior, const Declarada& nueva);

// Keeping only the latest amendment: for each declaration (empty where the
// file gave none), the position of the one that replaces it, if any. Among
// the declarations of one RUT and one period the highest folio stays, the
// first in the list on equal folios; every other one is replaced by it.
std::vector<std::optional<std::size_t>> reemplazos_por_rectificatoria(
    const std::vector<std::optional<Declarada>>& declaradas);

// The line that names a declaration set aside and the one that replaces it.
std::string linea_reemplazada(const Declarada& apartada, const Declarada& reemplazo);

}  // namespace dalmiro
