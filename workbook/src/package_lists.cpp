// The parts that list a package's sheets (see package_lists.hpp).
#include "package_lists.hpp"

#include "package_layout.hpp"
#include "zip_parts.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace dalmiro::workbook {

namespace {

// Holds the XML parts that list a package's sheets as parsed documents, edits them in memory and
// serialises them again. The constructor follows the root relationships to the workbook part and
// that part's relationships to the sheets and styles. A new sheet takes its name from
// free_sheet_part(), goes in through add_sheet(), and reaches the package when the caller stores
// what parts() returns. sheet_parts_ mirrors the order of the sheet elements, so the two must
// change together.
constexpr const char* kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const std::string kContentTypesPart = "[Content_Types].xml";
const std::string kAppPart = "docProps/app.xml";

[[noreturn]] void unexpected(const std::string& what) { throw UnexpectedPackage(what); }

pugi::xml_document parse_part(zip_t* zip, const std::string& name) {
    std::optional<std::string> bytes;
    try {
        bytes = read_part(zip, name);
    } catch (const UnreadablePart& e) {
        // Callers then have a single exception type to handle for a package they can't use.
        unexpected(e.what());
    }
    if (!bytes) unexpected("falta " + name);
    pugi::xml_document doc;
    // parse_declaration keeps the XML declaration as a node, so serialised() writes it back with
    // its attributes; parse_default alone would drop it. load_buffer() copies the bytes, so the
    // document may outlive them.
    if (!doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default | pugi::parse_declaration,
                         pugi::encoding_utf8))
        unexpected(name + " no se puede leer");
    return doc;
}

std::string serialised(const pugi::xml_document& doc) {
    struct StringWriter : pugi::xml_writer {
        std::string out;
        void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
    } writer;
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(writer.out);
}

pugi::xml_node nth_child(pugi::xml_node parent, const char* name, std::size_t index) {
    // Counts only children called `name`. Past the last one the result is a null node, which
    // add_sheet() takes as a sign to append.
    for (pugi::xml_node child : parent.children(name))
        if (index-- == 0) return child;
    return {};
}

}  // namespace

PackageLists::PackageLists(zip_t* zip) {
    const Relationships root = relationships_in(parse_part(zip, "_rels/.rels"), "");
    const auto office = root.by_kind.find("officeDocument");
    if (office == root.by_kind.end()) unexpected("falta la relación del libro");
    workbook_part_ = office->second;
    relationships_part_ = relationships_part_of(workbook_part_);
    workbook_ = parse_part(zip, workbook_part_);
    relationships_ = parse_part(zip, relationships_part_);
    content_types_ = parse_part(zip, kContentTypesPart);
    app_ = parse_part(zip, kAppPart);

    const Relationships targets = relationships_in(relationships_, folder_of(workbook_part_));
    // A missing styles relationship is accepted and leaves styles_part_ empty, unlike a sheet
    // without its part below.
    if (const auto styles = targets.by_kind.find("styles"); styles != targets.by_kind.end())
        styles_part_ = styles->second;
    for (pugi::xml_node sheet : workbook_.child("workbook").child("sheets").children("sheet")) {
        const auto part = targets.by_id.find(relationship_id(sheet));
        if (part == targets.by_id.end()) unexpected("la hoja " + std::string(sheet.attribute("name").value()));
        sheet_parts_.push_back(part->second);
    }
    // pugixml answers a missing child with a null node and ignores edits made to it, so without
    // this check later changes could vanish silently.
    if (!workbook_.child("workbook").child("bookViews").child("workbookView") || !content_types_.child("Types") ||
        !relationships_.child("Relationships"))
        unexpected(workbook_part_);
}

std::string PackageLists::free_sheet_part() const {
    const std::string folder = folder_of(workbook_part_) + "worksheets/";
    // Three sheets start the search at "sheet4.xml"; if that is listed, "sheet5.xml" is tried. The
    // name is not reserved: a second call before add_sheet() gives the same one.
    for (std::size_t n = sheet_parts_.size() + 1;; ++n) {
        std::string part = folder + "sheet" + std::to_string(n) + ".xml";
        if (std::find(sheet_parts_.begin(), sheet_parts_.end(), part) == sheet_parts_.end()) return part;
    }
}

void PackageLists::add_sheet(std::size_t index, const std::string& name, const std::string& part) {
    // An index past the end means "append". sheet_parts_ keeps its old size until the last step.
    index = std::min(index, sheet_parts_.size());

    // The relationship, under an id no other one has.
    pugi::xml_node rels = relationships_.child("Relationships");
    std::unordered_set<std::string> ids;
    for (pugi::xml_node r : rels.children("Relationship")) ids.insert(r.attribute("Id").value());
    std::string id;
    // The empty id forces the first round. With rId1, rId2 and rId4 in use, n starts at 4, finds
    // rId4 taken and settles on rId5.
    for (std::size_t n = ids.size() + 1; id.empty() || ids.count(id); ++n) id = "rId" + std::to_string(n);
    const std::string folder = folder_of(workbook_part_);
    // Relative to the workbook's folder where possible: "xl/worksheets/sheet2.xml" becomes
    // "worksheets/sheet2.xml". Elsewhere the leading "/" makes it absolute, so resolve_target()
    // returns the same part either way.
    const std::string target = part.starts_with(folder) ? part.substr(folder.size()) : "/" + part;
    pugi::xml_node r = rels.append_child("Relationship");
    r.append_attribute("Id") = id.c_str();
    r.append_attribute("Type") = kWorksheetType;
    r.append_attribute("Target") = target.c_str();

    // The sheet among the others, under the next sheet id.
    pugi::xml_node sheets = workbook_.child("workbook").child("sheets");
    unsigned next_id = 1;
    // One above the highest, leaving gaps alone: ids 1 and 5 give 6.
    for (pugi::xml_node s : sheets.children("sheet")) next_id = std::max(next_id, s.attribute("sheetId").as_uint() + 1);
    pugi::xml_node at = nth_child(sheets, "sheet", index);
    pugi::xml_node s = at ? sheets.insert_child_before("sheet", at) : sheets.append_child("sheet");
    s.append_attribute("name") = name.c_str();
    s.append_attribute("sheetId") = next_id;
    s.append_attribute("r:id") = id.c_str();

    // The active tab moves on with its sheet.
    const pugi::xml_node view = workbook_.child("workbook").child("bookViews").child("workbookView");
    // A missing activeTab reads as 0. With tab 2 active, inserting at 1 moves it to 3, while
    // inserting at 3 leaves it at 2. To open on the new sheet, call set_active() after this
    // method.
    if (const unsigned active = view.attribute("activeTab").as_uint(); active >= index) set_active(active + 1);

    pugi::xml_node type = content_types_.child("Types").append_child("Override");
    type.append_attribute("PartName") = ("/" + part).c_str();
    type.append_attribute("ContentType") = kWorksheetContentType;

    // The names of the worksheets, at the new one's place, and their count.
    pugi::xml_node properties = app_.child("Properties");
    pugi::xml_node titles = properties.child("TitlesOfParts").child("vt:vector");
    pugi::xml_node count;
    std::size_t before = 0;  // titles of the kinds listed before the worksheets
    // The variants come in pairs, a kind's name and then its number of titles, so the loop
    // advances by two. The titles themselves are one flat list, which is why the counts of earlier
    // kinds are added up.
    for (pugi::xml_node v = properties.child("HeadingPairs").child("vt:vector").child("vt:variant"); v;
         v = v.next_sibling("vt:variant").next_sibling("vt:variant")) {
        pugi::xml_node amount = v.next_sibling("vt:variant").child("vt:i4");
        if (std::string_view(v.child_value("vt:lpstr")) == "Worksheets") {
            count = amount;
            break;
        }
        before += amount.text().as_uint();
    }
    // Without a titles list or a "Worksheets" entry, the app part stays as it was and the sheet is
    // still added to the other lists.
    if (titles && count) {
        // For a sheet added last this finds the first title of the following kind, if there is
        // one, so the name still lands within the worksheets.
        pugi::xml_node after = nth_child(titles, "vt:lpstr", before + index);
        pugi::xml_node title = after ? titles.insert_child_before("vt:lpstr", after) : titles.append_child("vt:lpstr");
        title.text() = name.c_str();
        count.text() = count.text().as_uint() + 1;
        titles.attribute("size") = titles.attribute("size").as_uint() + 1;
    }

    // An exception before this point can leave the documents changed and this list not;
    // GrowingWorkbook::insert() therefore rebuilds the whole object from the old package when
    // anything throws.
    sheet_parts_.insert(sheet_parts_.begin() + static_cast<std::ptrdiff_t>(index), part);
}

void PackageLists::set_active(std::size_t index) {
    pugi::xml_node view = workbook_.child("workbook").child("bookViews").child("workbookView");
    pugi::xml_attribute active = view.attribute("activeTab");
    // The attribute may be absent, which means the first tab. The index is not checked against the
    // number of sheets.
    if (!active) active = view.append_attribute("activeTab");
    active = static_cast<unsigned>(index);
}

std::vector<std::pair<std::string, std::string>> PackageLists::parts() const {
    return {{workbook_part_, serialised(workbook_)},
            {relationships_part_, serialised(relationships_)},
            {kContentTypesPart, serialised(content_types_)},
            {kAppPart, serialised(app_)}};
}

}  // namespace dalmiro::workbook
