// What the XLSX reader and writer share (see xlsx_parts.hpp).
#include "xlsx_parts.hpp"

#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

namespace dalmiro::workbook {

// Turns pieces of XLSX XML into the workbook model's terms and back. A parsed part goes through
// strip_namespaces first, because read_cell_formats looks elements up by unprefixed names.
// read_cell_formats then resolves the index references inside a styles part into self-contained
// Style values. The built-in format table is searched in both directions, by id and by format
// text. escape_for_xlsx and decode_escapes are a pair: decoding an escaped text gives the same
// text back.
std::string cell_name(int row, int col) { return column_name(col) + std::to_string(row + 1); }

// Renames elements in place, so "x:row" becomes "row"; attribute names keep their prefix. The
// explicit stack keeps deep nesting off the call stack, and visiting order does not matter because
// each node is handled on its own.
void strip_namespaces(pugi::xml_node root) {
    std::vector<pugi::xml_node> stack{root};
    while (!stack.empty()) {
        pugi::xml_node node = stack.back();
        stack.pop_back();
        if (node.type() == pugi::node_element) {
            const char* name = node.name();
            // Copied first: the new name may not overlap the old one.
            if (const char* colon = std::strchr(name, ':')) node.set_name(std::string(colon + 1).c_str());
        }
        for (pugi::xml_node child : node.children()) stack.push_back(child);
    }
}

// ---- Styles ----

namespace {

// Built-in number formats are referred to by their index, as spreadsheet
// programs expect; these are the ones the model names.
constexpr std::array<std::pair<int, std::string_view>, 7> builtin_formats{
    {{1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"}, {49, "@"}}};

// How one element of a styles part reads: a border side (<left>, <top>, ...),
// a fill (<fill>: its colour when solid) and a font (<font>: bold or not).
Border border_of(pugi::xml_node side) {
    std::string_view s = side.attribute("style").value();
    // A side that is absent from the file arrives here as a null node, reads as an empty style and
    // so gives no border.
    if (s.empty() || s == "none") return Border::none;
    if (s == "medium" || s == "thick" || s.starts_with("medium")) return Border::medium;
    // Every other style, such as "dashed" or "double", falls back to thin.
    return Border::thin;
}

std::optional<std::uint32_t> fill_of(pugi::xml_node fill) {
    pugi::xml_node pattern = fill.child("patternFill");
    if (std::string_view(pattern.attribute("patternType").value()) != "solid") return std::nullopt;
    std::string_view rgb = pattern.child("fgColor").attribute("rgb").value();
    if (rgb.size() != 8 && rgb.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(rgb.data(), rgb.data() + rgb.size(), value, 16);
    // The end check rejects partly numeric text: "12345G" parses five digits and stops early.
    if (ec != std::errc() || end != rgb.data() + rgb.size()) return std::nullopt;
    // Drops the leading alpha byte of the eight-digit form: "FF336699" gives 0x336699.
    return value & 0xFFFFFFu;
}

bool font_is_bold(pugi::xml_node font) {
    pugi::xml_node b = font.child("b");
    // The element alone means bold, so a missing val counts as true; val="0" turns it off.
    return b && b.attribute("val").as_bool(true);
}

}  // namespace

// An id outside the table, 0 included, gives an empty string.
std::string builtin_format(int id) {
    auto it =
        std::find_if(builtin_formats.begin(), builtin_formats.end(), [id](const auto& f) { return f.first == id; });
    return it == builtin_formats.end() ? std::string() : std::string(it->second);
}

// Returns -1 when the text is not a built-in format; the match is exact.
int builtin_num_format(std::string_view format) {
    auto it = std::find_if(builtin_formats.begin(), builtin_formats.end(),
                           [format](const auto& f) { return f.second == format; });
    return it == builtin_formats.end() ? -1 : it->first;
}

// The result keeps the order of the xf elements, since cells refer to a format by its position
// there.
std::vector<Style> read_cell_formats(pugi::xml_node style_sheet) {
    std::unordered_map<int, std::string> custom_formats;
    for (pugi::xml_node f : style_sheet.child("numFmts").children("numFmt"))
        custom_formats[f.attribute("numFmtId").as_int(-1)] = f.attribute("formatCode").value();
    std::vector<bool> bold;
    // Plain fonts are pushed too, because fontId is a position in this list.
    for (pugi::xml_node font : style_sheet.child("fonts").children("font")) bold.push_back(font_is_bold(font));
    std::vector<pugi::xml_node> borders, fills;
    for (pugi::xml_node b : style_sheet.child("borders").children("border")) borders.push_back(b);
    for (pugi::xml_node f : style_sheet.child("fills").children("fill")) fills.push_back(f);

    std::vector<Style> formats;
    for (pugi::xml_node xf : style_sheet.child("cellXfs").children("xf")) {
        Style s;
        int num_id = xf.attribute("numFmtId").as_int(0);
        auto custom = custom_formats.find(num_id);
        // A format defined in the file wins over a built-in one with the same id.
        s.num_format = custom != custom_formats.end() ? custom->second : builtin_format(num_id);
        std::size_t font = xf.attribute("fontId").as_uint(0);
        s.bold = font < bold.size() && bold[font];
        // An index past the end of the list leaves the Style's own defaults in place; the font and
        // fill lookups are guarded likewise.
        if (std::size_t border = xf.attribute("borderId").as_uint(0); border < borders.size()) {
            s.top = border_of(borders[border].child("top"));
            s.right = border_of(borders[border].child("right"));
            s.bottom = border_of(borders[border].child("bottom"));
            s.left = border_of(borders[border].child("left"));
        }
        if (std::size_t fill = xf.attribute("fillId").as_uint(0); fill < fills.size()) s.fill = fill_of(fills[fill]);
        pugi::xml_node align = xf.child("alignment");
        std::string_view h = align.attribute("horizontal").value();
        s.halign = h == "left"     ? HAlign::left
                   : h == "center" ? HAlign::center
                   : h == "right"  ? HAlign::right
                                   : HAlign::general;
        std::string_view v = align.attribute("vertical").value();
        s.valign = v == "top" ? VAlign::top : v == "center" ? VAlign::center : VAlign::bottom;
        formats.push_back(std::move(s));
    }
    return formats;
}

// ---- Texts ----

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "_xHHHH_" at `i`.
bool looks_like_escape(std::string_view s, std::size_t i) {
    // The length test comes first so that the fixed offsets up to i + 6 stay inside the text.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i) + 2, s.begin() + static_cast<std::ptrdiff_t>(i) + 6,
                       is_hex);
}

// The UTF-16 unit of the escape at `i`, when there is one.
bool escape_at(std::string_view s, std::size_t i, unsigned& unit) {
    return looks_like_escape(s, i) && std::from_chars(s.data() + i + 2, s.data() + i + 6, unit, 16).ec == std::errc();
}

}  // namespace

std::string escape_for_xlsx(const std::string& s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Text that already looks like an escape gets its underscore escaped: "_x0041_" becomes
        // "_x005F_x0041_", which decodes to the original instead of "A". The underscore appended
        // next also closes the inserted escape.
        if (looks_like_escape(s, i)) out += "_x005F";
        out += s[i];
    }
    return out;
}

std::string decode_escapes(const std::string& s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned unit = 0;
        if (!escape_at(s, i, unit)) {
            out += s[i++];
            continue;
        }
        // Skips the whole escape, so an underscore it produces is never read again as the start of
        // another.
        i += 7;
        unsigned low = 0;
        // Characters above U+FFFF take two escapes in a row. The second is consumed only if it is
        // a low surrogate; otherwise it stays for the next round.
        if (unit >= 0xD800 && unit < 0xDC00 && escape_at(s, i, low) && low >= 0xDC00 && low < 0xE000) {
            i += 7;
            // For "_xD83D__xDE00_" this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            text::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (unit >= 0xD800 && unit < 0xE000) {
            text::append_utf8(out, 0xFFFD);  // a lone surrogate is no character
        } else {
            text::append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace dalmiro::workbook
