/*
 * Looks into folders on disk: which PDFs they hold, which subfolders are to be run, and which
 * workbook name is free. Paths come in and go out as UTF-8 strings and are fs::path only in
 * between. list_pdfs() is the base of the rest and throws FailureError when a folder cannot be
 * listed; client_folders() and count_pdfs() swallow that error, leaving it to the folder's own run
 * or check to report.
 */
#include "run/folders.hpp"

#include "run/failure.hpp"
#include "text/utf8_path.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace dalmiro::run {
namespace {

// Taken by value because the last four bytes are lowered in place. Only ASCII A to Z change,
// whatever the locale: "F29.PDF" passes.
bool ends_with_pdf(std::string name) {
    if (name.size() < 4) return false;
    std::transform(name.end() - 4, name.end(), name.end() - 4,
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return name.ends_with(".pdf");
}

// Why a folder cannot be listed, in our words; the system's follow in the detail.
std::string folder_problem(const std::error_code& ec) {
    if (ec == std::errc::no_such_file_or_directory) return "no existe";
    if (ec == std::errc::not_a_directory) return "no es una carpeta";
    if (ec == std::errc::permission_denied) return "no hay permiso para leerla";
    return "el sistema no la deja leer";
}

}  // namespace

// With base.xlsx and base_v1.xlsx present the result is base_v2.xlsx. The name is looked up, not
// reserved: another process can take it before the workbook is created.
std::string free_workbook_path(const std::string& folder, std::string_view base_name) {
    const std::string base(base_name);
    fs::path candidate = text::path_from_utf8(folder) / text::path_from_utf8(base + ".xlsx");
    for (unsigned long long n = 1; text::entry_exists(candidate); ++n)
        candidate = text::path_from_utf8(folder) / text::path_from_utf8(base + "_v" + std::to_string(n) + ".xlsx");
    return text::utf8_from_path(candidate);
}

std::vector<std::string> list_pdfs(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // Directory order, no sorting; subfolders named *.pdf count too.
    for (fs::directory_iterator it(text::path_from_utf8(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = text::utf8_from_path(it->path().filename());
        if (ends_with_pdf(name)) names.push_back(std::move(name));
    }
    // An error ends the loop just as the last entry does, so it is checked here; names gathered
    // before it are dropped rather than returned as a full listing.
    if (ec)
        throw FailureError(Failure{.kind = FailureKind::folder_unreadable,
                                   .folder = folder,
                                   .detail = folder_problem(ec) + " (" + ec.message() + ")",
                                   .system_error = ec});
    return names;
}

// Keeps the order and number of names, so an index means the same PDF in both lists.
std::vector<std::string> paths_in(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back(text::utf8_from_path(text::path_from_utf8(folder) / text::path_from_utf8(name)));
    return paths;
}

// The folder itself when it holds PDFs, otherwise its direct subfolders that do. The result is
// never empty: with nothing found it is the folder given.
std::vector<std::string> client_folders(const std::string& folder) {
    try {
        if (!list_pdfs(folder).empty()) return {folder};
    } catch (const FailureError&) {
        return {folder};  // the check says why it cannot be read
    }
    std::vector<std::string> with_pdfs;
    std::error_code ec;
    for (fs::directory_iterator it(text::path_from_utf8(folder), ec), end; !ec && it != end; it.increment(ec)) {
        // An error here just skips the entry: the increment that follows sets ec anew before the
        // loop tests it.
        if (!it->is_directory(ec)) continue;
        const std::string sub = text::utf8_from_path(it->path());
        try {
            if (!list_pdfs(sub).empty()) with_pdfs.push_back(sub);
        } catch (const FailureError&) {}
    }
    // Directory order is unspecified, so sorting gives the subfolders a stable order.
    std::sort(with_pdfs.begin(), with_pdfs.end());
    return with_pdfs.empty() ? std::vector<std::string>{folder} : with_pdfs;
}

std::size_t count_pdfs(const std::vector<std::string>& folders) {
    std::size_t total = 0;
    for (const std::string& folder : folders) {
        try {
            total += list_pdfs(folder).size();
        } catch (const FailureError&) {
            // Its job says why.
        }
    }
    return total;
}

}  // namespace dalmiro::run
