/*
 * Finds the cell format that reads as a given style, or adds one, and hands back its position as
 * the cell's s attribute. The constructor reads the existing formats from a copy stripped of
 * namespaces, while additions go into doc_, which keeps its names as stored. attribute() searches
 * the known formats first; on a miss add_format() gets ids for number format, font, fill and
 * border, reusing entries that match, and appends an xf naming the four. New entries go at the end
 * of their lists, so the positions that existing sheets refer to stay right.
 */
#include "styles_part.hpp"

#include "text/utf8.hpp"
#include "xlsx_parts.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace dalmiro::workbook {
namespace {

constexpr std::string_view main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The leading FF is the alpha byte. The mask keeps the rest to six digits, padded with zeros:
// 0x00CC00 gives "FF00CC00".
std::string hex_colour(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "FF%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return text;
}

// Border::none would come out as "thin" here, so border_id() skips it before calling.
const char* border_name(Border b) { return b == Border::medium ? "medium" : "thin"; }

// Keeps the count attribute of a list true to its children.
void recount(pugi::xml_node list, const char* child) {
    std::size_t n = 0;
    for (pugi::xml_node c = list.child(child); c; c = c.next_sibling(child)) ++n;
    if (pugi::xml_attribute count = list.attribute("count"))
        count = static_cast<unsigned>(n);
    else
        list.prepend_attribute("count") = static_cast<unsigned>(n);
}

// Fonts, fills and borders are referred to by zero-based position among the children of that name,
// so white space and comments kept by the parser do not count.
std::size_t index_of(pugi::xml_node list, pugi::xml_node item, const char* child) {
    std::size_t i = 0;
    for (pugi::xml_node c = list.child(child); c && c != item; c = c.next_sibling(child)) ++i;
    return i;
}

}  // namespace

StylesPart::StylesPart(pugi::xml_document doc) {
    // reset() copies the whole tree, so sheet_ below must be taken from doc_: a node of the
    // argument would dangle once the constructor returns.
    doc_.reset(doc);
    pugi::xml_document plain;
    plain.reset(doc);
    strip_namespaces(plain);
    formats_ = read_cell_formats(plain.child("styleSheet"));
    // New formats are added only where element names carry no prefix, so
    // that what is added reads back by load()'s rules.
    pugi::xml_node sheet = doc_.child("styleSheet");
    usable_ = sheet && std::string_view(sheet.attribute("xmlns").value()) == main_ns;
    // Without cellXfs or a first font to copy, sheet_ stays null: formats already there can still
    // be matched, but add_format() refuses to add one.
    if (usable_ && sheet.child("cellXfs") && sheet.child("fonts").child("font")) sheet_ = sheet;
}

std::optional<std::string> StylesPart::attribute(const Style& style) {
    // A cell without the attribute reads as the first format.
    if (formats_.empty() ? style.is_default() : formats_.front() == style) return std::string();
    auto it = std::find(formats_.begin(), formats_.end(), style);
    std::optional<std::size_t> index;
    if (it != formats_.end())
        index = static_cast<std::size_t>(it - formats_.begin());
    else
        index = add_format(style);
    // Nothing means the style cannot be written and cell_xml() gives up, whereas the empty string
    // returned above is a valid answer.
    if (!index) return std::nullopt;
    return " s=\"" + std::to_string(*index) + "\"";
}

std::optional<std::size_t> StylesPart::add_format(const Style& style) {
    if (!sheet_ || formats_.empty()) return std::nullopt;
    const auto num = number_format_id(style.num_format);
    const auto font = font_id(style.bold);
    const auto fill = fill_id(style.fill);
    const auto border = border_id(style);
    // A refusal can come after a number format or font was already added to doc_. changed_ is
    // still false then, and worksheet_xml() abandons the append, so that document is not written.
    if (!num || !font || !fill || !border) return std::nullopt;

    pugi::xml_node list = sheet_.child("cellXfs");
    pugi::xml_node xf = list.append_child("xf");
    xf.append_attribute("numFmtId") = num->c_str();
    xf.append_attribute("fontId") = font->c_str();
    xf.append_attribute("fillId") = fill->c_str();
    xf.append_attribute("borderId") = border->c_str();
    xf.append_attribute("xfId") = "0";
    if (*num != "0") xf.append_attribute("applyNumberFormat") = "1";
    if (*font != "0") xf.append_attribute("applyFont") = "1";
    if (*fill != "0") xf.append_attribute("applyFill") = "1";
    if (*border != "0") xf.append_attribute("applyBorder") = "1";
    if (style.halign != HAlign::general || style.valign != VAlign::bottom) {
        xf.append_attribute("applyAlignment") = "1";
        pugi::xml_node align = xf.append_child("alignment");
        // Both tables are indexed by the enumerator's value and must follow the order of the
        // enums. The empty first entries stand for general and bottom, which the conditions keep
        // out.
        static const char* const horizontal[] = {"", "left", "center", "right"};
        static const char* const vertical[] = {"", "top", "center"};
        if (style.halign != HAlign::general)
            align.append_attribute("horizontal") = horizontal[static_cast<int>(style.halign)];
        if (style.valign != VAlign::bottom)
            align.append_attribute("vertical") = vertical[static_cast<int>(style.valign)];
    }
    recount(list, "xf");
    changed_ = true;
    // Keeps formats_ in step with the xf children and lets the next cell of this style find the
    // format. With five formats before, the new one is number 5.
    formats_.push_back(style);
    return formats_.size() - 1;
}

std::optional<std::string> StylesPart::number_format_id(const std::string& format) {
    if (format.empty()) return std::string("0");
    if (const int builtin = builtin_num_format(format); builtin >= 0) return std::to_string(builtin);
    if (!text::is_valid_utf8(format)) return std::nullopt;
    pugi::xml_node list = sheet_.child("numFmts");
    int next = 164;  // the first id of formats a file defines
    for (pugi::xml_node f : list.children("numFmt")) {
        // A missing or unreadable id becomes -1, which is neither reused nor able to raise next.
        const int id = f.attribute("numFmtId").as_int(-1);
        if (f.attribute("formatCode").value() == format && id >= 0) return std::to_string(id);
        // Stays above the ids seen so far: existing ids 164 and 170 make the new one 171.
        next = std::max(next, id + 1);
    }
    // The schema wants numFmts ahead of the other children of styleSheet, hence first and not
    // last.
    if (!list) list = sheet_.prepend_child("numFmts");
    pugi::xml_node f = list.append_child("numFmt");
    f.append_attribute("numFmtId") = next;
    f.append_attribute("formatCode") = format.c_str();
    recount(list, "numFmt");
    return std::to_string(next);
}

std::optional<std::string> StylesPart::font_id(bool bold) {
    pugi::xml_node list = sheet_.child("fonts");
    for (pugi::xml_node f : list.children("font"))
        if (font_is_bold(f) == bold) return std::to_string(index_of(list, f, "font"));
    // The first font, made bold or plain.
    pugi::xml_node copy = list.append_copy(list.child("font"));
    // Removed for the bold case too, so that a b element already in the copy, perhaps one switched
    // off by its val, does not stay beside the new one.
    copy.remove_child("b");
    if (bold) copy.prepend_child("b");
    recount(list, "font");
    return std::to_string(index_of(list, copy, "font"));
}

std::optional<std::string> StylesPart::fill_id(const std::optional<std::uint32_t>& fill) {
    pugi::xml_node list = sheet_.child("fills");
    for (pugi::xml_node f : list.children("fill"))
        if (fill_of(f) == fill) return std::to_string(index_of(list, f, "fill"));
    // The absence of a fill can only be matched with an existing entry, not added as a new one.
    if (!fill || !list) return std::nullopt;
    pugi::xml_node pattern = list.append_child("fill").append_child("patternFill");
    // In a solid pattern the visible colour is fgColor, not bgColor.
    pattern.append_attribute("patternType") = "solid";
    const std::string colour = hex_colour(*fill);
    pattern.append_child("fgColor").append_attribute("rgb") = colour.c_str();
    pattern.append_child("bgColor").append_attribute("rgb") = colour.c_str();
    recount(list, "fill");
    return std::to_string(index_of(list, pattern.parent(), "fill"));
}

std::optional<std::string> StylesPart::border_id(const Style& style) {
    pugi::xml_node list = sheet_.child("borders");
    for (pugi::xml_node b : list.children("border"))
        if (border_of(b.child("top")) == style.top && border_of(b.child("right")) == style.right &&
            border_of(b.child("bottom")) == style.bottom && border_of(b.child("left")) == style.left)
            return std::to_string(index_of(list, b, "border"));
    if (!list) return std::nullopt;
    pugi::xml_node border = list.append_child("border");
    // The sides in the order the file format lists them.
    for (auto [side, value] : {std::pair{"left", style.left}, std::pair{"right", style.right},
                               std::pair{"top", style.top}, std::pair{"bottom", style.bottom}}) {
        // A side without a line still gets its empty element; only the style and colour are left
        // out.
        pugi::xml_node n = border.append_child(side);
        if (value == Border::none) continue;
        n.append_attribute("style") = border_name(value);
        n.append_child("color").append_attribute("auto") = "1";
    }
    border.append_child("diagonal");
    recount(list, "border");
    return std::to_string(index_of(list, border, "border"));
}

}  // namespace dalmiro::workbook
