/*
 * Checks a folder's PDFs ahead of a run and gives one result per file, building sheets in memory
 * but writing no workbook. revisar_carpeta takes the readings in listing order and makes two
 * passes: the first judges a file on its own, from opening it to building its sheet, and the
 * second compares the files by amendment, RUT and period. The names, the paths, the declarations
 * kept for the second pass and the results share one index, so the first pass must add exactly one
 * entry per file. An earlier finding wins over a later one, except that a replaced declaration
 * loses its finding.
 */
#include "app/folder_check.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "app/engine.hpp"
#include "app/folder_rules.hpp"
#include "app/read_ahead.hpp"
#include "f29/declaracion.hpp"
#include "report/period_sheet.hpp"
#include "text/utf8_path.hpp"

namespace fs = std::filesystem;

namespace dalmiro {
namespace {

// The one line of text the tax office's site serves, as a PDF or as a page
// saved under the declaration's name, when it fails to make the form.
constexpr std::string_view kPaginaErrorSii = "ha ocurrido un error al generar documento pdf";

// Lower-case ASCII letters and every run of blanks as one space, for
// finding a sentence whatever its line breaks.
std::string texto_comparable(std::string_view texto) {
    std::string out;
    bool blank = false;
    for (char c : texto) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            // A blank is remembered here and written before the next visible character, so leading
            // and trailing blanks vanish: "  Ha\n\n OCURRIDO " becomes "ha ocurrido". Text made of
            // blanks alone gives an empty string, which problema_de_lectura takes as a page
            // without text.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

bool es_pagina_de_error(std::string_view texto) {
    // The constant has to stay in the form texto_comparable produces, lower case with single
    // spaces, or it would match nothing.
    return texto_comparable(texto).find(kPaginaErrorSii) != std::string::npos;
}

// The first bytes of the file: a PDF says "%PDF-" within its first kilobyte.
std::string comienzo_del_archivo(const fs::path& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    // gcount is what was really read: less than asked for a short file, zero when the file did not
    // open. Without the resize the zero padding would be searched as content.
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return out;
}

// The reason after "Fallo en <name>: ".
std::string motivo(const std::string& fallo) {
    // The first ": " ends the prefix, so "Fallo en a.pdf: error: x" gives "error: x". Text without
    // that separator comes back whole.
    const std::size_t sep = fallo.find(": ");
    return sep == std::string::npos ? fallo : fallo.substr(sep + 2);
}

// A finding not yet tied to a file; marcar moves it into the file's result.
struct Hallazgo {
    Problema problema;
    std::string mensaje;
};

// Shared by two cases: a page saved under a PDF name, and a real PDF whose first page holds the
// error sentence.
Hallazgo pagina_de_error() {
    return {Problema::download_error_page,
            "Es la página de error del SII («Ha ocurrido un Error al generar documento PDF»), no una declaración: "
            "la descarga falló. Descárguelo de nuevo."};
}

// An empty result means the file opened, not that its contents are a declaration.
std::optional<Hallazgo> archivo_que_no_abre(const fs::path& path, const Declaracion& d) {
    switch (d.open_failure) {
        case OpenFailure::none: return std::nullopt;
        case OpenFailure::empty_file:
            return Hallazgo{Problema::empty_file, "El archivo está vacío (0 bytes): descárguelo de nuevo del SII."};
        case OpenFailure::needs_password:
            return Hallazgo{Problema::password,
                            "El PDF está protegido con contraseña: descárguelo de nuevo del SII o guárdelo sin "
                            "contraseña."};
        case OpenFailure::folder:
            return Hallazgo{Problema::not_pdf, "Es una carpeta, no un archivo PDF: sáquela de la carpeta."};
        // These reasons do not tell the user what the file is, so its first bytes decide below.
        case OpenFailure::missing:
        case OpenFailure::no_pages:
        case OpenFailure::unreadable: break;
    }
    // The signature is sought in the first 1024 bytes, but the error sentence of a saved page may
    // come after a lot of markup, hence the longer read.
    const std::string comienzo = comienzo_del_archivo(path, 64 * 1024);
    if (comienzo.substr(0, 1024).find("%PDF-") == std::string::npos) {
        // Tested before not_pdf because a saved error page lacks the signature too and would
        // otherwise get the wrong advice.
        if (es_pagina_de_error(comienzo)) return pagina_de_error();
        return Hallazgo{Problema::not_pdf,
                        "No es un PDF (su contenido es de otro tipo de archivo): sáquelo de la "
                        "carpeta."};
    }
    return Hallazgo{Problema::unreadable,
                    "El PDF está dañado y no se puede leer (" + motivo(d.identity_error) + "): descárguelo de nuevo."};
}

// The tests follow the order of reading: open, identity, tables. An empty result guarantees that
// both identidad and sections are set, and problema_de_hoja depends on that.
std::optional<Hallazgo> problema_de_lectura(const fs::path& path, const Declaracion& d) {
    if (auto h = archivo_que_no_abre(path, d)) return h;
    if (!d.identidad) {
        // No text value at all means the page could not be read; a value holding just blanks,
        // tested next, means it was read and has no text.
        if (!d.first_page_text)
            return Hallazgo{Problema::unreadable, "No se puede leer la primera página (" + motivo(d.identity_error) +
                                                      "): descárguelo de nuevo."};
        if (texto_comparable(*d.first_page_text).empty())
            return Hallazgo{Problema::no_text_layer,
                            "La primera página no tiene texto (parece una imagen escaneada): descargue el F29 del "
                            "SII en vez de escanearlo."};
        if (es_pagina_de_error(*d.first_page_text)) return pagina_de_error();
        return Hallazgo{Problema::no_declaration,
                        "Tiene texto, pero no el de un F29: no se encuentran Folio, RUT y Periodo en la primera "
                        "página."};
    }
    if (!d.sections)
        return Hallazgo{Problema::unreadable,
                        "No se pueden leer las tablas de códigos (" + d.tables_error + "): descárguelo de nuevo."};
    return std::nullopt;
}

// What the workbook would refuse of this declaration's sheet.
std::optional<Hallazgo> problema_de_hoja(const Declaracion& d) {
    // Checked before the sheet is built so that an unusable period gets its own code instead of
    // bad_text.
    if (auto why = sheet_name_problem(d.identidad->periodo))
        return Hallazgo{Problema::bad_period,
                        "El período «" + d.identidad->periodo + "» no sirve como nombre de hoja: " + *why + "."};
    try {
        // The sheet is built as the run builds it and then dropped; what counts is whether
        // building it throws.
        period_sheet(filas_de(d), d.identidad->periodo);
    } catch (const std::exception& e) {
        return Hallazgo{Problema::bad_text, e.what()};
    }
    return std::nullopt;
}

// The RUT (as printed) that most declarations of the folder have; the
// earliest one among equally frequent RUTs.
std::string rut_de_la_mayoria(const std::vector<std::optional<Declarada>>& declaradas) {
    // Counted under the comparable form, so "76.543.210-K" and "76543210-k" add to one count.
    std::map<std::string, std::size_t> cuenta;
    for (const auto& d : declaradas)
        if (d) ++cuenta[rut_comparable(d->rut)];
    std::string mejor;
    std::size_t mejor_cuenta = 0;
    // Walking the files rather than the map settles ties by listing order and returns the RUT as
    // printed. With A, B, B, A both count 2, and the strict comparison below keeps A. The result
    // is empty when no file declares a RUT.
    for (const auto& d : declaradas) {
        if (!d) continue;
        const std::size_t n = cuenta[rut_comparable(d->rut)];
        if (n > mejor_cuenta) {
            mejor = d->rut;
            mejor_cuenta = n;
        }
    }
    return mejor;
}

void marcar(RevisionArchivo& archivo, Hallazgo hallazgo) {
    archivo.problema = hallazgo.problema;
    archivo.mensaje = std::move(hallazgo.mensaje);
}

}  // namespace

const char* problema_codigo(Problema problema) {
    switch (problema) {
        case Problema::empty_file: return "empty_file";
        case Problema::not_pdf: return "not_pdf";
        case Problema::password: return "password";
        case Problema::no_text_layer: return "no_text_layer";
        case Problema::download_error_page: return "download_error_page";
        case Problema::no_declaration: return "no_declaration";
        case Problema::unreadable: return "unreadable";
        case Problema::other_taxpayer: return "other_taxpayer";
        case Problema::bad_period: return "bad_period";
        case Problema::bad_text: return "bad_text";
        case Problema::duplicate_period: return "duplicate_period";
    }
    // Reached for a value outside the enumerators above. With no default label, a compiler can
    // warn when a new enumerator has no case.
    return "unknown";
}

std::size_t RevisionCarpeta::problemas() const {
    // Replaced declarations have had their problem reset, so they do not count.
    return static_cast<std::size_t>(std::count_if(archivos.begin(), archivos.end(),
                                                  [](const RevisionArchivo& a) { return a.problema.has_value(); }));
}

RevisionCarpeta revisar_carpeta(const std::string& carpeta, const CheckOptions& options,
                                const std::function<void(const std::string&)>& leido) {
    RevisionCarpeta revision{carpeta, {}, {}};
    std::vector<std::string> pdfs;
    try {
        pdfs = listar_pdfs(carpeta);
    } catch (const std::exception& e) {
        // A folder that cannot be listed is reported in the result rather than thrown, with no
        // files in it.
        revision.error = e.what();
        return revision;
    }
    std::vector<std::string> paths;
    for (const std::string& name : pdfs)
        paths.push_back(utf8_from_path(path_from_utf8(carpeta) / path_from_utf8(name)));
    const unsigned threads = reader_threads(options.threads);
    // paths is not moved here, unlike in the run, because problema_de_lectura needs paths[i]
    // later.
    ReadAhead lecturas(paths, threads, 2 * std::size_t{threads});

    // First what each file is on its own; what it declares is kept for the
    // rules that compare the files of the folder.
    std::vector<std::optional<Declarada>> declaradas;
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        Declaracion d = lecturas.take(i);
        // The callback is optional; calling an empty std::function would throw.
        if (leido) leido(pdfs[i]);
        RevisionArchivo archivo{pdfs[i], {}, {}, {}, {}, {}, "ok"};
        if (d.identidad) {
            archivo.folio = d.identidad->folio;
            archivo.rut = d.identidad->rut;
            archivo.periodo = d.identidad->periodo;
            declaradas.push_back(Declarada{pdfs[i], d.identidad->folio, d.identidad->rut, d.identidad->periodo});
        } else {
            // The empty entry keeps positions aligned with pdfs and revision.archivos.
            declaradas.push_back(std::nullopt);
        }
        // Counts the code rows alone: 30 on the right and 25 on the left give 55, without the
        // three identity rows that filas_de adds.
        if (d.sections) archivo.filas = d.sections->right.size() + d.sections->left.size();
        std::optional<Hallazgo> hallazgo = problema_de_lectura(paths[i], d);
        // Must wait for a reading without findings, since it dereferences identidad.
        if (!hallazgo) hallazgo = problema_de_hoja(d);
        if (hallazgo) marcar(archivo, std::move(*hallazgo));
        revision.archivos.push_back(std::move(archivo));
    }

    // Then the folder's rules: one taxpayer, one declaration per period.
    std::vector<std::optional<std::size_t>> reemplazos(pdfs.size());
    if (options.latest_amendment) reemplazos = reemplazos_por_rectificatoria(declaradas);
    // Files with a problem of their own still vote here, provided their identity was read.
    const std::string rut = rut_de_la_mayoria(declaradas);
    std::unordered_map<std::string, std::size_t> tomados;  // sheet name key -> the file a run gives that sheet
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        RevisionArchivo& archivo = revision.archivos[i];
        if (reemplazos[i]) {
            // Set aside, it stops nothing, whatever else is wrong with it.
            archivo.problema.reset();
            archivo.mensaje = linea_reemplazada(*declaradas[i], *declaradas[*reemplazos[i]]);
            continue;
        }
        if (!declaradas[i]) continue;
        if (!archivo.problema && rut_comparable(declaradas[i]->rut) != rut_comparable(rut))
            marcar(archivo, {Problema::other_taxpayer, "Es de otro contribuyente: la carpeta es del RUT " + rut +
                                                           ", el de la mayoría de sus archivos."});
        // A file with a problem does not claim its period. If files 0 and 1 declare the same one
        // and file 0 has bad text, file 1 is not called a duplicate.
        if (archivo.problema) continue;
        // The key is the sheet name's, as in the run, so periods clash when their sheets would.
        // try_emplace keeps the first holder, so a third file is also compared with the first.
        const auto [tomado, nuevo] = tomados.try_emplace(sheet_name_key(declaradas[i]->periodo), i);
        if (!nuevo)
            marcar(archivo,
                   {Problema::duplicate_period, mensaje_periodo_repetido(*declaradas[tomado->second], *declaradas[i])});
    }
    return revision;
}

}  // namespace dalmiro
