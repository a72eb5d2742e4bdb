#pragma once
// The styles part of a package as the sheet append uses it: the cell formats
// read by load()'s rules, and new formats added for styles the part does not
// hold yet, written the way the whole-workbook save writes them.

#include "workbook/model.hpp"

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <vector>

namespace dalmiro::workbook {

class StylesPart {
public:
    // `doc` holds the part as stored (parsed with everything kept), or is
    // empty when the package has no styles part.
    explicit StylesPart(pugi::xml_document doc);

    // The attribute a cell of `style` carries (" s=\"3\"", or "" for the
    // first format), adding a format when the part has none that reads as
    // `style`. Nothing when the part cannot take one.
    std::optional<std::string> attribute(const Style& style);

    // False when the part is not laid out as this program reads styles (a
    // root element other than an unprefixed <styleSheet> of the main
    // namespace): nothing may then be written by the append.
    bool usable() const { return usable_; }
    bool changed() const { return changed_; }
    const pugi::xml_document& document() const { return doc_; }

private:
    std::optional<std::size_t> add_format(const Style& style);
    std::optional<std::string> number_format_id(const std::string& format);
    std::optional<std::string> font_id(bool bold);
    std::optional<std::string> fill_id(const std::optional<std::uint32_t>& fill);
    std::optional<std::string> border_id(const Style& style);

    pugi::xml_document doc_;
    pugi::xml_node sheet_;  // <styleSheet>, when its elements can be added to
    std::vector<Style> formats_;  // as load() reads them
    bool usable_ = false;
    bool changed_ = false;
};

}  // namespace dalmiro::workbook
