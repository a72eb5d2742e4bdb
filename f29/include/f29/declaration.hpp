#pragma once
// The reading of an F29 PDF: every declaration it holds (one page of the SII's
// printout, or a form over several pages), their identity, code lists,
// payment block and type, and what a Carpeta Tributaria says around them.

#include "f29/code_row.hpp"
#include "f29/identity.hpp"
#include "f29/read_failure.hpp"

#include <optional>
#include <string>
#include <vector>

namespace dalmiro::f29 {

// The declaration's type as the form prints it: "Tipo de Declaración"
// (Primitiva, Rectificatoria) and "Corrige a Folio(s)" (zero or more folios).
// Both empty where the form does not print them.
struct Filing {
    std::string tipo;
    std::vector<std::string> corrected_folios;
    bool operator==(const Filing&) const = default;
};

// What reading a declaration from an image (a scan, by OCR) leaves to be
// verified against the image by a person.
struct ImageReading {
    // The codes of the lines whose code or amount was not read with
    // certainty, or that a relation of the form's arithmetic that does not
    // hold involves; each once, in the order found.
    std::vector<std::string> doubtful_codes;
    // Codes and amounts the image shows, read without certainty, that no line
    // holds: a line that may have been lost.
    std::vector<std::string> loose_values;
    bool identity_sure = true;  // folio, RUT and period read with certainty
    // Nothing to verify: every line and the identity read with certainty.
    bool sure() const { return doubtful_codes.empty() && loose_values.empty() && identity_sure; }
    bool operator==(const ImageReading&) const = default;
};

// What one reading found of one declaration. Each part holds its result or,
// when it failed, the kind and fields of its failure, so that a caller can
// report either.
struct Declaration {
    int first_page = 1, last_page = 1;  // 1-based pages of the document
    std::optional<Identity> identity;
    // When the identity could not be read, or when the file itself is at fault
    // (damaged): the identity read stays then, for the caller to show.
    std::optional<ReadFailure> identity_failure;
    std::optional<Sections> sections;
    // When a page's tables could not be read (sections is then empty), or when
    // the text shows code lines no table gave (lost_lines: the sections read
    // stay, for the caller to show).
    std::optional<ReadFailure> tables_failure;
    Filing filing;
    // Set when the declaration was read from an image, not from a text layer.
    std::optional<ImageReading> image;

    // The failure that stops a run at this declaration, if any: the
    // identity's, which counts first, or the tables'.
    const ReadFailure* failure() const;
    // The identity, or PdfError with its failure.
    const Identity& identity_or_throw() const;
    // The code lists, or PdfError with the failure of the identity (which
    // counts first) or of the tables.
    const Sections& sections_or_throw() const;
};

// A month of a Carpeta Tributaria that says "No se registra declaración para
// este período": its period (yyyymm, from the month's header, which may stand
// on an earlier page) and the page of that text.
struct MissingMonth {
    std::string periodo;
    int page = 0;
    bool operator==(const MissingMonth&) const = default;
};

// Everything one PDF holds.
struct Document {
    int page_count = 0;
    // The file's own failure: it cannot be opened, it is damaged, or it holds
    // no declaration (declarations is then empty unless it is damaged).
    std::optional<ReadFailure> failure;
    std::vector<Declaration> declarations;  // in page order
    std::vector<MissingMonth> missing_months;  // in page order
    std::optional<std::string> emitter_rut;  // a Carpeta's "RUT del Emisor", as printed
    bool dossier = false;  // a Carpeta Tributaria: its cover says "CARPETA TRIBUTARIA"
};

struct ReadOptions {
    // A long document's pages are read by up to this many threads, each with
    // the document open on its own MuPDF context.
    unsigned threads = 1;
    // Compares each page's text with what its tables gave (lost_lines). Off
    // only to measure what it costs.
    bool find_lost_lines = true;
    // The folder of the OCR's language data (UTF-8), as find_tessdata_dir
    // (scan_reading.hpp) gives it; empty when pages without text are not to
    // be read.
    std::string tessdata_dir;
};

// Opens the PDF once per reading thread. The first page is interpreted once
// for both its text and its table objects where its coordinates allow, every
// page once. Never throws for what is in the file: failures land in the
// result, with their kind. Running out of memory is not the file's:
// std::bad_alloc propagates.
//
// The first page is identified by the staged search (corner, its numbers,
// the whole page); a later page starts a declaration of its own only when it
// shows the identity box ("FOLIO [07] …", "RUT [03] …", "PERIODO [15]
// yyyymm"). A document whose first page is its only identity page is one
// declaration over all its pages. In a document of several, a page without
// the box continues the declaration before it when it holds a code list, and
// belongs to no declaration otherwise (a cover, a month without declaration,
// an F22).
Document read_document(const std::string& path, const ReadOptions& options = {});

// The document's first declaration; when the document holds none, one that
// carries the document's failure as its identity failure, with the code
// lists of all its pages.
Declaration read_declaration(const std::string& path);

}  // namespace dalmiro::f29
