#pragma once
// Where the parts of a package are: what its relationships name, resolved
// to part names. What load() and the sheet-at-a-time writer share. Internal
// to the workbook library.

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

namespace dalmiro::workbook {

// The part a relationship's target names. A target is relative to the folder
// of the part whose relationships list it ("xl/" and "worksheets/sheet1.xml"
// give "xl/worksheets/sheet1.xml"; ".." steps out of a folder), or absolute
// from the package's root when it begins with "/".
std::string resolve_target(const std::string& base_folder, const std::string& target);

// The folder of a part, with its final "/" ("xl/" for "xl/workbook.xml"; ""
// at the root).
std::string folder_of(const std::string& part);

// The part that lists a part's relationships ("xl/_rels/workbook.xml.rels"
// for "xl/workbook.xml").
std::string relationships_part_of(const std::string& part);

// What a relationship is for: the last segment of its type ("styles" for
// ".../relationships/styles").
std::string_view relationship_kind(std::string_view type);

// The relationship id of a <sheet> element: its "id" attribute under
// whatever prefix it has ("r:id").
std::string relationship_id(pugi::xml_node sheet);

struct Relationships {
    std::unordered_map<std::string, std::string> by_id;  // "rId3" -> part name
    std::unordered_map<std::string, std::string> by_kind;  // relationship_kind() -> part name (the last one)
};

// The relationships of a relationships part read with its element names
// unprefixed, to parts of the package (external targets are left out), for
// the part in `base_folder`.
Relationships relationships_in(const pugi::xml_document& rels, const std::string& base_folder);

}  // namespace dalmiro::workbook
