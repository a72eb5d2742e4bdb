// A workbook written one sheet at a time (see growing_workbook.hpp).
#include "workbook/growing_workbook.hpp"

#include "package_lists.hpp"
#include "package_writer.hpp"
#include "workbook/atomic_file.hpp"
#include "xlsx_reader.hpp"
#include "zip_parts.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <utility>

namespace dalmiro::workbook {
namespace fs = std::filesystem;

struct GrowingWorkbook::State {
    fs::path path;
    std::string package;  // the file's bytes
    PackageLists lists;  // read from `package`, with every change since
    std::vector<std::string> names;
    std::size_t active = 0;
    Sheet active_sheet;  // written again, unselected, when another sheet becomes the active one
    std::vector<Style> styles;  // of every sheet, in the order of their formats in the styles part
};

namespace {

[[noreturn]] void save_failed(const fs::path& path, const std::string& reason) { throw save_error(path, reason); }

// The lists of the package in `bytes`, which this program wrote.
PackageLists lists_of(const std::string& bytes, const fs::path& path) {
    const ZipArchive zip = open_package(bytes);
    if (!zip) save_failed(path, "el libro escrito no se puede leer");
    try {
        return PackageLists(zip.get());
    } catch (const UnexpectedPackage& e) {
        save_failed(path, std::string("el libro escrito no se puede leer (") + e.what() + ")");
    }
}

// The styles part for styles the file has none of yet, out of a package
// libxlsxwriter writes with every style's format (of an empty sheet: only its
// styles part is taken). The part must read as XML: libxlsxwriter does not
// check the writes of the temporary files it builds the parts in, and a full
// temporary folder cuts them short.
class StylesPackage {
public:
    StylesPackage(const std::vector<Style>& styles, const fs::path& path)
        : bytes_(write_package({&kEmpty}, 0, styles, path)), zip_(open_package(bytes_)) {
        const std::string unreadable = "el libro escrito por libxlsxwriter no se puede leer";
        if (!zip_) save_failed(path, unreadable);
        std::optional<std::string> xml;
        try {
            part_ = PackageLists(zip_.get()).styles_part();
            xml = read_part(zip_.get(), part_);
        } catch (const std::runtime_error& e) {  // UnexpectedPackage, UnreadablePart
            save_failed(path, unreadable + " (" + e.what() + ")");
        }
        pugi::xml_document doc;
        if (!xml || !doc.load_buffer(xml->data(), xml->size(), pugi::parse_minimal, pugi::encoding_utf8))
            save_failed(path, unreadable + " (" + part_ + ")");
    }

    zip_t* zip() const { return zip_.get(); }
    const std::string& part() const { return part_; }

private:
    static inline const Sheet kEmpty{"Hoja1"};

    std::string bytes_;
    ZipArchive zip_;
    std::string part_;
};

}  // namespace

std::optional<GrowingWorkbook> GrowingWorkbook::create(const fs::path& path, const Sheet& first,
                                                       const std::vector<Style>& later_styles) {
    std::vector<Style> styles;
    add_styles_of(first, styles);
    for (const Style& style : later_styles)
        if (!style.is_default() && std::find(styles.begin(), styles.end(), style) == styles.end())
            styles.push_back(style);
    std::string package = write_package({&first}, 0, styles, path);
    // Whole, as a whole save checks its package.
    try {
        load_package(package, path);
    } catch (const WorkbookError& e) {
        save_failed(path, std::string("el libro escrito no se puede leer (") + e.what() + ")");
    }
    PackageLists lists = lists_of(package, path);
    remove_stale_temporaries(path);
    AtomicReplace file(path);
    file.write(package.data(), package.size());
    if (!file.commit_as_new()) return std::nullopt;
    return GrowingWorkbook(std::make_unique<State>(
        State{path, std::move(package), std::move(lists), {first.name}, 0, first, std::move(styles)}));
}

void GrowingWorkbook::insert(std::size_t index, const Sheet& sheet, Activation activation) {
    State& s = *state_;
    if (std::find(s.names.begin(), s.names.end(), sheet.name) != s.names.end())
        throw WorkbookError({.kind = WorkbookErrorKind::name_taken, .sheet = sheet.name});
    index = std::min(index, s.names.size());
    const bool make_active = activation == Activation::make_active;
    std::vector<Style> styles = s.styles;
    add_styles_of(sheet, styles);
    const bool new_styles = styles.size() != s.styles.size();

    const std::optional<StylesPackage> styles_package =
        new_styles ? std::optional<StylesPackage>(std::in_place, styles, s.path) : std::nullopt;
    const std::string sheet_part = write_sheet_part(sheet, make_active, styles, s.path);
    // The sheet that was active, no longer selected: two selected tabs open
    // as a group of sheets.
    const std::string unselected = make_active ? write_sheet_part(s.active_sheet, false, styles, s.path) : "";

    std::string package;
    try {
        PackageChange change(s.package);
        const std::string part = s.lists.free_sheet_part();
        change.deflate(part, sheet_part);
        if (make_active) change.deflate(s.lists.sheet_parts().at(s.active), unselected);
        if (styles_package) change.copy(s.lists.styles_part(), styles_package->zip(), styles_package->part());
        s.lists.add_sheet(index, sheet.name, part);
        if (make_active) s.lists.set_active(index);
        const auto lists = s.lists.parts();
        for (const auto& [name, bytes] : lists) change.store(name, bytes);
        package = change.finish();
        AtomicReplace file(s.path);
        file.write(package.data(), package.size());
        file.commit();
    } catch (const PackageChangeError& e) {
        s.lists = lists_of(s.package, s.path);  // as the file still is
        save_failed(s.path, e.what());
    } catch (...) {
        s.lists = lists_of(s.package, s.path);
        throw;
    }
    s.package = std::move(package);
    s.names.insert(s.names.begin() + static_cast<std::ptrdiff_t>(index), sheet.name);
    if (make_active) {
        s.active = index;
        s.active_sheet = sheet;
    } else if (s.active >= index) {
        ++s.active;
    }
    s.styles = std::move(styles);
}

const fs::path& GrowingWorkbook::path() const { return state_->path; }
const std::vector<std::string>& GrowingWorkbook::sheet_names() const { return state_->names; }
std::size_t GrowingWorkbook::active() const { return state_->active; }

GrowingWorkbook::GrowingWorkbook(std::unique_ptr<State> state) : state_(std::move(state)) {}
GrowingWorkbook::GrowingWorkbook(GrowingWorkbook&&) noexcept = default;
GrowingWorkbook& GrowingWorkbook::operator=(GrowingWorkbook&&) noexcept = default;
GrowingWorkbook::~GrowingWorkbook() = default;

}  // namespace dalmiro::workbook
