#pragma once
// Every text the run and the folder check show, made here and only here
// from the fields of what happened: one sentence for one problem, whether
// `check`, the window's list or the run shows it.

#include "run/failure.hpp"

#include <string>
#include <string_view>

namespace dalmiro::run {

// "file", or "file, pág. 3" for a declaration of a PDF that holds several.
std::string source_name(const Source& source);

// The sentence that says what is wrong and what to do (Spanish).
std::string describe(const Failure& failure);

// "Fallo en <source>: " and describe(), for what one file or declaration
// is at fault.
std::string file_failure_text(const Failure& failure);

// What a run shows when it stops: "Fallo en proceso: ", then
// file_failure_text() when a file is at fault, else describe().
std::string run_error_text(const Failure& failure);

// What is said of a declaration that stops nothing but is not written as it
// stands: set aside by its amendment, a copy of one already taken, a month of
// a Carpeta without declaration, or one read from an image.
enum class NoteKind { set_aside, copy, missing_month, from_image };

struct Note {
    NoteKind kind = NoteKind::set_aside;
    Source source{};  // the declaration the note is about (the Carpeta, for a missing month)
    Source other{};  // set_aside: the one that replaces it; copy: the one taken; missing_month: the one taken for it
    std::string folio, other_folio;
    std::string periodo;
    bool by_form = false;  // set_aside: other's form names source's folio under "Corrige a Folio(s)"
    std::vector<std::string> doubtful_codes;  // from_image: the codes accepted though OCR was not sure of them
    bool operator==(const Note&) const = default;
};

std::string describe(const Note& note);

// "Octubre 2025": the month's name in Spanish, capitalised, and the year of a
// period yyyymm; the period itself when it is no month.
std::string month_and_year(std::string_view periodo);

inline constexpr std::string_view kNoPdfText = "No hay archivos PDF en la carpeta.";

// "Archivo generado: <name>", once the workbook is complete.
std::string finished_text(const std::string& workbook_name);

}  // namespace dalmiro::run
