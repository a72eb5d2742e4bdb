// Appending a sheet to an XLSX file by copying the parts that do not change.
// Only [Content_Types].xml, the workbook part and its relationships, the
// styles (read, never changed) and docProps/app.xml are parsed; the other
// sheets are copied as stored, without being decompressed.
#include "workbook/xlsx_append.hpp"

#include "styles_part.hpp"
#include "text/utf8.hpp"
#include "text/utf8_path.hpp"
#include "workbook/atomic_file.hpp"
#include "xlsx_parts.hpp"
#include "zip_parts.hpp"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace dalmiro::workbook {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view relationships_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view worksheet_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view worksheet_content_type =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

const std::string content_types_part = "[Content_Types].xml";
const std::string workbook_part = "xl/workbook.xml";
const std::string workbook_rels_part = "xl/_rels/workbook.xml.rels";
const std::string app_part = "docProps/app.xml";

// Thrown inside this file when the fast way does not apply; append_sheet
// turns it into `false`.
struct NotApplicable {};

[[noreturn]] void not_applicable() { throw NotApplicable{}; }

// ---- Reading the old file ----

// Parsed with everything kept (declaration, white space, comments), so that
// writing it back changes nothing but what this file adds.
pugi::xml_document parse_part(zip_t* zip, const std::string& name) {
    std::optional<std::string> bytes;
    try {
        bytes = read_part(zip, name);
    } catch (const UnreadablePart&) {
        not_applicable();  // load() says what is wrong with it
    }
    if (!bytes) not_applicable();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_full, pugi::encoding_utf8)) not_applicable();
    return doc;
}

std::string serialise(const pugi::xml_document& doc) {
    struct StringWriter : pugi::xml_writer {
        std::string out;
        void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
    } writer;
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(writer.out);
}

// The workbook part must be where this program puts it: the package's main
// relationship (when there is one) names xl/workbook.xml.
void require_standard_workbook_part(zip_t* zip) {
    pugi::xml_document rels = parse_part(zip, "_rels/.rels");
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
        if (relationship_kind(r.attribute("Type").value()) != "officeDocument") continue;
        std::string_view target = r.attribute("Target").value();
        if (target.starts_with("/")) target.remove_prefix(1);
        if (target != workbook_part) not_applicable();
    }
}

// ---- The new worksheet ----

// A cell text as the file carries it, the same as save() writes it: an
// "_xHHHH_" that is really in the text gets its underscore escaped, a
// carriage return becomes "_x000D_" (XML would turn it into a line feed) and
// the XML special characters become entities. Nothing for a text holding
// another control character or malformed UTF-8.
std::optional<std::string> cell_text_xml(std::string_view text) {
    if (!text::is_valid_utf8(text)) return std::nullopt;
    const std::string escaped = escape_for_xlsx(std::string(text));
    std::string out;
    out.reserve(escaped.size() + 16);
    for (char ch : escaped) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "_x000D_"; break;
            default:
                if (text::is_control_outside_xml(static_cast<unsigned char>(ch))) return std::nullopt;
                out += ch;
        }
    }
    return out;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Sixteen significant digits, as save() writes numbers ("%.16G"), whatever
// the locale: both ways then read back the same double.
std::optional<std::string> number_xml(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    if (ec != std::errc()) return std::nullopt;
    std::string out(buffer, end);
    std::replace(out.begin(), out.end(), 'e', 'E');
    return out;
}

// One <c> element, or nothing when this way cannot write the cell.
std::optional<std::string> cell_xml(const Cell& cell, int row, int col, StylesPart& styles) {
    std::optional<std::string> style = styles.attribute(cell.style);
    if (!style) return std::nullopt;
    const std::string head = "<c r=\"" + cell_name(row, col) + "\"" + *style;
    switch (cell.kind) {
        case Cell::Kind::number: {
            std::optional<std::string> number = number_xml(cell.number);
            if (!number) return std::nullopt;
            return head + "><v>" + *number + "</v></c>";
        }
        case Cell::Kind::text: {
            if (cell.text.empty()) return head + "/>";
            std::optional<std::string> text = cell_text_xml(cell.text);
            if (!text) return std::nullopt;
            bool keep_spaces = is_xml_space(cell.text.front()) || is_xml_space(cell.text.back());
            return head + " t=\"inlineStr\"><is><t" + (keep_spaces ? " xml:space=\"preserve\"" : "") + ">" + *text +
                   "</t></is></c>";
        }
        case Cell::Kind::formula: {
            // The formula's text takes no "_xHHHH_" escapes; a result is
            // kept as the whole save keeps it.
            std::optional<std::string> formula = cell_text_xml(cell.text);
            if (!formula || cell.text.find('\r') != std::string::npos || escape_for_xlsx(cell.text) != cell.text)
                return std::nullopt;
            if (!cell.has_cached) return head + "><f>" + *formula + "</f></c>";
            std::optional<std::string> number = number_xml(cell.number);
            if (!number) return std::nullopt;
            return head + "><f>" + *formula + "</f><v>" + *number + "</v></c>";
        }
        case Cell::Kind::empty: return head + "/>";
    }
    return std::nullopt;
}

// A column width as the whole save stores it: libxlsxwriter takes the width
// without the cell padding and keeps it to the pixel (7 per character, 5 of
// padding, in 1/256 steps), then prints it with 16 significant digits.
std::optional<std::string> column_width_xml(double stored) {
    constexpr double digit = 7.0, padding = 5.0;
    if (!(stored > 0) || !std::isfinite(stored) || stored > 255) return std::nullopt;
    const double pixels = std::round(stored * digit);
    const double given = pixels >= digit + padding ? (pixels - padding) / digit : pixels / (digit + padding);
    if (given == 8.43) return std::nullopt;  // libxlsxwriter's default width: written otherwise
    double written = 0;
    if (given < 1)
        written =
            static_cast<std::uint16_t>(static_cast<std::uint16_t>(given * (digit + padding) + 0.5) / digit * 256.0) /
            256.0;
    else
        written =
            static_cast<std::uint16_t>((static_cast<std::uint16_t>(given * digit + 0.5) + padding) / digit * 256.0) /
            256.0;
    return number_xml(written);
}

// <sheetViews>: selected when the sheet is the active one; the frozen pane
// as the whole save writes it.
std::string sheet_views_xml(const Sheet& sheet, bool selected) {
    std::string view = std::string("<sheetView") + (selected ? " tabSelected=\"1\"" : "") + " workbookViewId=\"0\"";
    if (!sheet.freeze || (sheet.freeze->row == 0 && sheet.freeze->col == 0))
        return "<sheetViews>" + view + "/></sheetViews>";
    const CellRef f = *sheet.freeze;
    const char* pane = f.row > 0 && f.col > 0 ? "bottomRight" : f.row > 0 ? "bottomLeft" : "topRight";
    std::string attributes;
    if (f.col > 0) attributes += " xSplit=\"" + std::to_string(f.col) + "\"";
    if (f.row > 0) attributes += " ySplit=\"" + std::to_string(f.row) + "\"";
    attributes += " topLeftCell=\"" + cell_name(f.row, f.col) + "\" activePane=\"" + pane + "\" state=\"frozen\"";
    std::string selections;
    if (f.row > 0 && f.col > 0) selections = "<selection pane=\"topRight\"/><selection pane=\"bottomLeft\"/>";
    selections += std::string("<selection pane=\"") + pane + "\"/>";
    return "<sheetViews>" + view + "><pane" + attributes + "/>" + selections + "</sheetView></sheetViews>";
}

std::string columns_xml(const Sheet& sheet) {
    if (sheet.col_widths.empty()) return {};
    std::string cols = "<cols>";
    for (const auto& [col, width] : sheet.col_widths) {
        std::optional<std::string> written = column_width_xml(width);
        if (!written || col < 0 || col >= max_cols) not_applicable();
        const std::string n = std::to_string(col + 1);
        cols += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + *written + "\" customWidth=\"1\"/>";
    }
    return cols + "</cols>";
}

std::string merges_xml(const Sheet& sheet) {
    if (sheet.merges.empty()) return {};
    std::string merges = "<mergeCells count=\"" + std::to_string(sheet.merges.size()) + "\">";
    for (const Range& r : sheet.merges) {
        if (r.first_row < 0 || r.first_col < 0 || r.last_row >= max_rows || r.last_col >= max_cols ||
            r.last_row < r.first_row || r.last_col < r.first_col)
            not_applicable();
        merges += "<mergeCell ref=\"" + cell_name(r.first_row, r.first_col) + ":" + cell_name(r.last_row, r.last_col) +
                  "\"/>";
    }
    return merges + "</mergeCells>";
}

// The worksheet part of a sheet.
std::string worksheet_xml(const Sheet& sheet, StylesPart& styles, bool selected) {
    std::string rows;
    int first_row = -1, last_row = -1, first_col = max_cols, last_col = -1;
    for (int r = 0; r < sheet.row_count(); ++r) {
        const auto& cells = sheet.rows()[static_cast<std::size_t>(r)];
        std::string row_cells;
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            const Cell& cell = cells[static_cast<std::size_t>(c)];
            if (!cell.present()) continue;
            if (r >= max_rows || c >= max_cols) not_applicable();
            std::optional<std::string> xml = cell_xml(cell, r, c, styles);
            if (!xml) not_applicable();
            row_cells += *xml;
            first_col = std::min(first_col, c);
            last_col = std::max(last_col, c);
        }
        if (row_cells.empty()) continue;
        if (first_row < 0) first_row = r;
        last_row = r;
        rows += "<row r=\"" + std::to_string(r + 1) + "\">" + row_cells + "</row>";
    }
    std::string dimension = first_row < 0 ? "A1" : cell_name(first_row, first_col);
    if (first_row >= 0 && (last_row != first_row || last_col != first_col))
        dimension += ":" + cell_name(last_row, last_col);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"" +
           std::string(main_ns) + "\" xmlns:r=\"" + std::string(relationships_ns) +
           "\">"
           "<dimension ref=\"" +
           dimension + "\"/>" + sheet_views_xml(sheet, selected) + "<sheetFormatPr defaultRowHeight=\"15\"/>" +
           columns_xml(sheet) + "<sheetData>" + rows + "</sheetData>" + merges_xml(sheet) +
           "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/></worksheet>";
}

// ---- The parts that list the sheets ----

// The names of the sheets, in order, from the workbook part.
std::vector<std::string> sheet_names(const pugi::xml_document& workbook) {
    std::vector<std::string> names;
    for (pugi::xml_node s : workbook.child("workbook").child("sheets").children("sheet"))
        names.emplace_back(s.attribute("name").value());
    return names;
}

// A name for the new sheet's part that no entry of the package uses yet.
std::string new_sheet_part(zip_t* zip, std::size_t sheet_count) {
    for (std::size_t n = sheet_count + 1;; ++n) {
        std::string name = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
        if (zip_name_locate(zip, name.c_str(), ZIP_FL_NOCASE) < 0) return name;
    }
}

// The styles part named by the workbook's relationships (a target relative
// to xl/ or absolute; the last one, as load() takes it), or nothing.
std::optional<std::string> styles_part(const pugi::xml_document& rels) {
    std::optional<std::string> part;
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
        if (relationship_kind(r.attribute("Type").value()) != "styles") continue;
        std::string_view target = r.attribute("Target").value();
        if (target.find("..") != std::string_view::npos || target.find("./") != std::string_view::npos ||
            std::string_view(r.attribute("TargetMode").value()) == "External")
            not_applicable();
        part = target.starts_with("/") ? std::string(target.substr(1)) : "xl/" + std::string(target);
    }
    return part;
}

// Adds the relationship of the new sheet; returns its id.
std::string add_sheet_relationship(pugi::xml_document& rels, const std::string& part) {
    pugi::xml_node root = rels.child("Relationships");
    if (!root) not_applicable();
    std::vector<std::string> ids;
    for (pugi::xml_node r : root.children("Relationship")) ids.emplace_back(r.attribute("Id").value());
    std::string id;
    for (std::size_t n = ids.size() + 1; id.empty() || std::find(ids.begin(), ids.end(), id) != ids.end(); ++n)
        id = "rId" + std::to_string(n);
    pugi::xml_node r = root.append_child("Relationship");
    r.append_attribute("Id") = id.c_str();
    r.append_attribute("Type") = std::string(worksheet_type).c_str();
    r.append_attribute("Target") = part.substr(std::string("xl/").size()).c_str();
    return id;
}

void add_sheet_entry(pugi::xml_document& workbook, const std::string& name, const std::string& relationship_id,
                     std::size_t index) {
    pugi::xml_node root = workbook.child("workbook");
    // The relationship attribute needs the r: prefix bound as this file expects.
    if (std::string_view(root.attribute("xmlns").value()) != main_ns ||
        std::string_view(root.attribute("xmlns:r").value()) != relationships_ns)
        not_applicable();
    pugi::xml_node sheets = root.child("sheets");
    if (!sheets) not_applicable();
    unsigned next_id = 1;
    pugi::xml_node at;  // the sheet the new one goes in front of, none to go last
    std::size_t i = 0;
    for (pugi::xml_node s : sheets.children("sheet")) {
        next_id = std::max(next_id, s.attribute("sheetId").as_uint(0) + 1);
        if (i++ == index) at = s;
    }
    pugi::xml_node s = at ? sheets.insert_child_before("sheet", at) : sheets.append_child("sheet");
    s.append_attribute("name") = name.c_str();
    s.append_attribute("sheetId") = next_id;
    s.append_attribute("r:id") = relationship_id.c_str();
}

// A sheet that is not made active goes at `index`: the active tab moves one
// place on when it stands at or after it, so the workbook keeps opening on the
// same sheet (and the first tab shown keeps being the same one).
void keep_active_sheet(pugi::xml_document& workbook, std::size_t index) {
    pugi::xml_node view = workbook.child("workbook").child("bookViews").child("workbookView");
    if (!view) {
        if (index == 0) not_applicable();  // no view: the first sheet is the active one
        return;
    }
    if (const unsigned active = view.attribute("activeTab").as_uint(0); active >= index) {
        pugi::xml_attribute a = view.attribute("activeTab");
        if (!a) a = view.append_attribute("activeTab");
        a = active + 1;
    }
    if (pugi::xml_attribute a = view.attribute("firstSheet"); a && a.as_uint(0) > 0 && a.as_uint(0) >= index)
        a = a.as_uint(0) + 1;
}

// The part of the sheet at `index` of the workbook part, by its relationship.
std::string sheet_part_at(const pugi::xml_document& workbook, const pugi::xml_document& rels, std::size_t index) {
    std::size_t i = 0;
    for (pugi::xml_node s : workbook.child("workbook").child("sheets").children("sheet")) {
        if (i++ != index) continue;
        const std::string_view id = s.attribute("r:id").value();
        for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
            if (r.attribute("Id").value() != id) continue;
            std::string_view target = r.attribute("Target").value();
            if (target.find("..") != std::string_view::npos || target.find("./") != std::string_view::npos ||
                std::string_view(r.attribute("TargetMode").value()) == "External")
                not_applicable();
            return target.starts_with("/") ? std::string(target.substr(1)) : "xl/" + std::string(target);
        }
    }
    not_applicable();
}

// The new first sheet becomes the active one: the workbook opens on it, and
// the sheet that was selected is no longer (two selected tabs would open as
// a group of sheets). Returns the rewritten part of that sheet, if any.
std::optional<std::pair<std::string, std::string>> make_first_sheet_active(zip_t* zip, pugi::xml_document& workbook,
                                                                           const pugi::xml_document& rels) {
    pugi::xml_node view = workbook.child("workbook").child("bookViews").child("workbookView");
    const unsigned old_active = view.attribute("activeTab").as_uint(0);
    for (const char* attribute : {"activeTab", "firstSheet"})
        if (pugi::xml_attribute a = view.attribute(attribute)) a = 0u;
    const std::string part = sheet_part_at(workbook, rels, old_active);
    pugi::xml_document sheet = parse_part(zip, part);
    bool changed = false;
    for (pugi::xml_node v : sheet.child("worksheet").child("sheetViews").children("sheetView"))
        changed = v.remove_attribute("tabSelected") || changed;
    if (!sheet.child("worksheet") || std::string_view(sheet.child("worksheet").attribute("xmlns").value()) != main_ns)
        not_applicable();
    if (!changed) return std::nullopt;
    return std::pair{part, serialise(sheet)};
}

void add_content_type(pugi::xml_document& types, const std::string& part) {
    pugi::xml_node root = types.child("Types");
    if (!root) not_applicable();
    pugi::xml_node o = root.append_child("Override");
    o.append_attribute("PartName") = ("/" + part).c_str();
    o.append_attribute("ContentType") = std::string(worksheet_content_type).c_str();
}

// docProps/app.xml lists the sheet names (TitlesOfParts) and how many of
// them are worksheets (HeadingPairs); the new name goes among the worksheet
// names at the new sheet's index. A file without these lists is left as it
// is.
void add_title(pugi::xml_document& app, const std::string& name, std::size_t index) {
    pugi::xml_node props = app.child("Properties");
    pugi::xml_node pairs = props.child("HeadingPairs").child("vt:vector");
    pugi::xml_node titles = props.child("TitlesOfParts").child("vt:vector");
    if (!pairs && !titles) return;
    if (!pairs || !titles) not_applicable();
    std::size_t before = 0;  // titles of the kinds listed before the worksheets
    pugi::xml_node count;
    for (pugi::xml_node v = pairs.child("vt:variant"); v; v = v.next_sibling("vt:variant")) {
        pugi::xml_node amount = v.next_sibling("vt:variant");
        if (!amount) not_applicable();
        if (std::string_view(v.child_value("vt:lpstr")) == "Worksheets") {
            count = amount.child("vt:i4");
            break;
        }
        before += amount.child("vt:i4").text().as_uint(0);
        v = amount;
    }
    if (!count) not_applicable();
    std::vector<pugi::xml_node> listed;
    for (pugi::xml_node t : titles.children("vt:lpstr")) listed.push_back(t);
    const std::size_t worksheets = count.text().as_uint(0);
    if (before + worksheets > listed.size() || titles.attribute("size").as_uint(0) != listed.size()) not_applicable();

    const std::size_t after = before + std::min(index, worksheets);  // titles before the new one
    pugi::xml_node title =
        after == 0 ? titles.prepend_child("vt:lpstr") : titles.insert_child_after("vt:lpstr", listed[after - 1]);
    title.text() = name.c_str();
    count.text() = static_cast<unsigned>(worksheets + 1);
    titles.attribute("size") = static_cast<unsigned>(listed.size() + 1);
}

// ---- Packages in memory ----

// New contents of an entry. The lists of sheets grow with every sheet and
// every append rewrites them: they are stored uncompressed, which costs a few
// bytes per sheet instead of a compression of all of them each time.
struct Replacement {
    std::string bytes;
    bool compressed = false;
};
// libzip works on both packages in memory: the old file is read and the new
// one written in one piece, not with a seek and a small read or write for
// every entry of the package.

constexpr std::uintmax_t max_package_size = 512u * 1024u * 1024u;

struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_file(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > max_package_size) return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(text::open_file(path, "rb"), std::fclose);
    if (!f) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fgetc(f.get()) != EOF)
        return std::nullopt;
    return bytes;
}

// The old package open for changes, in memory: libzip writes the changed
// package back into the same buffer source when the archive is closed, and
// copies every entry that was not changed as stored (its compressed bytes,
// its header), so a save costs about a copy of the file.
struct PackageInMemory {
    SourcePtr source;  // our reference; the new package can be read from it after close()
    ZipArchive zip;
};

// `bytes` must outlive the package; nothing when they are no zip archive, or
// one that names an entry twice (left to the whole-workbook way).
std::optional<PackageInMemory> open_in_memory(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    PackageInMemory package;
    package.source.reset(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (package.source) {
        zip_source_keep(package.source.get());  // the archive takes a reference of its own
        package.zip.reset(zip_open_from_source(package.source.get(), 0, &error));
        if (!package.zip) zip_source_free(package.source.get());  // the archive's reference, when it did not take it
    }
    zip_error_fini(&error);
    if (!package.zip) return std::nullopt;
    std::unordered_set<std::string_view> names;
    const zip_int64_t entries = zip_get_num_entries(package.zip.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(package.zip.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name || !names.insert(name).second) return std::nullopt;
    }
    return package;
}

// Gives the changed entries their new contents, adds the new one after the
// others, and writes the package into its buffer source.
void change_package(PackageInMemory& package, const fs::path& target,
                    const std::map<std::string, Replacement>& replaced,
                    const std::pair<std::string, std::string>& added) {
    zip_t* zip = package.zip.get();
    auto fail = [&](const std::string& reason) { throw WorkbookError(save_failure(target, reason)); };
    for (const auto& [name, r] : replaced) {
        const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
        if (index < 0) not_applicable();
        zip_source_t* src = zip_source_buffer(zip, r.bytes.data(), r.bytes.size(), 0);
        if (!src) fail(zip_strerror(zip));
        if (zip_file_replace(zip, static_cast<zip_uint64_t>(index), src, 0) != 0) {
            zip_source_free(src);
            fail(zip_strerror(zip));
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), r.compressed ? ZIP_CM_DEFAULT : ZIP_CM_STORE,
                                 0);
    }
    zip_source_t* src = zip_source_buffer(zip, added.second.data(), added.second.size(), 0);
    if (!src) fail(zip_strerror(zip));
    if (zip_file_add(zip, added.first.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(src);
        fail(zip_strerror(zip));
    }
    if (zip_close(zip) != 0) fail(zip_strerror(zip));
    package.zip.release();  // closed and freed by zip_close
}

// Copies the package in `buffer` into `file`, a piece at a time.
void write_file(zip_source_t* buffer, AtomicReplace& file, const fs::path& target) {
    auto fail = [&](const std::string& reason) { throw WorkbookError(save_failure(target, reason)); };
    if (zip_source_open(buffer) != 0) fail(zip_error_strerror(zip_source_error(buffer)));
    std::unique_ptr<zip_source_t, int (*)(zip_source_t*)> opened(buffer, zip_source_close);
    std::vector<char> piece(65536);
    for (;;) {
        const zip_int64_t n = zip_source_read(buffer, piece.data(), piece.size());
        if (n < 0) fail(zip_error_strerror(zip_source_error(buffer)));
        if (n == 0) break;
        file.write(piece.data(), static_cast<std::size_t>(n));
    }
}

// Adds `sheet` at the index `position` gives. With `make_active` (and index 0)
// the workbook then opens on it; else the sheet that was active stays so.
bool add_sheet(const fs::path& path, const Sheet& sheet, const SheetNameCheck& check_names,
               const SheetPosition& position, bool make_active) {
    try {
        const std::optional<std::string> old_bytes = read_file(path);
        if (!old_bytes) return false;
        std::optional<PackageInMemory> package = open_in_memory(*old_bytes);
        if (!package) return false;
        zip_t* old = package->zip.get();
        require_standard_workbook_part(old);
        pugi::xml_document workbook = parse_part(old, workbook_part);
        const std::vector<std::string> names = sheet_names(workbook);
        if (names.empty()) return false;
        check_names(names);
        if (std::find(names.begin(), names.end(), sheet.name) != names.end()) return false;
        if (!text::is_valid_utf8(sheet.name)) return false;

        pugi::xml_document rels = parse_part(old, workbook_rels_part);
        const std::optional<std::string> styles_name = styles_part(rels);
        StylesPart styles(styles_name ? parse_part(old, *styles_name) : pugi::xml_document{});
        if (styles_name && !styles.usable()) not_applicable();
        const std::size_t index = std::min(position(names), names.size());
        std::string worksheet = worksheet_xml(sheet, styles, make_active);

        std::map<std::string, Replacement> replaced;
        if (make_active) {
            if (auto unselected = make_first_sheet_active(old, workbook, rels))
                replaced[unselected->first] = {std::move(unselected->second), true};
        } else {
            keep_active_sheet(workbook, index);
        }
        const std::string part = new_sheet_part(old, names.size());
        add_sheet_entry(workbook, sheet.name, add_sheet_relationship(rels, part), index);
        pugi::xml_document types = parse_part(old, content_types_part);
        add_content_type(types, part);
        replaced[workbook_part] = {serialise(workbook)};
        replaced[workbook_rels_part] = {serialise(rels)};
        replaced[content_types_part] = {serialise(types)};
        if (styles.changed()) replaced[*styles_name] = {serialise(styles.document())};
        if (zip_name_locate(old, app_part.c_str(), 0) >= 0) {
            pugi::xml_document app = parse_part(old, app_part);
            add_title(app, sheet.name, index);
            replaced[app_part] = {serialise(app)};
        }

        change_package(*package, path, replaced, {part, std::move(worksheet)});
        AtomicReplace file(path);
        write_file(package->source.get(), file, path);
        file.commit();
        return true;
    } catch (const NotApplicable&) {
        return false;
    }
}

}  // namespace

bool append_sheet(const fs::path& path, const Sheet& sheet, const SheetNameCheck& check_names, SheetPlace place) {
    if (place == SheetPlace::first_active)
        return add_sheet(
            path, sheet, check_names, [](const std::vector<std::string>&) { return 0; }, true);
    return add_sheet(
        path, sheet, check_names, [](const std::vector<std::string>& names) { return names.size(); }, false);
}

bool insert_sheet(const fs::path& path, const Sheet& sheet, const SheetNameCheck& check_names,
                  const SheetPosition& position) {
    return add_sheet(path, sheet, check_names, position, false);
}

}  // namespace dalmiro::workbook
