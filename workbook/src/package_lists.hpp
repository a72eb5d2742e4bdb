#pragma once
// The parts of a package that list its sheets, as libxlsxwriter writes them:
// the workbook part (names, order, the active tab), its relationships (each
// sheet's part), the content types (each part's type) and docProps/app.xml
// (the names again, for file browsers). The sheet-at-a-time writer reads
// them from the first package once, and then only adds to them. Internal to
// the workbook library.

#include <pugixml.hpp>
#include <zip.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dalmiro::workbook {

// Thrown when a package is laid out otherwise than libxlsxwriter lays it
// out; what() names what is missing.
struct UnexpectedPackage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class PackageLists {
public:
    // The lists of the package `zip`. Throws UnexpectedPackage.
    explicit PackageLists(zip_t* zip);

    const std::vector<std::string>& sheet_parts() const { return sheet_parts_; }  // in the workbook's order
    const std::string& styles_part() const { return styles_part_; }

    // A name for a new sheet's part that no part listed here has.
    std::string free_sheet_part() const;

    // Lists the sheet `name`, held in `part`, at `index` among the sheets.
    // The active tab stays on the sheet it was on.
    void add_sheet(std::size_t index, const std::string& name, const std::string& part);

    // The workbook opens on the sheet at `index`.
    void set_active(std::size_t index);

    // Every list as it now reads: part name and bytes.
    std::vector<std::pair<std::string, std::string>> parts() const;

private:
    std::string workbook_part_, relationships_part_;
    std::string styles_part_;
    std::vector<std::string> sheet_parts_;
    pugi::xml_document workbook_, relationships_, content_types_, app_;
};

}  // namespace dalmiro::workbook
