#include "run/folder_check.hpp"

#include "folder_run.hpp"
#include "folder_walk.hpp"
#include "run/folder_rules.hpp"
#include "run/folders.hpp"
#include "text/utf8_path.hpp"
#include "workbook/atomic_file.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <set>
#include <tuple>
#include <utility>

namespace dalmiro::run {
namespace {

std::size_t row_count(const f29::Declaration& d) {
    if (!d.sections) return 0;
    return d.sections->right.size() + d.sections->left.size() + d.sections->payment.size();
}

// What a declaration is on its own: who and when it declares, its rows, its
// type, and the failure of its reading.
EntryCheck entry_of(const Source& source, const f29::Declaration& d) {
    EntryCheck entry{.source = source};
    if (d.identity) {
        entry.folio = d.identity->folio;
        entry.rut = d.identity->rut;
        entry.periodo = d.identity->periodo;
    }
    if (d.sections) entry.rows = row_count(d);
    entry.tipo = d.filing.tipo;
    entry.from_image = d.image.has_value();
    entry.corrected_folios = d.filing.corrected_folios;
    if (const f29::ReadFailure* f = d.failure()) entry.failure = reading_failure(source, *f);
    return entry;
}

EntryCheck missing_month_entry(const Note& note) {
    return EntryCheck{.source = note.source, .periodo = note.periodo, .note = note};
}

// A file's lines in page order: its declarations and its months without one.
void sort_by_page(std::vector<EntryCheck>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EntryCheck& a, const EntryCheck& b) { return a.source.page < b.source.page; });
}

bool is_damaged(const f29::Document& document) {
    return document.failure && document.failure->kind == f29::ReadFailureKind::damaged;
}

// The line of a PDF that failed as a whole, or holds no declaration. A
// download cut short is one problem, never an "ok" beside it: a single
// declaration read from what is left only says which month it is.
EntryCheck document_entry(FolderWalk& walk, std::size_t i, const f29::Document& document) {
    EntryCheck entry{.source = Source{walk.pdfs()[i], 0}, .failure = walk.document_failure(i, document)};
    if (is_damaged(document) && document.declarations.size() == 1) {
        EntryCheck read = entry_of(entry.source, document.declarations.front());
        read.failure = entry.failure;
        read.rows.reset();
        return read;
    }
    return entry;
}

// What each PDF is on its own, as it is read.
std::vector<EntryCheck> read_entries(FolderWalk& walk, std::size_t i, const f29::Document& document) {
    const std::string& file = walk.pdfs()[i];
    std::vector<EntryCheck> entries;
    if (document.failure || document.declarations.empty()) {
        entries.push_back(document_entry(walk, i, document));
        if (document.failure) return entries;
    }
    for (const f29::Declaration& d : document.declarations)
        entries.push_back(entry_of(source_of(file, document, d), d));
    for (const Note& note : walk.missing_months(i, document)) entries.push_back(missing_month_entry(note));
    sort_by_page(entries);
    return entries;
}

// Whether a workbook can be written in the folder, tried as a save tries it:
// a temporary file in the folder, made and thrown away.
std::optional<Failure> workbook_write_problem(const std::string& folder) {
    try {
        workbook::AtomicReplace probe(text::path_from_utf8(free_workbook_path(folder)));
    } catch (const workbook::WorkbookError& e) {
        return Failure{.kind = FailureKind::folder_not_writable,
                       .folder = folder,
                       .detail = e.system_error ? e.system_error.message() : e.reason};
    }
    return std::nullopt;
}

}  // namespace

std::string EntryCheck::message() const {
    if (failure) return describe(*failure);
    if (note) return describe(*note);
    return "ok";
}

bool has_amendments(const FolderCheck& check) {
    std::set<std::pair<std::string, std::string>> periods;
    std::set<std::tuple<std::string, std::string, std::string>> folios;
    for (const EntryCheck& e : check.entries) {
        if (!e.rut || !e.periodo || !e.folio) continue;
        if (e.note && e.note->kind == NoteKind::missing_month) continue;
        const std::string rut = rut_comparable(*e.rut);
        const bool period_seen = !periods.insert({rut, *e.periodo}).second;
        const bool new_folio = folios.insert({rut, *e.periodo, *e.folio}).second;
        if (period_seen && new_folio) return true;
    }
    return false;
}

std::size_t FolderCheck::problems() const {
    return (write_failure ? 1 : 0) +
           static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
                                                  [](const EntryCheck& e) { return e.failure.has_value(); }));
}

FolderCheck check_one_folder(std::size_t index, const std::string& folder, CheckListener& listener,
                             const JobOptions& options, unsigned readers) {
    FolderCheck check{.folder = folder};
    try {
        FolderWalk walk(folder, readers, options);
        check.pdfs = walk.pdfs().size();
        if (check.pdfs > 0) check.write_failure = workbook_write_problem(folder);
        // Every PDF is read first, so that the rules see the whole folder.
        std::vector<f29::Document> documents;
        for (std::size_t i = 0; i < walk.pdfs().size(); ++i) {
            if (options.stop.stop_requested()) return check;
            documents.push_back(walk.take(i));
            listener.on_file_read(index, walk.pdfs()[i], read_entries(walk, i, documents.back()));
        }
        walk.prepare(documents);
        std::vector<std::vector<EntryCheck>> by_file(documents.size());
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const f29::Document& document = documents[i];
            std::vector<EntryCheck> entries;
            if (document.failure || document.declarations.empty()) entries.push_back(document_entry(walk, i, document));
            if (is_damaged(document)) {
                by_file[i] = std::move(entries);
                continue;
            }
            for (const Judged& j : walk.judge(i, document, false)) {
                EntryCheck entry = entry_of(j.source, *j.reading);
                entry.failure = j.verdict.failure;
                entry.note = j.verdict.note;
                entries.push_back(std::move(entry));
            }
            by_file[i] = std::move(entries);
        }
        // A month without declaration names the one taken for its period,
        // wherever that is listed: asked once all are judged.
        for (std::size_t i = 0; i < documents.size(); ++i) {
            for (const Note& note : walk.missing_months(i, documents[i]))
                by_file[i].push_back(missing_month_entry(note));
            sort_by_page(by_file[i]);
            check.entries.insert(check.entries.end(), by_file[i].begin(), by_file[i].end());
        }
    } catch (const FailureError& e) {
        check.folder_failure = e.failure;
    } catch (const std::bad_alloc&) {
        check.folder_failure = Failure{.kind = FailureKind::out_of_memory};
    } catch (const std::exception& e) {
        check.folder_failure = Failure{.kind = FailureKind::unexpected, .detail = e.what()};
    }
    listener.on_folder_checked(index, check);
    return check;
}

}  // namespace dalmiro::run
