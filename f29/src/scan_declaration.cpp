// A declaration scanned to an image-only PDF, read page by page by OCR into
// the identity and code rows a text PDF gives, with the confidence of each.

#include "f29/identity_search.hpp"
#include "f29/scan_reading.hpp"
#include "mupdf_support.hpp"
#include "ocr_engine.hpp"
#include "page_text.hpp"
#include "scan_page.hpp"
#include "section_reader.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace dalmiro::f29 {
namespace {

// Keeps the bare reason beside the message that failure_in makes from it and the path.
ReadFailure file_failure(const std::string& path, ReadFailureKind kind, const std::string& reason) {
    return {kind, reason, failure_in(path, reason)};
}

Box whole_page(const PageContent& page) { return {0, 0, page.width, page.height}; }

// Uses the same fractions of the page as the text reader, so both look for the identity in the
// same place.
Box corner(const PageContent& page) {
    const fz_rect r =
        metadata_area(fz_make_rect(0, 0, static_cast<float>(page.width), static_cast<float>(page.height)));
    return {r.x0, r.y0, r.x1, r.y1};
}

// The identity from the corner's characters; then from the text printed
// outside the tables in the corner; then from that of the whole page.
IdentityFields identity_of(PageScanner& scanner) {
    const Box area = corner(scanner.content());
    // An empty fallback keeps this first search to the corner, so the slower free-text reading
    // starts only when a field is still missing.
    const auto nothing = [] { return std::string(); };
    IdentityFields fields = search_identity(scanner.text_in(area), nothing);
    if (fields.complete()) return fields;
    scanner.read_free_text(area);
    // The fallback is a callable so that the whole page is read only if search_identity asks for
    // more text.
    return search_identity(scanner.text_in(area), [&] {
        const Box page = whole_page(scanner.content());
        scanner.read_free_text(page);
        return scanner.text_in(page);
    });
}

// Of the cells holding `value`, the least confident; null when none does.
const ScannedCell* cell_holding(const PageScan& scan, const std::string& value) {
    // A value can stand in several cells, and the weakest reading decides: with confidences 96 and
    // 71 the second cell is returned. On a tie the first one stays.
    const ScannedCell* found = nullptr;
    for (const ScannedCell& c : scan.cells)
        if (c.text.find(value) != std::string::npos && (found == nullptr || c.confidence < found->confidence))
            found = &c;
    return found;
}

// Each of the three values must stand whole within one cell, and the least confident cell holding
// it must be sure. A value split over two cells therefore makes the identity unsure.
bool identity_is_sure(const PageScan& scan, const Identity& identity) {
    for (const std::string* value : {&identity.folio, &identity.rut, &identity.periodo}) {
        const ScannedCell* cell = cell_holding(scan, *value);
        if (cell == nullptr || !cell->sure()) return false;
    }
    return true;
}

// Both edges must agree to less than one unit: tops of 100 and 100.6 match, 100 and 101 do not. A
// taller cell that merely shares the top edge is not on the row.
bool same_row(const Box& a, const Box& b) { return std::abs(a.top - b.top) < 1 && std::abs(a.bottom - b.bottom) < 1; }

// What OCR made of the cells of a code row: the row of the page whose code
// cell and value cell read as the row's code and value.
RowReading reading_of(const PageScan& scan, const CodeRow& row) {
    // Returned with its default values when no pair of cells matches the row.
    RowReading best;
    bool found = false;
    for (const ScannedCell& code : scan.cells) {
        if (code.kind != ScanCellKind::codigo || code.text != row.codigo) continue;
        for (const ScannedCell& value : scan.cells) {
            if (value.kind != ScanCellKind::valor || value.text != row.valor || !same_row(code.box, value.box))
                continue;
            RowReading r;
            r.codigo = code.confidence;
            r.valor = value.confidence;
            // Lowered to the weakest text cell lying between the code and the value; with no such
            // cell it stays at 100. It does not enter into well_read or sure, which rest on the
            // code and the value alone.
            r.glosa = 100;
            for (const ScannedCell& glosa : scan.cells)
                if (glosa.kind == ScanCellKind::text && same_row(glosa.box, code.box) && glosa.box.x0 >= code.box.x1 &&
                    glosa.box.x1 <= value.box.x0)
                    r.glosa = std::min(r.glosa, glosa.confidence);
            r.well_read = code.well_formed && code.matches_ink && value.well_formed && value.matches_ink;
            r.sure = code.sure() && value.sure();
            // When several pairs match, the first is kept unless it is sure and a later one is
            // not, so a doubtful reading is never hidden by a sure twin.
            if (!found || (best.sure && !r.sure)) best = r;
            found = true;
        }
    }
    return best;
}

// Covers the rows from index `from` on, in order, so that out[i] goes on describing rows[i].
void append_readings(const PageScan& scan, const RowList& rows, std::size_t from, std::vector<RowReading>& out) {
    for (std::size_t i = from; i < rows.size(); ++i) out.push_back(reading_of(scan, rows[i]));
}

// Reads every page; the first gives the identity.
void read_pages(const std::string& path, const PdfDocument& doc, OcrEngine& engine, ScannedDeclaration& out) {
    Declaration& d = out.declaration;
    Sections sections;
    for (int i = 0; i < doc.page_count(); ++i) {
        const PdfPage page(doc, i);
        PageScanner scanner(page_image(page), engine);
        if (i == 0) {
            const IdentityFields fields = identity_of(scanner);
            // Either a code table or a complete identity is enough to take the image for the form.
            out.form_image = scanner.scan().code_tables > 0 || fields.complete();
            if (!out.form_image) {
                // Without either, reading stops after the first page; the sections are set but
                // empty, and that page's scan is kept.
                d.identity_failure = file_failure(path, ReadFailureKind::no_text_layer, kNoIdentity);
                out.pages.push_back(scanner.scan());
                d.sections = std::move(sections);
                return;
            }
            if (fields.complete()) {
                d.identity = complete_identity(fields);
                out.identity_sure = identity_is_sure(scanner.scan(), *d.identity);
            } else {
                d.identity_failure = file_failure(path, ReadFailureKind::no_declaration, kNoIdentity);
            }
        }
        // The sizes before the page's rows are added mark where they begin, so each row is
        // compared only with the scan of the page it came from.
        const std::size_t right_before = sections.right.size();
        const std::size_t left_before = sections.left.size();
        append_page_sections(scanner.content(), sections);
        append_readings(scanner.scan(), sections.right, right_before, out.right);
        append_readings(scanner.scan(), sections.left, left_before, out.left);
        out.pages.push_back(scanner.scan());
    }
    // Set only once every page has been read; an exception on the way leaves the rows to the
    // caller's cleanup.
    d.sections = std::move(sections);
}

}  // namespace

// The OCR engine is obtained before the file is opened, so without it both the identity and the
// tables fail for that reason and the PDF is not touched.
ScannedDeclaration read_scanned_declaration(const std::string& path, const ReadOptions& options) {
    ScannedDeclaration out;
    Declaration& d = out.declaration;
    OcrEngine* engine = nullptr;
    try {
        engine = &thread_ocr_engine(options.tessdata_dir);
    } catch (const OcrUnavailable& e) {
        d.identity_failure = file_failure(path, ReadFailureKind::no_text_layer, e.what());
        d.tables_failure = ReadFailure{ReadFailureKind::no_text_layer, e.what(), e.what()};
        return out;
    }
    std::unique_ptr<PdfDocument> doc;
    try {
        doc = std::make_unique<PdfDocument>(thread_context(), path, PagesNeeded::required);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so it needs its own handler first; otherwise
        // running out of memory would be reported as a fault of the file.
        throw;
    } catch (const std::exception&) {
        // Not a readable PDF: the text reader tells what it is.
        out.declaration = read_declaration(path);
        return out;
    }
    try {
        read_pages(path, *doc, *engine, out);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // An identity, or a failure already recorded for it, survives an error on a later page.
        if (!d.identity && !d.identity_failure)
            d.identity_failure = file_failure(path, ReadFailureKind::first_page_unreadable, e.what());
        // Rows and readings are dropped together, so no partial list passes for a whole one and
        // the two stay in step. Scans of the pages already finished remain in out.pages.
        d.sections.reset();
        out.right.clear();
        out.left.clear();
        d.tables_failure = ReadFailure{ReadFailureKind::tables_unreadable, e.what(), e.what()};
    }
    return out;
}

}  // namespace dalmiro::f29
