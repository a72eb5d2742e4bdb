// Where the parts of a package are (see package_layout.hpp).
#include "package_layout.hpp"

#include <vector>

namespace dalmiro::workbook {

// Turns the relationships of a package into part names counted from its root, without a leading
// "/". relationships_in() resolves each internal target against the base folder and files it by id
// and by kind; relationship_id() supplies the key that leads from a sheet element to its part.
std::string resolve_target(const std::string& base_folder, const std::string& target) {
    const std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : base_folder + target;
    std::vector<std::string> segments;
    std::size_t start = 0;
    // "<=" allows one last pass at the very end, whose empty segment is dropped like those of
    // doubled slashes.
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            // At the root ".." has nothing to remove and is ignored: "xl/" with "../../a.xml"
            // gives "a.xml".
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(std::move(segment));
        }
        start = end + 1;
    }
    std::string part;
    for (const std::string& segment : segments) part += (part.empty() ? "" : "/") + segment;
    return part;
}

std::string folder_of(const std::string& part) {
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string relationships_part_of(const std::string& part) {
    const std::string folder = folder_of(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

// Without a "/" rfind() gives npos, and npos + 1 wraps to 0, so the whole type is returned. The
// result points into the caller's characters.
std::string_view relationship_kind(std::string_view type) { return type.substr(type.rfind('/') + 1); }

std::string relationship_id(pugi::xml_node sheet) {
    for (pugi::xml_attribute a : sheet.attributes()) {
        const std::string_view name = a.name();
        // The colon keeps "sheetId" from matching.
        if (name == "id" || (name.size() > 3 && name.ends_with(":id"))) return a.value();
    }
    return {};
}

Relationships relationships_in(const pugi::xml_document& rels, const std::string& base_folder) {
    Relationships found;
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
        if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
        const std::string part = resolve_target(base_folder, r.attribute("Target").value());
        found.by_id[r.attribute("Id").value()] = part;
        found.by_kind[std::string(relationship_kind(r.attribute("Type").value()))] = part;
    }
    return found;
}

}  // namespace dalmiro::workbook
