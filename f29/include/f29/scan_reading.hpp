#pragma once
// Reading declarations scanned to image-only PDFs: each page's image is
// straightened, its ruling lines give the cells of the identity box and of
// the Código/Glosa/Valor tables, and Tesseract reads each cell as what it may
// hold. The rows come out as for a text PDF, each with the engine's
// confidence, so that every amount the machine is unsure of can be named.

#include "f29/code_row.hpp"
#include "f29/declaration.hpp"

#include <string>
#include <vector>

namespace dalmiro::f29 {

// The folder of the language data shipped with the program whose executable
// is `program_path` (UTF-8): tessdata/ beside it, ../share/dalmiro/tessdata
// (installed), or ../tessdata (the build tree), the first that holds
// spa.traineddata; empty when none does.
std::string find_tessdata_dir(const std::string& program_path);

// Below this confidence (Tesseract's, 0 to 100, of the cell's least certain
// character) a cell's reading is not sure.
inline constexpr float kSureConfidence = 98;

// What a cell is read as.
enum class ScanCellKind {
    text,  // a glosa, a heading, a label: Spanish text
    codigo,  // under a "Código" heading: digits
    valor,  // under a "Valor" heading: digits, dots, a comma, a minus sign
    number,  // elsewhere, a cell whose text is a number (the identity, the payment block)
    sign,  // the payment block's sign: "+", "-" or "="
};

// Where a cell stands: points from the top-left corner of the straightened
// page.
struct CellBox {
    double x0 = 0, top = 0, x1 = 0, bottom = 0;
};

// One cell as read from the image.
struct ScannedCell {
    CellBox box;
    ScanCellKind kind = ScanCellKind::text;
    std::string text;  // as read; empty when the cell holds no ink
    float confidence = 0;  // of its least certain character; 100 for an empty cell
    // The text has the form its kind asks for: a code of digits, an amount
    // "1.234.567", "-4.750", "10.000,5" or a rate "0,25", "1.5".
    bool well_formed = true;
    // A number has as many characters as the cell has blobs of ink (each
    // digit, dot, comma or minus sign is one): none was lost or made up.
    bool matches_ink = true;
    // The amount of a line of a code list or of the payment block: a line
    // the declaration must hold, however sure its reading.
    bool line_amount = false;
    // Read with enough confidence, well formed and matching the ink.
    bool sure() const { return well_formed && matches_ink && confidence >= kSureConfidence; }
};

// What the reading of one page measured.
struct PageScan {
    double dpi = 0;  // of the image read
    double skew_degrees = 0;  // the page's turn (clockwise), measured and undone
    int rulings = 0;  // ruling lines found
    int tables = 0;  // tables they form
    int code_tables = 0;  // tables with a Código/Glosa/Valor heading
    // Tables whose first rows show a heading's label without a heading the
    // reader can use (a ruling between its labels not found): a code list
    // that may be lost.
    int unread_code_tables = 0;
    // In the code tables: the horizontal rulings, and the lines of text the
    // image shows (each code row is one), headings included.
    int code_table_rulings = 0;
    int code_table_text_lines = 0;
    std::vector<ScannedCell> cells;  // every cell read, table by table, row by row
};

// The confidence of the cells of one code row.
struct RowReading {
    float codigo = 0, glosa = 0, valor = 0;
    // Its code and value are well formed and match their ink.
    bool well_read = false;
    // And were read with at least kSureConfidence.
    bool sure = false;
};

// What OCR made of one declaration: a reading per code row, parallel to
// its sections' lists.
struct DeclarationReadings {
    std::vector<RowReading> right, left, payment;
    // The cells of folio, RUT and period are sure, the RUT's check digit is
    // its number's and the period a month.
    bool identity_sure = false;
    // Codes and amounts on its pages read without certainty that no row
    // holds: a line that may have been lost (a code misread, a value read as
    // none), to be named with the rows in doubt.
    std::vector<ScannedCell> unsure_cells;
    // A page of it shows a code list that could not be read (PageScan).
    bool code_table_unread = false;
};

// One reading of a PDF whose pages are images: the same document as
// read_document gives for a text PDF, with what OCR made of each row.
struct ScannedDocument {
    Document document;
    // The first page is an F29's image: a code table or the identity found.
    // A blank page or a photo is not; the document then fails as
    // ReadFailureKind::no_text_layer.
    bool form_image = false;
    std::vector<DeclarationReadings> readings;  // parallel to document.declarations
    std::vector<PageScan> pages;  // one per page read
};

// Reads every page of the PDF by OCR, with the calling thread's engine for
// options.tessdata_dir. Failures land in the document as for read_document;
// language data that cannot be loaded fails it as no_text_layer, with the
// reason in mupdf_message.
ScannedDocument read_scanned_document(const std::string& path, const ReadOptions& options);

}  // namespace dalmiro::f29
