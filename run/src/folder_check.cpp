#include "run/folder_check.hpp"

#include "f29/declaration.hpp"
#include "report/period_sheet.hpp"
#include "run/engine.hpp"
#include "run/folder_rules.hpp"
#include "run/read_ahead.hpp"
#include "text/utf8_path.hpp"
#include "workbook/model.hpp"

#include <algorithm>
#include <unordered_map>

namespace dalmiro::run {
namespace {

// What the workbook would refuse of this declaration's sheet.
std::optional<Failure> sheet_failure(const Declared& added, const f29::Declaration& d) {
    try {
        report::period_sheet(rows_of(d), added.periodo);
    } catch (const workbook::WorkbookError& e) {
        if (e.kind == workbook::WorkbookErrorKind::bad_sheet_name)
            return declaration_failure(
                FailureKind::bad_period, added, e.reason,
                "El período «" + added.periodo + "» no sirve como nombre de hoja: " + e.reason + ".");
        return declaration_failure(FailureKind::bad_text, added, e.what(), e.what());
    }
    return std::nullopt;
}

}  // namespace

std::size_t FolderCheck::problems() const {
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [](const FileCheck& a) { return a.failure.has_value(); }));
}

FolderCheck check_folder(const std::string& folder, const CheckOptions& options,
                         const std::function<void(const std::string&)>& read_done) {
    FolderCheck revision{folder, {}, {}};
    std::vector<std::string> pdfs;
    try {
        pdfs = list_pdfs(folder);
    } catch (const std::exception& e) {
        revision.error = e.what();
        return revision;
    }
    std::vector<std::string> paths;
    for (const std::string& name : pdfs)
        paths.push_back(text::utf8_from_path(text::path_from_utf8(folder) / text::path_from_utf8(name)));
    const unsigned threads = reader_threads(options.threads);
    ReadAhead readings(paths, threads, 2 * std::size_t{threads});

    // First what each file is on its own; what it declares is kept for the
    // rules that compare the files of the folder.
    std::vector<std::optional<Declared>> declared;
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        if (options.stop.stop_requested()) return revision;
        f29::Declaration d = readings.take(i);
        if (read_done) read_done(pdfs[i]);
        FileCheck file{.file = pdfs[i]};
        declared.push_back(declared_of(pdfs[i], d));
        if (declared.back()) {
            file.folio = declared.back()->folio;
            file.rut = declared.back()->rut;
            file.periodo = declared.back()->periodo;
        }
        if (d.sections) file.rows = d.sections->right.size() + d.sections->left.size();
        if (const f29::ReadFailure* f = d.failure())
            file.failure = reading_failure(pdfs[i], *f, reading_advice(*f));
        else
            file.failure = sheet_failure(*declared.back(), d);
        revision.files.push_back(std::move(file));
    }

    // Then the folder's rules: one taxpayer, one declaration per period.
    std::vector<std::optional<std::size_t>> replacements(pdfs.size());
    if (options.latest_amendment) replacements = replacements_by_amendment(declared);
    const std::string rut = majority_rut(declared);
    std::unordered_map<std::string, std::size_t> periods_taken;  // sheet name key -> the file a run gives that sheet
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        FileCheck& file = revision.files[i];
        if (replacements[i]) {
            // Set aside, it stops nothing, whatever else is wrong with it.
            file.failure.reset();
            file.set_aside = true;
            file.note = replaced_line(*declared[i], *declared[*replacements[i]]);
            continue;
        }
        if (!declared[i]) continue;
        if (!file.failure && rut_comparable(declared[i]->rut) != rut_comparable(rut))
            file.failure = other_taxpayer_failure(
                *declared[i], rut,
                "Es de otro contribuyente: la carpeta es del RUT " + rut + ", el de la mayoría de sus archivos.");
        if (file.failure) continue;
        const auto [taken, added] = periods_taken.try_emplace(report::sheet_name_key(declared[i]->periodo), i);
        if (!added) {
            const Declared& first = *declared[taken->second];
            file.failure = duplicate_period_failure(*declared[i], first, repeated_period_message(first, *declared[i]));
        }
    }
    return revision;
}

}  // namespace dalmiro::run
