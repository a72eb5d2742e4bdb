#pragma once
// The search for folio, RUT and period in the text of an F29's first page.
// Texts are UTF-8; matching works on Unicode code points.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dalmiro {

struct Identidad;

struct CamposIdentidad {
    std::optional<std::string> folio;
    std::optional<std::string> rut;
    std::optional<std::string> periodo;
    bool completos() const { return folio && rut && periodo; }
};

// Every run of Unicode white space becomes one " "; none at either end.
std::string colapsar_espacios(const std::string& texto);

// Box number, "]" and value in the collapsed corner text: folio of 7 to 12
// digits, RUT of digits, dots and hyphens with an optional final k, period
// "20" and four digits.
CamposIdentidad buscar_en_area(const std::string& texto_limpio);

// The numbers of the corner text, in order: a digit, then one or more digits,
// dots or hyphens, an optional final k, between word boundaries.
std::vector<std::string> numeros_candidatos(const std::string& texto_limpio);

// Fills a missing folio or period from the corner's numbers.
void completar_con_candidatos(CamposIdentidad& campos, const std::vector<std::string>& numeros);

// Fills the fields still missing from the collapsed text of the whole page.
void completar_con_pagina(CamposIdentidad& campos, const std::string& texto_full);

// The three stages in order: the corner's text (uncollapsed), its numbers,
// then the whole page, whose text `texto_pagina` gives only when the corner
// leaves a field missing.
CamposIdentidad buscar_identidad(const std::string& texto_esquina, const std::function<std::string()>& texto_pagina);

// The identity when all three fields were found; throws std::runtime_error
// with kSinIdentidad otherwise.
Identidad identidad_completa(const CamposIdentidad& campos);

}  // namespace dalmiro
