#include "run/folder_rules.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace dalmiro::run {
namespace {

bool only_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string without_leading_zeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

int sign(int value) { return (value > 0) - (value < 0); }

std::string with_folio(const Declared& d) { return d.file + " (folio " + d.folio + ")"; }

}  // namespace

std::optional<Declared> declared_of(const std::string& file, const f29::Declaration& reading) {
    if (!reading.identity) return std::nullopt;
    const f29::Identity& id = *reading.identity;
    return Declared{file, id.folio, id.rut, id.periodo};
}

Failure declaration_failure(FailureKind kind, const Declared& d, std::string reason, std::string text) {
    return Failure{.kind = kind,
                   .file = d.file,
                   .periodo = d.periodo,
                   .folios = {d.folio},
                   .ruts = {d.rut},
                   .reason = std::move(reason),
                   .text = std::move(text)};
}

std::string rut_comparable(const std::string& rut) {
    std::string out;
    out.reserve(rut.size());
    for (std::size_t i = 0; i < rut.size(); ++i) {
        const char c = rut[i];
        if (c == '.' || c == ' ' || c == '\t') continue;
        if (c == '\xC2' && i + 1 < rut.size() && rut[i + 1] == '\xA0') {  // a no-break space
            ++i;
            continue;
        }
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

int compare_folios(const std::string& a, const std::string& b) {
    if (!only_digits(a) || !only_digits(b)) return sign(a.compare(b));
    const std::string x = without_leading_zeros(a), y = without_leading_zeros(b);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return sign(x.compare(y));
}

std::string majority_rut(const std::vector<std::optional<Declared>>& declared) {
    std::map<std::string, std::size_t> count;
    for (const auto& d : declared)
        if (d) ++count[rut_comparable(d->rut)];
    std::string best;
    std::size_t best_count = 0;
    for (const auto& d : declared) {
        if (!d) continue;
        const std::size_t n = count[rut_comparable(d->rut)];
        if (n > best_count) {
            best = d->rut;
            best_count = n;
        }
    }
    return best;
}

std::string other_rut_message(const Declared& added, const std::string& folder_rut) {
    return "El RUT de " + added.file + " (" + added.rut +
           ") no es el de la mayoría de las declaraciones de la carpeta (" + folder_rut +
           "): una carpeta debe tener las declaraciones de un solo contribuyente.";
}

std::string reading_advice(const f29::ReadFailure& f) {
    switch (f.kind) {
        case f29::ReadFailureKind::empty_file: return "El archivo está vacío (0 bytes): descárguelo de nuevo del SII.";
        case f29::ReadFailureKind::password:
            return "El PDF está protegido con contraseña: descárguelo de nuevo del SII o guárdelo sin contraseña.";
        case f29::ReadFailureKind::folder: return "Es una carpeta, no un archivo PDF: sáquela de la carpeta.";
        case f29::ReadFailureKind::not_pdf:
            return "No es un PDF (su contenido es de otro tipo de archivo): sáquelo de la carpeta.";
        case f29::ReadFailureKind::download_error_page:
            return "Es la página de error del SII («Ha ocurrido un Error al generar documento PDF»), no una "
                   "declaración: la descarga falló. Descárguelo de nuevo.";
        case f29::ReadFailureKind::no_permission:
            return "No hay permiso para leer el archivo (" + f.reason +
                   "): pida acceso a él o cópielo a una carpeta suya.";
        case f29::ReadFailureKind::damaged:
            return "El PDF está dañado o incompleto (la descarga se cortó): descárguelo de nuevo del SII.";
        case f29::ReadFailureKind::lost_lines:
            // "no se leyeron en ninguna tabla las líneas 503, 511 del formulario (página 1)"
            return "N" + f.reason.substr(1) + ": Dalmiro no puede leer este PDF entero; revíselo antes de usarlo.";
        case f29::ReadFailureKind::unreadable:
            return "El PDF está dañado y no se puede leer (" + f.reason + "): descárguelo de nuevo.";
        case f29::ReadFailureKind::first_page_unreadable:
            return "No se puede leer la primera página (" + f.reason + "): descárguelo de nuevo.";
        case f29::ReadFailureKind::no_text_layer:
            return "La primera página no tiene texto (parece una imagen escaneada): descargue el F29 del SII en vez "
                   "de escanearlo.";
        case f29::ReadFailureKind::no_declaration:
            return "Tiene texto, pero no el de un F29: no se encuentran Folio, RUT y Periodo en la primera página.";
        case f29::ReadFailureKind::tables_unreadable:
            return "No se pueden leer las tablas de códigos (" + f.reason + "): descárguelo de nuevo.";
    }
    return f.reason;
}

std::string taken_period_message(const std::string& workbook, const Declared& written, const Declared& added) {
    std::string text = "El período " + added.periodo + " ya tiene una hoja en " + workbook + ", escrita desde " +
                       with_folio(written) + ": " + with_folio(added) + " declara el mismo período";
    const int order = compare_folios(added.folio, written.folio);
    if (order == 0) return text + " con el mismo folio (parece una copia). Deje en la carpeta solo una de las dos.";
    const Declared& higher = order > 0 ? added : written;
    return text + ". Deje en la carpeta solo una de las dos; la de folio mayor, " + higher.file +
           ", suele ser la rectificatoria.";
}

std::string repeated_period_message(const Declared& earlier, const Declared& added) {
    const std::string start = "El período " + added.periodo + " ya lo declara " + earlier.file;
    const std::string ending = " Deje en la carpeta solo una de las dos.";
    const int order = compare_folios(added.folio, earlier.folio);
    if (order == 0) return start + " con el mismo folio " + earlier.folio + " (parece una copia)." + ending;
    const std::string higher = ", el mayor de los dos: suele ser la rectificatoria";
    if (order > 0)
        return start + " (folio " + earlier.folio + "); este archivo tiene el folio " + added.folio + higher + "." +
               ending;
    return start + " (folio " + earlier.folio + higher + "); este archivo tiene el folio " + added.folio + "." + ending;
}

Failure other_taxpayer_failure(const Declared& added, const std::string& rut, std::string text) {
    Failure failure = declaration_failure(FailureKind::other_taxpayer, added, {}, std::move(text));
    failure.ruts.push_back(rut);
    return failure;
}

Failure duplicate_period_failure(const Declared& added, const Declared& first, std::string text) {
    return Failure{.kind = FailureKind::duplicate_period,
                   .file = added.file,
                   .other_file = first.file,
                   .periodo = added.periodo,
                   .folios = {added.folio, first.folio},
                   .ruts = {added.rut, first.rut},
                   .text = std::move(text)};
}

std::vector<std::optional<std::size_t>> replacements_by_amendment(
    const std::vector<std::optional<Declared>>& declared) {
    // The position that stays for each RUT and period.
    std::map<std::pair<std::string, std::string>, std::size_t> kept;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        if (!declared[i]) continue;
        const auto key = std::pair{rut_comparable(declared[i]->rut), declared[i]->periodo};
        const auto [it, added] = kept.try_emplace(key, i);
        if (!added && compare_folios(declared[i]->folio, declared[it->second]->folio) > 0) it->second = i;
    }
    std::vector<std::optional<std::size_t>> replacements(declared.size());
    for (std::size_t i = 0; i < declared.size(); ++i) {
        if (!declared[i]) continue;
        const std::size_t winner = kept.at({rut_comparable(declared[i]->rut), declared[i]->periodo});
        if (winner != i) replacements[i] = winner;
    }
    return replacements;
}

std::string replaced_line(const Declared& set_aside, const Declared& replacement) {
    return "Se deja de lado " + set_aside.file + " (folio " + set_aside.folio + ", período " + set_aside.periodo +
           "): la reemplaza " + with_folio(replacement) + ".";
}

}  // namespace dalmiro::run
