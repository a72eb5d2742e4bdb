#include "run/folder_check.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "run/engine.hpp"
#include "run/folder_rules.hpp"
#include "run/read_ahead.hpp"
#include "f29/declaration.hpp"
#include "report/period_sheet.hpp"
#include "text/utf8_path.hpp"

namespace fs = std::filesystem;

namespace dalmiro {
namespace {

// The one line of text the tax office's site serves, as a PDF or as a page
// saved under the declaration's name, when it fails to make the form.
constexpr std::string_view kSiiErrorPage = "ha ocurrido un error al generar documento pdf";

// Lower-case ASCII letters and every run of blanks as one space, for
// finding a sentence whatever its line breaks.
std::string comparable_text(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

bool is_error_page(std::string_view text) {
    return comparable_text(text).find(kSiiErrorPage) != std::string::npos;
}

// The first bytes of the file: a PDF says "%PDF-" within its first kilobyte.
std::string file_start(const fs::path& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return out;
}

// The reason after "Fallo en <name>: ".
std::string reason(const std::string& failure) {
    const std::size_t sep = failure.find(": ");
    return sep == std::string::npos ? failure : failure.substr(sep + 2);
}

struct Finding {
    Problem problem;
    std::string message;
};

Finding error_page() {
    return {Problem::download_error_page,
            "Es la página de error del SII («Ha ocurrido un Error al generar documento PDF»), no una declaración: "
            "la descarga falló. Descárguelo de nuevo."};
}

std::optional<Finding> file_that_does_not_open(const fs::path& path, const Declaration& d) {
    switch (d.open_failure) {
        case OpenFailure::none: return std::nullopt;
        case OpenFailure::empty_file:
            return Finding{Problem::empty_file, "El archivo está vacío (0 bytes): descárguelo de nuevo del SII."};
        case OpenFailure::needs_password:
            return Finding{Problem::password,
                            "El PDF está protegido con contraseña: descárguelo de nuevo del SII o guárdelo sin "
                            "contraseña."};
        case OpenFailure::folder:
            return Finding{Problem::not_pdf, "Es una carpeta, no un archivo PDF: sáquela de la carpeta."};
        case OpenFailure::missing:
        case OpenFailure::no_pages:
        case OpenFailure::unreadable: break;
    }
    const std::string start = file_start(path, 64 * 1024);
    if (start.substr(0, 1024).find("%PDF-") == std::string::npos) {
        if (is_error_page(start)) return error_page();
        return Finding{Problem::not_pdf,
                        "No es un PDF (su contenido es de otro tipo de archivo): sáquelo de la "
                        "carpeta."};
    }
    return Finding{Problem::unreadable,
                    "El PDF está dañado y no se puede leer (" + reason(d.identity_error) + "): descárguelo de nuevo."};
}

std::optional<Finding> reading_problem(const fs::path& path, const Declaration& d) {
    if (auto h = file_that_does_not_open(path, d)) return h;
    if (!d.identity) {
        if (!d.first_page_text)
            return Finding{Problem::unreadable, "No se puede leer la primera página (" + reason(d.identity_error) +
                                                      "): descárguelo de nuevo."};
        if (comparable_text(*d.first_page_text).empty())
            return Finding{Problem::no_text_layer,
                            "La primera página no tiene texto (parece una imagen escaneada): descargue el F29 del "
                            "SII en vez de escanearlo."};
        if (is_error_page(*d.first_page_text)) return error_page();
        return Finding{Problem::no_declaration,
                        "Tiene texto, pero no el de un F29: no se encuentran Folio, RUT y Periodo en la primera "
                        "página."};
    }
    if (!d.sections)
        return Finding{Problem::unreadable,
                        "No se pueden leer las tablas de códigos (" + d.tables_error + "): descárguelo de nuevo."};
    return std::nullopt;
}

// What the workbook would refuse of this declaration's sheet.
std::optional<Finding> sheet_problem(const Declaration& d) {
    if (auto why = sheet_name_problem(d.identity->periodo))
        return Finding{Problem::bad_period,
                        "El período «" + d.identity->periodo + "» no sirve como nombre de hoja: " + *why + "."};
    try {
        period_sheet(rows_of(d), d.identity->periodo);
    } catch (const std::exception& e) {
        return Finding{Problem::bad_text, e.what()};
    }
    return std::nullopt;
}

// The RUT (as printed) that most declarations of the folder have; the
// earliest one among equally frequent RUTs.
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

void mark(FileCheck& file, Finding finding) {
    file.problem = finding.problem;
    file.message = std::move(finding.message);
}

}  // namespace

const char* problem_code(Problem problem) {
    switch (problem) {
        case Problem::empty_file: return "empty_file";
        case Problem::not_pdf: return "not_pdf";
        case Problem::password: return "password";
        case Problem::no_text_layer: return "no_text_layer";
        case Problem::download_error_page: return "download_error_page";
        case Problem::no_declaration: return "no_declaration";
        case Problem::unreadable: return "unreadable";
        case Problem::other_taxpayer: return "other_taxpayer";
        case Problem::bad_period: return "bad_period";
        case Problem::bad_text: return "bad_text";
        case Problem::duplicate_period: return "duplicate_period";
    }
    return "unknown";
}

std::size_t FolderCheck::problems() const {
    return static_cast<std::size_t>(std::count_if(files.begin(), files.end(),
                                                  [](const FileCheck& a) { return a.problem.has_value(); }));
}

FolderCheck check_folder(const std::string& folder, const CheckOptions& options,
                                const std::function<void(const std::string&)>& read_done) {
    FolderCheck revision{folder, {}, {}};
    std::vector<std::string> pdfs;
    try {
        pdfs = list_pdfs(folder);
    } catch (const std::exception& e) {
        revision.error = e.what();
        return revision;
    }
    std::vector<std::string> paths;
    for (const std::string& name : pdfs)
        paths.push_back(utf8_from_path(path_from_utf8(folder) / path_from_utf8(name)));
    const unsigned threads = reader_threads(options.threads);
    ReadAhead readings(paths, threads, 2 * std::size_t{threads});

    // First what each file is on its own; what it declares is kept for the
    // rules that compare the files of the folder.
    std::vector<std::optional<Declared>> declared;
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        if (options.stop.stop_requested()) return revision;
        Declaration d = readings.take(i);
        if (read_done) read_done(pdfs[i]);
        FileCheck file{pdfs[i], {}, {}, {}, {}, {}, "ok"};
        if (d.identity) {
            file.folio = d.identity->folio;
            file.rut = d.identity->rut;
            file.periodo = d.identity->periodo;
            declared.push_back(Declared{pdfs[i], d.identity->folio, d.identity->rut, d.identity->periodo});
        } else {
            declared.push_back(std::nullopt);
        }
        if (d.sections) file.rows = d.sections->right.size() + d.sections->left.size();
        std::optional<Finding> finding = reading_problem(paths[i], d);
        if (!finding) finding = sheet_problem(d);
        if (finding) mark(file, std::move(*finding));
        revision.files.push_back(std::move(file));
    }

    // Then the folder's rules: one taxpayer, one declaration per period.
    std::vector<std::optional<std::size_t>> replacements(pdfs.size());
    if (options.latest_amendment) replacements = replacements_by_amendment(declared);
    const std::string rut = majority_rut(declared);
    std::unordered_map<std::string, std::size_t> periods_taken;  // sheet name key -> the file a run gives that sheet
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        FileCheck& file = revision.files[i];
        if (replacements[i]) {
            // Set aside, it stops nothing, whatever else is wrong with it.
            file.problem.reset();
            file.message = replaced_line(*declared[i], *declared[*replacements[i]]);
            continue;
        }
        if (!declared[i]) continue;
        if (!file.problem && rut_comparable(declared[i]->rut) != rut_comparable(rut))
            mark(file, {Problem::other_taxpayer, "Es de otro contribuyente: la carpeta es del RUT " + rut +
                                                           ", el de la mayoría de sus archivos."});
        if (file.problem) continue;
        const auto [taken, added] = periods_taken.try_emplace(sheet_name_key(declared[i]->periodo), i);
        if (!added)
            mark(file,
                   {Problem::duplicate_period, repeated_period_message(*declared[taken->second], *declared[i])});
    }
    return revision;
}

}  // namespace dalmiro
