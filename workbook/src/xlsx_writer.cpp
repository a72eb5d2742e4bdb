// Whole saves: every sheet of the model written by libxlsxwriter, checked by
// reading it back, then put in place atomically.
#include "package_writer.hpp"
#include "workbook/atomic_file.hpp"
#include "workbook/model.hpp"
#include "xlsx_reader.hpp"

#include <string>
#include <vector>

namespace dalmiro::workbook {
namespace fs = std::filesystem;

namespace {

// The whole workbook's package. libxlsxwriter builds each part in a
// temporary file of its own and does not check those writes: a full system
// temporary folder would give a package with parts cut short and no error.
// So the package must read back before it goes anywhere near the target.
std::string whole_package(const Workbook& book, const fs::path& path) {
    if (book.sheets.empty()) throw save_error(path, "el libro no tiene hojas");
    std::vector<const Sheet*> sheets;
    std::vector<Style> styles;
    for (const Sheet& sheet : book.sheets) {
        sheets.push_back(&sheet);
        add_styles_of(sheet, styles);
    }
    const std::size_t active = book.active >= 0 ? static_cast<std::size_t>(book.active) : 0;
    std::string package = write_package(sheets, active, styles, path);
    try {
        load_package(package, path);
    } catch (const WorkbookError& e) {
        throw save_error(path, std::string("el libro escrito no se puede leer (") + e.what() + ")");
    }
    return package;
}

}  // namespace

void save(const Workbook& book, const fs::path& path) {
    const std::string package = whole_package(book, path);
    AtomicReplace file(path);
    file.write(package.data(), package.size());
    file.commit();
}

bool save_as_new(const Workbook& book, const fs::path& path) {
    const std::string package = whole_package(book, path);
    remove_stale_temporaries(path);
    AtomicReplace file(path);
    file.write(package.data(), package.size());
    return file.commit_as_new();
}

}  // namespace dalmiro::workbook
