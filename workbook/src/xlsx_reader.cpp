// Reading an XLSX file back into the model with libzip and pugixml. Only what
// the model holds is read; anything else in the file is ignored. Every defect
// of the file ends in a WorkbookError, never in a crash.
#include "xlsx_reader.hpp"

#include "package_layout.hpp"
#include "text/utf8_path.hpp"
#include "workbook/model.hpp"
#include "xlsx_parts.hpp"
#include "zip_parts.hpp"

#include <pugixml.hpp>
#include <zip.h>

#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dalmiro::workbook {
namespace fs = std::filesystem;

namespace {

// A limit against hostile files: a sheet that would need more cell slots than
// this in the model is refused (as is a part larger than max_part_size).
constexpr std::size_t max_cell_slots = 2'000'000;

// Turns one package into one Workbook. read_file() or read_bytes() opens the archive into zip_,
// then read() follows the relationships from the package root to the workbook part and from there
// to shared strings, styles and sheets. The string and style tables fill shared_ and styles_
// first, because read_cell() resolves indexes into both. Defects go through invalid(), which
// throws. An instance serves one read: the tables are appended to or replaced but not reset at the
// start.
class Reader {
public:
    // `path`: the file read, or the name a package in memory is shown by.
    explicit Reader(const fs::path& path) : path_(path) {}

    Workbook read_file() {
        open_zip();
        return read();
    }

    // The source is created without taking ownership of the bytes, so `bytes` must live as long as
    // this Reader.
    Workbook read_bytes(const std::string& bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        zip_t* z = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
        // The message belongs to the error object, so it is copied before zip_error_fini()
        // releases it.
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (!z) {
            // libzip takes over the source only when the open succeeds; after a failed open it is
            // still ours to free.
            if (source) zip_source_free(source);
            invalid(reason);
        }
        zip_.reset(z);
        return read();
    }

private:
    // A package without sheets, a sheet with an empty name, an unknown relationship id and a
    // repeated name are all refused. Missing shared strings or styles are not: their tables just
    // stay empty.
    Workbook read() {
        std::string workbook_part = find_workbook_part();
        pugi::xml_document doc = parse(workbook_part, true);
        pugi::xml_node workbook = doc.child("workbook");
        if (!workbook) invalid("falta el elemento workbook");
        // Relationship targets are resolved against the folder of the workbook part, so this needs
        // the part name found above.
        auto targets = read_relationships(relationships_part_of(workbook_part), folder_of(workbook_part));
        read_shared_strings(targets);
        read_styles(targets);

        Workbook book;
        for (pugi::xml_node sheet : workbook.child("sheets").children("sheet")) {
            std::string name = sheet.attribute("name").value();
            std::string rid = relationship_id(sheet);
            auto it = targets.by_id.find(rid);
            if (name.empty() || it == targets.by_id.end()) invalid("la hoja \"" + name + "\" no tiene contenido");
            if (book.find(name)) invalid("dos hojas se llaman \"" + name + "\"");
            // The sheet joins the book before it is read, and read_sheet() fills it in place. The
            // reference from back() is used only for this call, since the next emplace_back() may
            // move the sheets.
            book.sheets.emplace_back(name);
            read_sheet(it->second, book.sheets.back());
        }
        if (book.sheets.empty()) invalid("no tiene hojas");
        // activeTab counts from 0. With 3 sheets, 2 selects the last one, while 3 or -1 falls back
        // to the first sheet instead of failing the load.
        int active = workbook.child("bookViews").child("workbookView").attribute("activeTab").as_int(0);
        book.active = (active >= 0 && active < static_cast<int>(book.sheets.size())) ? active : 0;
        return book;
    }

    // Being [[noreturn]], it can end a branch in functions that return a value. Only the file name
    // goes into the error, not its folder.
    [[noreturn]] void invalid(const std::string& reason) const {
        throw WorkbookError({.kind = WorkbookErrorKind::not_a_workbook,
                             .file = text::utf8_from_path(path_.filename()),
                             .reason = reason});
    }

    void open_zip() {
        int error = 0;
        zip_t* z = zip_open(text::utf8_from_path(path_).c_str(), ZIP_RDONLY, &error);
        if (!z) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            const std::string reason = zip_error_strerror(&ze);
            zip_error_fini(&ze);
            // Failures to find, open or read the file are reported as cannot_open; every other
            // libzip error means that the content is not a usable archive and ends in invalid().
            if (error == ZIP_ER_OPEN || error == ZIP_ER_NOENT || error == ZIP_ER_READ)
                throw WorkbookError({.kind = WorkbookErrorKind::cannot_open,
                                     .file = text::utf8_from_path(path_.filename()),
                                     .reason = reason});
            invalid(reason);
        }
        zip_.reset(z);
    }

    // The bytes of one part of the package; nothing when it is absent.
    std::optional<std::string> read(const std::string& name) const {
        // An absent part passes through as nullopt for the caller to judge; a part that is present
        // but unreadable becomes a WorkbookError here, so UnreadablePart does not leave the
        // Reader.
        try {
            return read_part(zip_.get(), name);
        } catch (const UnreadablePart& e) {
            invalid(e.what());
        }
    }

    // An absent optional part gives an empty document. Looking up children in it yields null
    // nodes, so callers loop zero times and need no check of their own. A part that is present but
    // malformed is an error even when it is optional.
    pugi::xml_document parse(const std::string& part, bool required) const {
        pugi::xml_document doc;
        const std::optional<std::string> bytes = read(part);
        if (!bytes) {
            if (required) invalid("falta " + part);
            return doc;
        }
        // load_buffer() parses a copy of its own, so the document stays valid after `bytes` is
        // gone.
        pugi::xml_parse_result result =
            doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default, pugi::encoding_utf8);
        if (!result) invalid(part + ": " + result.description());
        // Must run before anyone looks up an element, because all lookups in this class use names
        // without a prefix.
        strip_namespaces(doc);
        return doc;
    }

    Relationships read_relationships(const std::string& rels_part, const std::string& base_folder) const {
        return relationships_in(parse(rels_part, false), base_folder);
    }

    // The root relationships name the workbook part; when they are absent or lack that kind, the
    // customary path is tried, and parse() reports it if it is missing too.
    std::string find_workbook_part() const {
        Relationships root = read_relationships("_rels/.rels", "");
        auto it = root.by_kind.find("officeDocument");
        return it != root.by_kind.end() ? it->second : "xl/workbook.xml";
    }

    // Text of a string item: plain <t>, or the runs <r><t> of rich text
    // (phonetic runs <rPh> are not part of the text).
    static std::string item_text(pugi::xml_node item) {
        std::string text;
        if (pugi::xml_node t = item.child("t")) text += t.text().get();
        for (pugi::xml_node run : item.children("r")) text += run.child("t").text().get();
        return decode_escapes(text);
    }

    void read_shared_strings(const Relationships& rels) {
        auto it = rels.by_kind.find("sharedStrings");
        if (it == rels.by_kind.end()) return;
        pugi::xml_document doc = parse(it->second, false);
        // Every <si> adds one entry, even an empty one: cells refer to strings by position, so
        // skipping an item would shift all the later ones.
        for (pugi::xml_node si : doc.child("sst").children("si")) shared_.push_back(item_text(si));
    }

    void read_styles(const Relationships& rels) {
        auto it = rels.by_kind.find("styles");
        if (it == rels.by_kind.end()) return;
        pugi::xml_document doc = parse(it->second, false);
        styles_ = read_cell_formats(doc.child("styleSheet"));
    }

    // "B3" -> row 2, column 1. False when the text is no cell reference.
    static bool parse_ref(std::string_view ref, int& row, int& col) {
        std::size_t i = 0;
        long c = 0, r = 0;
        if (i < ref.size() && ref[i] == '$') ++i;
        std::size_t letters = i;
        while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && c <= max_cols) c = c * 26 + (ref[i++] - 'A' + 1);
        if (i == letters || c > max_cols) return false;
        if (i < ref.size() && ref[i] == '$') ++i;
        std::size_t digits = i;
        while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && r <= max_rows) r = r * 10 + (ref[i++] - '0');
        if (i == digits || i != ref.size() || r < 1 || r > max_rows) return false;
        row = static_cast<int>(r - 1);
        col = static_cast<int>(c - 1);
        return true;
    }

    // The whole text must be a number once the surrounding blanks are gone. std::from_chars
    // ignores the locale, so the decimal separator is a point everywhere, but it accepts neither
    // leading blanks nor "+", hence the trimming. Empty text returns false and leaves `value`
    // alone.
    static bool parse_number(std::string_view text, double& value) {
        while (!text.empty() &&
               (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
            text.remove_prefix(1);
        while (!text.empty() &&
               (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        if (text.empty()) return false;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size();
    }

    // A missing s="" attribute means format 0. An index beyond the table gives the plain style
    // rather than an error. The result refers to styles_ or to a static object, so it must be
    // copied if it is to outlive the Reader.
    const Style& style_of(pugi::xml_node c) const {
        static const Style plain;
        std::size_t s = c.attribute("s").as_uint(0);
        return s < styles_.size() ? styles_[s] : plain;
    }

    std::string where(const Sheet& sheet, int row, int col) const {
        return cell_name(row, col) + " de la hoja \"" + sheet.name + "\"";
    }

    // The formula is looked at first, then the t="" attribute decides how <v> is understood.
    // `sheet`, `row` and `col` serve only to name the cell in errors. A cell without a value still
    // carries its style.
    Cell read_cell(pugi::xml_node c, const Sheet& sheet, int row, int col) const {
        Cell cell;
        cell.style = style_of(c);
        std::string_view type = c.attribute("t").value();
        pugi::xml_node v = c.child("v");
        // An <f> without text, as in the dependent cells of a shared formula, does not count as a
        // formula here: the cell goes on to be read by its stored value.
        if (pugi::xml_node f = c.child("f"); f && *f.text().get()) {
            std::string formula = f.text().get();
            if (formula.front() == '=') formula.erase(0, 1);
            cell.kind = Cell::Kind::formula;
            cell.text = std::move(formula);
            double cached = 0;
            // Only a numeric result is kept as the cached value. One that does not parse is
            // dropped without an error, since the formula itself is still good.
            if ((type.empty() || type == "n") && v && parse_number(v.text().get(), cached)) {
                cell.has_cached = true;
                cell.number = cached;
            }
            return cell;
        }
        if (type == "s") {
            if (!v) return cell;
            unsigned long index = 0;
            std::string_view t = v.text().get();
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), index);
            // The index must be made up entirely of digits and lie inside shared_. With 3 shared
            // strings, "2" is the last valid index; "3", "2x" and an empty <v> are refused.
            if (ec != std::errc() || end != t.data() + t.size() || index >= shared_.size())
                invalid("la celda " + where(sheet, row, col) + " remite a un texto que no existe");
            cell.kind = Cell::Kind::text;
            cell.text = shared_[index];
        } else if (type == "inlineStr") {
            if (pugi::xml_node is = c.child("is")) {
                cell.kind = Cell::Kind::text;
                cell.text = item_text(is);
            }
        } else if (type == "str" || type == "d") {  // a formula's text result, an ISO date
            if (v) {
                cell.kind = Cell::Kind::text;
                cell.text = decode_escapes(v.text().get());
            }
        } else if (type == "b") {
            // A boolean becomes the number 1 or 0.
            if (v) cell = Cell::num(v.text().as_bool() ? 1 : 0, cell.style);
        } else if (type == "e") {
            // An error value such as #N/A is kept as its text.
            if (v) cell = Cell::str(v.text().get(), cell.style);
        } else if (v) {
            double number = 0;
            if (!parse_number(v.text().get(), number))
                invalid("la celda " + where(sheet, row, col) + " no tiene un número válido");
            cell.kind = Cell::Kind::number;
            cell.number = number;
        }
        // An empty string counts as no content, but the cell keeps its style.
        if (cell.kind == Cell::Kind::text && cell.text.empty()) cell.kind = Cell::Kind::empty;
        return cell;
    }

    void read_sheet(const std::string& part, Sheet& sheet) const {
        pugi::xml_document doc = parse(part, true);
        pugi::xml_node ws = doc.child("worksheet");
        if (!ws) invalid("la hoja \"" + sheet.name + "\" no tiene el elemento worksheet");
        std::size_t slots = 0;
        int next_row = 0;
        for (pugi::xml_node row : ws.child("sheetData").children("row")) {
            // r="" counts from 1 and may be left out, in which case the row follows the previous
            // one: after r="5", next_row is 5, the default is 6 and the index becomes 5.
            int r = row.attribute("r").as_int(next_row + 1) - 1;
            if (r < 0 || r >= max_rows) invalid("fila fuera de rango en la hoja \"" + sheet.name + "\"");
            next_row = r + 1;
            int next_col = 0;
            for (pugi::xml_node c : row.children("c")) {
                // A cell without r="" takes the place after the previous one. With it, the
                // reference decides both row and column, even against the enclosing <row>.
                int cr = r, cc = next_col;
                if (pugi::xml_attribute ref = c.attribute("r"); ref && !parse_ref(ref.value(), cr, cc))
                    invalid("referencia de celda \"" + std::string(ref.value()) + "\" inválida en la hoja \"" +
                            sheet.name + "\"");
                // Advanced before the cell is skipped or stored, so an absent cell still takes up
                // its position.
                next_col = cc + 1;
                Cell cell = read_cell(c, sheet, cr, cc);
                if (!cell.present()) continue;
                if (sheet.find(cr, cc) == nullptr) {
                    std::size_t width = static_cast<std::size_t>(sheet.col_count(cr));
                    // Charges only what the cell adds to its row: at column 3 of a row with
                    // col_count() 1, that is 4 - 1 = 3 slots. The check comes before set(), so an
                    // oversized sheet is refused before the row grows.
                    if (static_cast<std::size_t>(cc) + 1 > width) slots += static_cast<std::size_t>(cc) + 1 - width;
                    if (slots > max_cell_slots) invalid("la hoja \"" + sheet.name + "\" es demasiado grande");
                }
                sheet.set(cr, cc, std::move(cell));
            }
        }
        read_merges(ws, sheet);
        read_columns(ws, sheet);
        read_pane(ws, sheet);
    }

    void read_merges(pugi::xml_node ws, Sheet& sheet) const {
        for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell")) {
            std::string_view ref = m.attribute("ref").value();
            auto colon = ref.find(':');
            Range range;
            // Without a colon the reference is a single cell, parsed into both corners. "B2:D4"
            // gives rows 1 to 3 and columns 1 to 3. Corners in reverse order are refused, so a
            // stored range has first <= last.
            bool ok =
                colon == std::string_view::npos
                    ? parse_ref(ref, range.first_row, range.first_col) && parse_ref(ref, range.last_row, range.last_col)
                    : parse_ref(ref.substr(0, colon), range.first_row, range.first_col) &&
                          parse_ref(ref.substr(colon + 1), range.last_row, range.last_col);
            if (!ok || range.last_row < range.first_row || range.last_col < range.first_col)
                invalid("rango combinado \"" + std::string(ref) + "\" inválido en la hoja \"" + sheet.name + "\"");
            sheet.merges.push_back(range);
        }
    }

    void read_columns(pugi::xml_node ws, Sheet& sheet) const {
        // The ranges of a valid file never overlap, so they name at most
        // max_cols columns in all; more would only cost time.
        int named = 0;
        for (pugi::xml_node col : ws.child("cols").children("col")) {
            pugi::xml_attribute width = col.attribute("width");
            // An entry without a width is skipped before its range is checked or counted.
            if (!width) continue;
            int first = col.attribute("min").as_int(0), last = col.attribute("max").as_int(0);
            if (first < 1 || last < first || last > max_cols)
                invalid("columnas inválidas en la hoja \"" + sheet.name + "\"");
            // Checked after each addition of at most max_cols, so the sum cannot overflow, and
            // before the loop below does any work for the entry.
            named += last - first + 1;
            if (named > max_cols) invalid("columnas repetidas en la hoja \"" + sheet.name + "\"");
            double w = 0;
            if (!parse_number(width.value(), w)) invalid("ancho de columna inválido en la hoja \"" + sheet.name + "\"");
            // min and max count from 1 and include both ends, while col_widths counts from 0:
            // min="2" max="4" sets 1, 2 and 3.
            for (int c = first; c <= last; ++c) sheet.col_widths[c - 1] = w;
        }
    }

    void read_pane(pugi::xml_node ws, Sheet& sheet) const {
        pugi::xml_node pane = ws.child("sheetViews").child("sheetView").child("pane");
        std::string_view state = pane.attribute("state").value();
        // Only frozen panes give xSplit and ySplit as counts of columns and rows; for a plain
        // split they are distances, so those panes are ignored.
        if (!pane || (state != "frozen" && state != "frozenSplit")) return;
        double x = 0, y = 0;
        // The results are not checked on purpose of the defaults: a missing attribute leaves its
        // split at 0.
        parse_number(pane.attribute("xSplit").value(), x);
        parse_number(pane.attribute("ySplit").value(), y);
        // Written as a negated range so that NaN, which std::from_chars can produce, is refused
        // before the conversion to int.
        if (!(x >= 0 && x < max_cols && y >= 0 && y < max_rows)) return;
        // The counts of frozen rows and columns are also the index of the first cell that scrolls:
        // ySplit="2" and xSplit="1" give row 2, column 1, that is B3.
        CellRef top_left{static_cast<int>(y), static_cast<int>(x)};
        // With nothing split in either direction, topLeftCell is the remaining source; if it does
        // not parse, the sheet stays unfrozen.
        if (x <= 0 && y <= 0) {
            int r = 0, c = 0;
            if (!parse_ref(pane.attribute("topLeftCell").value(), r, c)) return;
            top_left = {r, c};
        }
        if (top_left.row < 0 || top_left.row >= max_rows || top_left.col < 0 || top_left.col >= max_cols) return;
        sheet.freeze = top_left;
    }

    fs::path path_;
    // Discarded with the Reader, so the package is never written to.
    ZipArchive zip_;
    // Indexed by the <v> of cells with t="s".
    std::vector<std::string> shared_;
    // Indexed by the s="" attribute of cells.
    std::vector<Style> styles_;
};

}  // namespace

namespace {

// Runs the whole read, construction of the Reader included, and turns running out of memory into a
// WorkbookError, so callers have one exception type to handle for an oversized file. A
// WorkbookError passes through unchanged.
template <typename Read>
Workbook load_by(const fs::path& path, Read&& read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw WorkbookError({.kind = WorkbookErrorKind::not_a_workbook,
                             .file = text::utf8_from_path(path.filename()),
                             .reason = "no cabe en memoria"});
    }
}

}  // namespace

Workbook load(const fs::path& path) {
    return load_by(path, [&] { return Reader(path).read_file(); });
}

Workbook load_package(const std::string& bytes, const fs::path& shown_as) {
    return load_by(shown_as, [&] { return Reader(shown_as).read_bytes(bytes); });
}

}  // namespace dalmiro::workbook
