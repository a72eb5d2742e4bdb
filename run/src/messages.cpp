/*
 * Puts failures, notes and outcomes into the Spanish sentences the user reads. describe() chooses
 * by kind and leaves the kinds with several cases to helpers; its text for a failure mostly leaves
 * out the failing file, which file_failure_text(), run_error_text() and outcome_text() put in
 * front. The summaries add one line per folder on top of those. The functions keep no state
 * between calls, and what they say depends on the fields that whoever built the failure or note
 * has filled in.
 */
#include "run/messages.hpp"

#include "run/folder_rules.hpp"
#include "run/job.hpp"
#include "text/utf8_path.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace dalmiro::run {
namespace {

using f29::ReadFailureKind;

// "(words)" after a sentence's subject, or nothing when there are no words.
std::string in_parentheses(const std::string& words) { return words.empty() ? std::string() : " (" + words + ")"; }

// "503", "503 y 511", "503, 511 y 519".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // For three items, i = 1 adds a comma and i = 2, the last, adds " y ". A single item gets
        // no separator, and an empty list gives an empty string.
        if (i > 0) out += i + 1 == items.size() ? " y " : ", ";
        out += items[i];
    }
    return out;
}

// A missing entry reads "-" instead of going out of bounds. The fallback is static because a
// reference to it is returned; any other result refers into list and lives no longer than it does.
const std::string& at(const std::vector<std::string>& list, std::size_t i) {
    static const std::string kNone = "-";
    return i < list.size() ? list[i] : kNone;
}

// "este archivo" for a single F29, "esta declaración" for one of a Carpeta.
std::string this_one(const Source& source) { return source.page > 0 ? "esta declaración" : "este archivo"; }

// Gives, for example, "a.pdf, pág. 3 (folio 123)".
std::string with_folio(const Source& source, const std::string& folio) {
    return source_name(source) + " (folio " + folio + ")";
}

// The reading kind tells which part could not be read; any kind not tested here gets the general
// sentence about a damaged PDF.
std::string unreadable_sentence(const Failure& f) {
    if (f.reading == ReadFailureKind::first_page_unreadable)
        return "No se puede leer la primera página" + in_parentheses(f.detail) + ": descárguelo de nuevo.";
    // The one case that asks for a new scan: downloading again does not help when the page is an
    // image. It leaves out the detail.
    if (f.reading == ReadFailureKind::image_table_unreadable)
        return "No se pueden leer en la imagen sus tablas de códigos (el encabezado Código, Glosa, Valor de alguna "
               "no se lee): escanee la hoja de nuevo, a 300 ppp.";
    if (f.reading == ReadFailureKind::tables_unreadable)
        return "No se pueden leer las tablas de códigos" + in_parentheses(f.detail) + ": descárguelo de nuevo.";
    return "El PDF está dañado y no se puede leer" + in_parentheses(f.detail) + ": descárguelo de nuevo.";
}

std::string no_declaration_sentence(const Failure& f) {
    // Tested before the page count: a Carpeta with several pages would otherwise be told that it
    // lacks an F29's heading, when it merely has no declarations.
    if (f.dossier)
        return "Es una Carpeta Tributaria sin declaraciones F29: no hay ningún período que procesar. Sáquela de la "
               "carpeta.";
    // The sentence for several pages says that none of them has the box; with a count of 1 or 0
    // the last sentence speaks of the first page.
    if (f.pages > 1)
        return "Tiene texto, pero no el de un F29: ninguna de sus " + std::to_string(f.pages) +
               " páginas tiene el recuadro de Folio, RUT y Periodo.";
    return "Tiene texto, pero no el de un F29: no se encuentran Folio, RUT y Periodo en la primera página.";
}

std::string lost_lines_sentence(const Failure& f) {
    // Number has to agree in two places: one code gives "la línea" and "sin ella", several give
    // "las líneas" and "sin ellas".
    const bool one = f.codes.size() == 1;
    return std::string(one ? "No se leyó en ninguna tabla la línea " : "No se leyeron en ninguna tabla las líneas ") +
           listed(f.codes) + " del formulario: el libro quedaría sin " + (one ? "ella" : "ellas") +
           ". Revise que sea el F29 tal como lo descarga el SII; si lo es, no lo procese y envíe el PDF a soporte para "
           "que se corrija su lectura.";
}

// "el código 538", "los códigos 538 y 089", "el folio, el RUT y el período"…
std::string to_verify(const Failure& f) {
    // Gathers up to three parts and joins them as a list. With identity_unsure and the codes 538
    // and 089 it gives "el folio, el RUT y el período y los códigos 538 y 089". With none of them
    // set the result is empty and the sentence around it has no object, so the failure must carry
    // at least one.
    std::vector<std::string> parts;
    if (f.identity_unsure) parts.push_back("el folio, el RUT y el período");
    if (f.codes.size() == 1) parts.push_back("el código " + f.codes.front());
    if (f.codes.size() > 1) parts.push_back("los códigos " + listed(f.codes));
    if (f.values.size() == 1) parts.push_back("el valor «" + f.values.front() + "», que no quedó en ninguna línea");
    if (f.values.size() > 1)
        parts.push_back("los valores «" + listed(f.values) + "», que no quedaron en ninguna línea");
    return listed(parts);
}

// The first way out it offers is the accept_ocr option, with which FolderWalk::judge no longer
// raises this failure.
std::string ocr_doubt_sentence(const Failure& f) {
    return "Revise en la imagen " + to_verify(f) +
           ": la lectura no es segura. Si la imagen dice lo mismo, acepte la lectura del OCR; si no, escanee la hoja "
           "de nuevo, a 300 ppp.";
}

// The order of ruts matters: first the RUT of the file, then the one it is compared with. In a tie
// neither has the majority, so the text cannot say which file is misplaced and asks for one
// taxpayer's to be kept.
std::string other_taxpayer_sentence(const Failure& f) {
    if (f.tie)
        return "Es del RUT " + at(f.ruts, 0) + ", y la carpeta tiene tantos archivos de ese RUT como de " +
               at(f.ruts, 1) +
               ": una carpeta debe tener las declaraciones de un solo contribuyente. Deje en ella solo las de uno.";
    return "Es del RUT " + at(f.ruts, 0) + ", no del de la carpeta (" + at(f.ruts, 1) +
           ", el de la mayoría de sus archivos): muévalo a la carpeta de ese contribuyente.";
}

// folios[0] belongs to f.source and folios[1] to f.other; swapping them would name the wrong
// declaration as the amendment. A known amendment decides the text first, and the folios are
// compared only when there is none.
std::string duplicate_period_sentence(const Failure& f) {
    const std::string& folio = at(f.folios, 0);
    const std::string& other_folio = at(f.folios, 1);
    // Used where one declaration is known to correct the other. The sentences based on folios
    // alone end without the offer to process the latest amendment.
    const std::string keep_one =
        " Deje en la carpeta solo una de las dos, o procese solo la rectificatoria más reciente de "
        "cada período.";
    switch (f.amendment) {
        case Amendment::source_corrects_other:
            return source_name(f.source) + " rectifica el folio " + other_folio + " (" + source_name(f.other) + ")." +
                   keep_one;
        case Amendment::other_corrects_source:
            return source_name(f.other) + " rectifica el folio " + folio + " (" + source_name(f.source) + ")." +
                   keep_one;
        // Leaves the switch for the comparison of folios below.
        case Amendment::unknown: break;
    }
    const std::string start = "El período " + f.periodo + " ya lo declara " + source_name(f.other);
    // The sign tells which folio is higher: above 0 it is that of f.source, below 0 that of
    // f.other.
    const int order = compare_folios(folio, other_folio);
    // With equal folios there is no higher one to suggest, so the text points to the lines that
    // differ.
    if (order == 0)
        return start + " con el mismo folio " + folio + ", pero con otras líneas: deje en la carpeta solo la correcta.";
    // Worded as a likelihood ("suele ser") because a higher folio is only a hint. With folio 200
    // in f.source and 100 in f.other, it is attached to the 200.
    const std::string higher = ", el mayor de los dos: suele ser la rectificatoria";
    const std::string ending = " Deje en la carpeta solo una de las dos.";
    if (order > 0)
        return start + " (folio " + other_folio + "); " + this_one(f.source) + " tiene el folio " + folio + higher +
               "." + ending;
    return start + " (folio " + other_folio + higher + "); " + this_one(f.source) + " tiene el folio " + folio + "." +
           ending;
}

// Whether the failure is the file's, so that the run names it first.
bool names_the_file(const Failure& f) {
    // The kinds listed concern the folder, the workbook or the process, and give false even when a
    // source is set. A kind added later falls to the default and is named by its file if it has
    // one.
    switch (f.kind) {
        case FailureKind::workbook_write:
        case FailureKind::folder_unreadable:
        case FailureKind::folder_not_writable:
        case FailureKind::out_of_memory:
        case FailureKind::unexpected: return false;
        default: return !f.source.empty();
    }
}

}  // namespace

// Page 0 or below means the file as a whole, and its name stands alone; page 3 gives "a.pdf, pág.
// 3".
std::string source_name(const Source& source) {
    if (source.page <= 0) return source.file;
    return source.file + ", pág. " + std::to_string(source.page);
}

// There is no default case, so a compiler can warn when a new kind has no sentence. The return
// after the switch covers values outside the enum.
std::string describe(const Failure& f) {
    switch (f.kind) {
        case FailureKind::empty_file: return "El archivo está vacío (0 bytes): descárguelo de nuevo del SII.";
        case FailureKind::missing:
            return "No se encuentra el archivo: se movió o se borró. Revise la carpeta de nuevo.";
        case FailureKind::not_pdf:
            // Two readings narrow this kind down, since a folder or a device can also carry a .pdf
            // name; anything else is called another type of file.
            if (f.reading == ReadFailureKind::folder)
                return "Es una carpeta, no un archivo PDF: sáquela de la carpeta.";
            if (f.reading == ReadFailureKind::not_regular)
                return "No es un archivo común (es una tubería o un dispositivo), no un PDF: sáquelo de la carpeta.";
            return "No es un PDF (su contenido es de otro tipo de archivo): sáquelo de la carpeta.";
        case FailureKind::no_permission:
            return "No hay permiso para leer el archivo: pida acceso a quien lo tenga, o cópielo a una carpeta suya.";
        case FailureKind::password:
            return "El PDF está protegido con contraseña: descárguelo de nuevo del SII o guárdelo sin contraseña.";
        case FailureKind::no_text_layer:
            return "No se detectan Folio/RUT/Periodo. El PDF podría ser una imagen escaneada.";
        case FailureKind::not_form_image:
            return "No tiene texto, y su imagen no es la de un F29 (parece una foto o una página en blanco): sáquelo "
                   "de la carpeta.";
        case FailureKind::ocr_doubt: return ocr_doubt_sentence(f);
        case FailureKind::download_error_page:
            return "Es la página de error del SII («Ha ocurrido un Error al generar documento PDF»), no una "
                   "declaración: la descarga falló. Descárguelo de nuevo.";
        case FailureKind::no_declaration: return no_declaration_sentence(f);
        case FailureKind::unreadable: return unreadable_sentence(f);
        case FailureKind::damaged:
            return "El PDF está dañado o incompleto (la descarga se cortó): descárguelo de nuevo del SII.";
        case FailureKind::lost_lines: return lost_lines_sentence(f);
        case FailureKind::other_taxpayer: return other_taxpayer_sentence(f);
        case FailureKind::other_emitter:
            // Here ruts[1] is the emitter's RUT on the Carpeta itself, not that of the folder's
            // majority as in other_taxpayer.
            return "Es del RUT " + at(f.ruts, 0) + ", pero la Carpeta Tributaria es del RUT " + at(f.ruts, 1) +
                   " (RUT del Emisor): descárguela de nuevo del SII.";
        case FailureKind::bad_period:
            // The detail is a fragment that completes this sentence, hence the full stop added
            // after it.
            return "El período «" + f.periodo + "» no sirve como nombre de hoja: " + f.detail + ".";
        // For these two kinds the detail is the workbook error's own text and stands as the whole
        // message.
        case FailureKind::bad_text:
        case FailureKind::workbook_write: return f.detail;
        case FailureKind::duplicate_period: return duplicate_period_sentence(f);
        case FailureKind::folder_unreadable: return "No se puede leer la carpeta " + f.folder + ": " + f.detail;
        case FailureKind::folder_not_writable:
            return "No se puede escribir el Excel en la carpeta " + f.folder + in_parentheses(f.detail) +
                   ": cópiela a una carpeta donde pueda escribir (por ejemplo, Documentos) y elíjala allí.";
        case FailureKind::out_of_memory: return "No hay memoria suficiente para terminar el proceso.";
        // The detail is empty when run_one_folder caught something that is not a std::exception,
        // and the fixed words then fill in.
        case FailureKind::unexpected: return f.detail.empty() ? "error desconocido" : f.detail;
    }
    return f.detail;
}

std::string file_failure_text(const Failure& f) { return "Fallo en " + source_name(f.source) + ": " + describe(f); }

// A file's failure gets both openings, "Fallo en proceso: Fallo en a.pdf: ..."; one such as lack
// of memory gets just the first.
std::string run_error_text(const Failure& f) {
    return "Fallo en proceso: " + (names_the_file(f) ? file_failure_text(f) : describe(f));
}

std::string describe(const Note& note) {
    switch (note.kind) {
        case NoteKind::set_aside:
            // by_form chooses the verb: "lo rectifica" when it is set, "la reemplaza" when it is
            // not.
            if (note.by_form)
                return "Se deja de lado " + source_name(note.source) + " (folio " + note.folio + ", período " +
                       note.periodo + "): lo rectifica " + with_folio(note.other, note.other_folio) + ".";
            return "Se deja de lado " + source_name(note.source) + " (folio " + note.folio + ", período " +
                   note.periodo + "): la reemplaza " + with_folio(note.other, note.other_folio) + ".";
        case NoteKind::copy:
            return source_name(note.source) + " es la misma declaración que " + source_name(note.other) + " (folio " +
                   note.folio + "): se toma una sola vez.";
        case NoteKind::from_image:
            // Codes listed here were doubtful and accepted: FolderWalk::judge lets an image it is
            // unsure of through only when accept_ocr_ is on.
            if (!note.doubtful_codes.empty())
                return source_name(note.source) + " se leyó de una imagen escaneada (OCR), con la lectura aceptada " +
                       (note.doubtful_codes.size() == 1 ? "del código " : "de los códigos ") +
                       listed(note.doubtful_codes) + ": compare sus montos con el PDF.";
            return source_name(note.source) + " se leyó de una imagen escaneada (OCR): compare sus montos con el PDF.";
        case NoteKind::missing_month:
            // other is filled when a declaration was taken for that same month, so the note can
            // say where the period's figures come from.
            if (!note.other.empty())
                return month_and_year(note.periodo) + ": la carpeta no registra declaración (se toma la de " +
                       source_name(note.other) + ")";
            return month_and_year(note.periodo) + ": la carpeta no registra declaración";
    }
    return {};
}

// Whatever is not six digits with a month from 01 to 12 is returned unchanged, so an odd period
// still shows in the message.
std::string month_and_year(std::string_view periodo) {
    static constexpr std::array<const char*, 12> kMonths = {"Enero",      "Febrero", "Marzo",     "Abril",
                                                            "Mayo",       "Junio",   "Julio",     "Agosto",
                                                            "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    if (periodo.size() != 6) return std::string(periodo);
    // Checked before the arithmetic below, which is meaningful for digits alone.
    for (char c : periodo)
        if (c < '0' || c > '9') return std::string(periodo);
    // For "202403" this is 0 * 10 + 3 = 3, which picks index 2, "Marzo", and gives "Marzo 2024".
    const int month = (periodo[4] - '0') * 10 + (periodo[5] - '0');
    // Also keeps the index within the array: "202413" would give 13 and "202400" would give 0.
    if (month < 1 || month > 12) return std::string(periodo);
    return std::string(kMonths[static_cast<std::size_t>(month - 1)]) + " " + std::string(periodo.substr(0, 4));
}

std::string finished_text(const std::string& workbook_name) { return "Archivo generado: " + workbook_name; }

std::string problems_phrase(std::size_t problems) {
    // Zero gets words of its own, and 1 is the single count with a singular noun.
    if (problems == 0) return "ningún problema";
    return std::to_string(problems) + (problems == 1 ? " problema" : " problemas");
}

std::string outcome_text(const FolderOutcome& o) {
    switch (o.ending) {
        case Ending::success: return "con éxito (" + text::utf8_file_name(o.workbook) + ")";
        case Ending::no_pdf: return "sin PDF";
        case Ending::stopped: return "detenida";
        // Leaves the switch because the failure text is built in steps below. Without a failure
        // attached it stays "con error".
        case Ending::failure: break;
    }
    std::string text = "con error";
    if (o.failure) {
        text += ": ";
        // The file goes in front, as in "con error: a.pdf, pág. 2: ...", except for a
        // workbook_write failure, whose own text says which file it is about.
        if (!o.failure->source.empty() && o.failure->kind != FailureKind::workbook_write)
            text += source_name(o.failure->source) + ": ";
        text += describe(*o.failure);
    }
    return text;
}

// The first test that holds gives the text, so the order counts: a folder that could not be read
// is reported as such whatever its other results say.
std::string check_text(const FolderCheck& c) {
    if (c.folder_failure) return "no se puede leer";
    if (c.no_pdf()) return "sin PDF";
    if (c.ok()) return "sin problemas";
    return problems_phrase(c.problems());
}

// The count takes in Ending::success alone; a folder without PDFs or one that was stopped lowers
// it just as a failed one does. Lines follow the order of the vector, which run_job fills by
// folder index, not by which folder finished first.
std::string run_summary(const std::vector<FolderOutcome>& outcomes) {
    const auto succeeded = std::count_if(outcomes.begin(), outcomes.end(),
                                         [](const FolderOutcome& o) { return o.ending == Ending::success; });
    std::string lines;
    for (const FolderOutcome& o : outcomes) lines += "  " + o.folder + ": " + outcome_text(o) + "\n";
    return "Resumen: " + std::to_string(succeeded) + " de " + std::to_string(outcomes.size()) +
           " carpetas terminadas con éxito.\n" + lines;
}

// Here a folder counts as ready when ok() holds, and check_text() gives the reason on the line of
// each one that is not.
std::string check_summary(const std::vector<FolderCheck>& checks) {
    const auto ready = std::count_if(checks.begin(), checks.end(), [](const FolderCheck& c) { return c.ok(); });
    std::string lines;
    for (const FolderCheck& c : checks) lines += "  " + c.folder + ": " + check_text(c) + "\n";
    return "Resumen: " + std::to_string(ready) + " de " + std::to_string(checks.size()) +
           " carpetas listas para procesar.\n" + lines;
}

}  // namespace dalmiro::run
