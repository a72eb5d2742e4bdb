#pragma once
// Checking a folder before its run: every PDF is read as the run reads it and
// every declaration is judged as the run judges it (FolderJudge), so that
// each one gets what would stop the run at it, or what the run would say of
// it. Nothing is written.

#include "run/failure.hpp"
#include "run/messages.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dalmiro::run {

// One line of a check: a declaration, a file that gave none, or a month of a
// Carpeta without declaration.
struct EntryCheck {
    Source source;  // the file, and the page of a declaration of a PDF of several
    std::optional<std::string> folio, rut, periodo;
    std::optional<std::size_t> rows;  // code rows read (lists and payment block)
    std::string tipo;  // "Tipo de Declaración" as printed; empty when not printed
    std::vector<std::string> corrected_folios;  // "Corrige a Folio(s)"
    std::optional<Failure> failure;  // what stops the run here
    std::optional<Note> note;  // set aside, a copy, a month without declaration, read from an image
    bool from_image = false;  // read by OCR from an image, not from a text layer

    bool ok() const { return !failure; }
    bool set_aside() const { return note && note->kind == NoteKind::set_aside; }
    // The failure's sentence, the note's, or "ok".
    std::string message() const;
};

struct FolderCheck {
    std::string folder;
    std::vector<EntryCheck> entries;  // in listing order, a file's declarations in page order
    std::optional<Failure> folder_failure;  // the folder itself cannot be listed
    std::optional<Failure> write_failure;  // no workbook can be written in it
    std::size_t pdfs = 0;  // PDF files listed

    // The entries that stop a run, and the folder's own write failure.
    std::size_t problems() const;
    bool no_pdf() const { return !folder_failure && pdfs == 0; }
    // A run of the folder would write its workbook (a full disk aside).
    bool ok() const { return !folder_failure && pdfs > 0 && problems() == 0; }
};

// Among the folder's declarations, two folios for one RUT and one period: an
// original and its amendment, which only the latest-amendment choice lets
// through. The same declaration twice (one folio) is a copy, counted once,
// and no amendment.
bool has_amendments(const FolderCheck& check);

}  // namespace dalmiro::run
