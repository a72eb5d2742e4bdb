// The texts of the workbook layer's failures (see workbook_error.hpp).
#include "workbook/workbook_error.hpp"

#include "text/utf8_path.hpp"

namespace dalmiro::workbook {

namespace {

std::string of_the_sheet(const WorkbookFault& f) { return f.where + " de la hoja " + f.sheet; }

// Why a save stopped, after "No se pudo guardar el libro <file>: ".
std::string save_detail(const WorkbookFault& f) {
    // These kinds build their whole sentence here; the others share the cause and place put
    // together below.
    switch (f.kind) {
        case WorkbookErrorKind::bad_sheet_name:
        case WorkbookErrorKind::name_taken: return "el nombre de hoja \"" + f.sheet + "\" " + f.reason;
        case WorkbookErrorKind::too_large: return f.reason + " (" + of_the_sheet(f) + ")";
        default: break;
    }
    std::string cause = f.reason;
    // An error code of zero tests false and adds nothing. With a reason the system's message
    // follows in parentheses; without one it stands alone.
    if (f.system_error)
        cause = cause.empty() ? f.system_error.message() : cause + " (" + f.system_error.message() + ")";
    // With where "B3", sheet "Datos" and cause "x" this gives "B3 de la hoja Datos: x".
    return f.where.empty() ? cause : of_the_sheet(f) + ": " + cause;
}

const char* text_fault_words(std::optional<TextFault> fault) {
    // Every other case, an absent fault included, gets the control character wording.
    if (fault == TextFault::not_utf8) return "no es texto UTF-8 válido";
    return "contiene un carácter de control no permitido en un libro XLSX";
}

}  // namespace

std::string workbook_error_text(const WorkbookFault& f) {
    switch (f.kind) {
        case WorkbookErrorKind::cannot_open: return "No se pudo abrir el libro " + f.file + ": " + f.reason;
        case WorkbookErrorKind::not_a_workbook:
            return "El archivo " + f.file + " no es un libro XLSX válido: " + f.reason;
        default: break;
    }
    // A file name marks a failed save, whatever the remaining kind, so this test must come before
    // the second switch, whose texts name no file.
    if (!f.file.empty()) return "No se pudo guardar el libro " + f.file + ": " + save_detail(f);
    switch (f.kind) {
        case WorkbookErrorKind::bad_sheet_name:
            return "El nombre de hoja \"" + f.sheet + "\" no es válido en un libro XLSX: " + f.reason;
        case WorkbookErrorKind::name_taken:
            return "El libro ya tiene una hoja llamada «" + f.sheet + "»; no se agrega otra";
        case WorkbookErrorKind::bad_text:
            return "La hoja " + f.sheet + " no se puede escribir: " + f.where + " " + text_fault_words(f.text_fault);
        case WorkbookErrorKind::out_of_range: return "Celda fuera de la hoja " + f.sheet + ": " + f.reason;
        case WorkbookErrorKind::unusable_sheet: return "La hoja «" + f.sheet + "» " + f.reason;
        // Listed one by one instead of under a default, so that a compiler warning for unhandled
        // enumerators can point out a new kind. They end in save_detail() without the file prefix.
        case WorkbookErrorKind::bad_value:
        case WorkbookErrorKind::too_large:
        case WorkbookErrorKind::cannot_open:
        case WorkbookErrorKind::not_a_workbook:
        case WorkbookErrorKind::save_failed: break;
    }
    return save_detail(f);
}

// Only the last component of the path reaches the message, converted to UTF-8. Sheet and where
// stay empty, so save_detail() gives the reason without a place, followed by the system's message
// if there is an error code.
WorkbookError save_error(const std::filesystem::path& target, std::string reason, std::error_code system_error) {
    return WorkbookError({.kind = WorkbookErrorKind::save_failed,
                          .file = text::utf8_from_path(target.filename()),
                          .reason = std::move(reason),
                          .system_error = system_error});
}

}  // namespace dalmiro::workbook
