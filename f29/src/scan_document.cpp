// A PDF whose pages are images, read page by page by OCR into the same
// document a text PDF gives, with what OCR made of each row.

#include "document_assembly.hpp"
#include "f29/scan_reading.hpp"
#include "identity_search.hpp"
#include "mupdf_support.hpp"
#include "ocr_engine.hpp"
#include "page_reading.hpp"
#include "page_text.hpp"
#include "scan_page.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <regex>
#include <set>
#include <utility>

namespace dalmiro::f29 {
namespace {

ReadFailure failure_of(ReadFailureKind kind, std::string words = {}) {
    ReadFailure f;
    f.kind = kind;
    f.mupdf_message = std::move(words);
    return f;
}

Box whole_page(const PageContent& page) { return {0, 0, page.width, page.height}; }

Box corner(const PageContent& page) {
    const fz_rect r =
        metadata_area(fz_make_rect(0, 0, static_cast<float>(page.width), static_cast<float>(page.height)));
    return {r.x0, r.y0, r.x1, r.y1};
}

// Fills the fields still missing from the identity box's rows.
void fill_from_box(IdentityFields& fields, const IdentityFields& box) {
    if (!fields.folio) fields.folio = box.folio;
    if (!fields.rut) fields.rut = box.rut;
    if (!fields.periodo) fields.periodo = box.periodo;
}

// The identity from the corner's characters, then from the identity box's
// rows; then from the text printed outside the tables in the corner; then,
// on a page with a code table, from that of the whole page.
IdentityFields identity_of(PageScanner& scanner) {
    const Box area = corner(scanner.content());
    const auto nothing = [] { return std::string(); };
    IdentityFields fields = search_identity(scanner.text_in(area), nothing);
    fill_from_box(fields, scanner.identity_box());
    if (fields.complete()) return fields;
    scanner.read_free_text(area);
    if (scanner.scan().code_tables == 0) return search_identity(scanner.text_in(area), nothing);
    return search_identity(scanner.text_in(area), [&] {
        const Box page = whole_page(scanner.content());
        scanner.read_free_text(page);
        return scanner.text_in(page);
    });
}

// Of the cells holding `value`, the least confident; null when none does.
const ScannedCell* cell_holding(const PageScan& scan, const std::string& value) {
    const ScannedCell* found = nullptr;
    for (const ScannedCell& c : scan.cells)
        if (c.text.find(value) != std::string::npos && (found == nullptr || c.confidence < found->confidence))
            found = &c;
    return found;
}

// A RUT as the form prints it ("76.154.263-K") whose check digit is the one
// its number gives (modulo 11): a RUT read with a digit lost or changed is
// seldom one.
bool is_valid_rut(const std::string& rut) {
    static const std::regex printed("([0-9]{1,2})\\.([0-9]{3})\\.([0-9]{3})-([0-9K])");
    std::smatch m;
    if (!std::regex_match(rut, m, printed)) return false;
    const std::string number = m[1].str() + m[2].str() + m[3].str();
    int sum = 0, factor = 2;
    for (auto it = number.rbegin(); it != number.rend(); ++it) {
        sum += (*it - '0') * factor;
        factor = factor == 7 ? 2 : factor + 1;
    }
    const int digit = 11 - sum % 11;
    const char expected = digit == 11 ? '0' : digit == 10 ? 'K' : static_cast<char>('0' + digit);
    return m[4].str()[0] == expected;
}

bool is_valid_periodo(const std::string& periodo) {
    static const std::regex yyyymm("20[0-9]{2}(0[1-9]|1[0-2])");
    return std::regex_match(periodo, yyyymm);
}

// Below this resolution of the scan the folio's digits are too small to be
// sure of: OCR has been seen reading an 8 as a 6 with all its confidence, and
// a folio has no check digit that would tell.
constexpr double kSureIdentityDpi = 250;

bool identity_is_sure(const PageScan& scan, const Identity& identity) {
    if (scan.dpi < kSureIdentityDpi) return false;
    if (!is_valid_rut(identity.rut) || !is_valid_periodo(identity.periodo)) return false;
    for (const std::string* value : {&identity.folio, &identity.rut, &identity.periodo}) {
        const ScannedCell* cell = cell_holding(scan, *value);
        if (cell == nullptr || !cell->sure()) return false;
    }
    return true;
}

bool same_row(const CellBox& a, const CellBox& b) {
    return std::abs(a.top - b.top) < 1 && std::abs(a.bottom - b.bottom) < 1;
}

bool holds_code(const ScannedCell& c) { return c.kind == ScanCellKind::codigo || c.kind == ScanCellKind::number; }
bool holds_value(const ScannedCell& c) { return c.kind == ScanCellKind::valor || c.kind == ScanCellKind::number; }

// A code and its value belong to one list: no other code stands between
// them (a list's heading read short pairs a code with the next list's value).
bool another_code_between(const PageScan& scan, const ScannedCell& code, const ScannedCell& value) {
    const double from = std::min(code.box.x1, value.box.x1);
    const double to = std::max(code.box.x0, value.box.x0);
    return std::any_of(scan.cells.begin(), scan.cells.end(), [&](const ScannedCell& c) {
        return &c != &code && c.kind == ScanCellKind::codigo && same_row(c.box, code.box) && c.box.x0 >= from &&
               c.box.x1 <= to;
    });
}

// Calls visit(scan, code, value) for each code cell and value cell of the
// pages, on one row, that read as the row's code and value.
template <typename Visit>
void each_pair_of(const std::vector<PageScan>& pages, const CodeRow& row, Visit&& visit) {
    for (const PageScan& scan : pages)
        for (const ScannedCell& code : scan.cells) {
            if (!holds_code(code) || code.text != row.codigo) continue;
            for (const ScannedCell& value : scan.cells)
                if (&value != &code && holds_value(value) && value.text == row.valor && same_row(code.box, value.box) &&
                    !another_code_between(scan, code, value))
                    visit(scan, code, value);
        }
}

// What OCR made of the cells of a code row: a row of the pages whose code
// cell and value cell read as the row's code and value (the least sure of
// them when several do).
RowReading reading_of(const std::vector<PageScan>& pages, const CodeRow& row) {
    RowReading best;
    bool found = false;
    each_pair_of(pages, row, [&](const PageScan& scan, const ScannedCell& code, const ScannedCell& value) {
        RowReading r;
        r.codigo = code.confidence;
        r.valor = value.confidence;
        r.glosa = 100;
        for (const ScannedCell& glosa : scan.cells)
            if (glosa.kind == ScanCellKind::text && same_row(glosa.box, code.box) && !glosa.text.empty())
                r.glosa = std::min(r.glosa, glosa.confidence);
        r.well_read = code.well_formed && code.matches_ink && value.well_formed && value.matches_ink;
        r.sure = code.sure() && value.sure();
        if (!found || (best.sure && !r.sure)) best = r;
        found = true;
    });
    return best;
}

std::vector<RowReading> readings_of(const std::vector<PageScan>& pages, const RowList& rows) {
    std::vector<RowReading> out;
    out.reserve(rows.size());
    for (const CodeRow& row : rows) out.push_back(reading_of(pages, row));
    return out;
}

bool in_rows(const ScannedCell& cell, const Sections& sections) {
    for (const RowList* rows : {&sections.right, &sections.left, &sections.payment})
        for (const CodeRow& row : *rows)
            if (cell.text == row.codigo || cell.text == row.valor) return true;
    return false;
}

// The value cells some row was read from.
std::set<const ScannedCell*> values_of_rows(const std::vector<PageScan>& pages, const Sections& sections) {
    std::set<const ScannedCell*> used;
    for (const RowList* rows : {&sections.right, &sections.left, &sections.payment})
        for (const CodeRow& row : *rows)
            each_pair_of(pages, row,
                         [&](const PageScan&, const ScannedCell&, const ScannedCell& value) { used.insert(&value); });
    return used;
}

// The codes and amounts read without certainty that no row holds, and the
// amounts of a list's lines that gave no row (a code misread as a word, a
// row the text reader could not take), however sure.
std::vector<ScannedCell> unsure_outside_rows(const std::vector<PageScan>& pages, const Sections& sections) {
    const std::set<const ScannedCell*> used = values_of_rows(pages, sections);
    std::vector<ScannedCell> out;
    for (const PageScan& scan : pages)
        for (const ScannedCell& c : scan.cells) {
            if (c.text.empty() || !(holds_code(c) || holds_value(c))) continue;
            if ((!c.sure() && !in_rows(c, sections)) || (c.line_amount && !used.contains(&c))) out.push_back(c);
        }
    return out;
}

// The scans of a declaration's pages.
std::vector<PageScan> pages_of(const Declaration& d, const std::vector<PageScan>& pages) {
    std::vector<PageScan> out;
    for (int p = d.first_page; p <= d.last_page && p <= static_cast<int>(pages.size()); ++p)
        out.push_back(pages[static_cast<std::size_t>(p - 1)]);
    return out;
}

// Reads one page; the first gives the identity by the staged search, the
// others by their identity box. A page with a code table or an identity is
// an F29's image.
PageReading read_scanned_page(const PdfDocument& doc, int index, OcrEngine& engine, const ReadOptions& options,
                              ScannedDocument& out) {
    PageReading reading;
    reading.number = index + 1;
    try {
        const PdfPage page(doc, index);
        PageScanner scanner(page_image(page), engine);
        bool identified = false;
        if (index == 0) {
            const IdentityFields fields = identity_of(scanner);
            identified = fields.complete();
            if (identified)
                reading.identity = complete_identity(fields);
            else
                reading.identity_failure = failure_of(ReadFailureKind::no_declaration);
        }
        read_page_content(scanner.content(), options.find_lost_lines, reading);
        // A later page's box, where the text of its lines misses a word (a box
        // number misread): from the box's rows.
        if (index > 0 && !reading.identity && scanner.identity_box().complete())
            reading.identity = complete_identity(scanner.identity_box());
        // A box that cannot be read must not pass for a page of the
        // declaration before it: the page fails instead.
        if (index > 0 && !reading.identity && scanner.shows_identity_box()) {
            reading.failure = failure_of(ReadFailureKind::tables_unreadable);
            reading.failure->page = reading.number;
        }
        if (scanner.scan().code_tables > 0 || identified || reading.identity) out.form_image = true;
        out.pages.push_back(scanner.scan());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const MupdfError& e) {
        reading.failure = failure_of(ReadFailureKind::tables_unreadable, e.mupdf_message);
        reading.failure->page = reading.number;
        out.pages.emplace_back();
    } catch (const std::exception& e) {
        reading.failure = failure_of(ReadFailureKind::tables_unreadable, e.what());
        reading.failure->page = reading.number;
        out.pages.emplace_back();
    }
    return reading;
}

// A page of code lists without an identity, that no declaration before it
// goes on to (its identity box not found: a Carpeta's month whose box did
// not read), would give its lines to none: it fails instead, which names it.
void fail_pages_of_no_declaration(std::vector<PageReading>& pages) {
    bool open = false;
    for (PageReading& p : pages) {
        if (p.identity) {
            open = true;
        } else if (p.holds_code_list && !p.failure && !open) {
            p.failure = failure_of(ReadFailureKind::tables_unreadable);
            p.failure->page = p.number;
        } else if (!p.holds_code_list && !p.failure) {
            open = false;
        }
    }
}

}  // namespace

ScannedDocument read_scanned_document(const std::string& path, const ReadOptions& options) {
    ScannedDocument out;
    OcrEngine* engine = nullptr;
    try {
        engine = &thread_ocr_engine(options.tessdata_dir);
    } catch (const OcrUnavailable& e) {
        out.document.failure = failure_of(ReadFailureKind::no_text_layer, e.what());
        return out;
    }
    std::unique_ptr<PdfDocument> doc;
    try {
        doc = std::make_unique<PdfDocument>(thread_context(), path, PagesNeeded::required);
    } catch (const MupdfError& e) {
        out.document.failure = failure_of(e.kind, e.mupdf_message);
        return out;
    }
    out.document.page_count = doc->page_count();
    // Until an F29's image shows, the pages are read while they hold tables
    // (a Carpeta's cover): a blank page or a photo ends the reading.
    std::vector<PageReading> pages;
    for (int i = 0; i < doc->page_count(); ++i) {
        pages.push_back(read_scanned_page(*doc, i, *engine, options, out));
        if (!out.form_image && out.pages.back().tables == 0) break;
    }
    if (!out.form_image && pages.front().identity_failure)
        pages.front().identity_failure->kind = ReadFailureKind::no_text_layer;
    fail_pages_of_no_declaration(pages);
    const int page_count = out.document.page_count;
    out.document = assemble_document(pages);
    out.document.page_count = page_count;
    if (doc->repaired()) out.document.failure = failure_of(ReadFailureKind::damaged);
    for (Declaration& d : out.document.declarations) {
        DeclarationReadings r;
        const std::vector<PageScan> scans = pages_of(d, out.pages);
        if (d.sections) {
            r.right = readings_of(scans, d.sections->right);
            r.left = readings_of(scans, d.sections->left);
            r.payment = readings_of(scans, d.sections->payment);
        }
        if (d.identity && !scans.empty()) r.identity_sure = identity_is_sure(scans.front(), *d.identity);
        if (d.sections) r.unsure_cells = unsure_outside_rows(scans, *d.sections);
        r.code_table_unread =
            std::any_of(scans.begin(), scans.end(), [](const PageScan& p) { return p.unread_code_tables > 0; });
        // A code table whose heading cannot be read gives none of its lines,
        // and a declaration without any code table read gives no line at
        // all: it fails rather than lose them in silence.
        const bool no_code_table =
            std::none_of(scans.begin(), scans.end(), [](const PageScan& p) { return p.code_tables > 0; });
        if ((r.code_table_unread || no_code_table) && !d.failure())
            d.tables_failure = failure_of(ReadFailureKind::image_table_unreadable);
        out.readings.push_back(std::move(r));
    }
    return out;
}

}  // namespace dalmiro::f29
