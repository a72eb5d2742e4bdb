#include "run/engine.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "f29/declaration.hpp"
#include "report/detalle_sheet.hpp"
#include "report/period_sheet.hpp"
#include "report/period_workbook.hpp"
#include "run/failure.hpp"
#include "run/folder_rules.hpp"
#include "run/read_ahead.hpp"
#include "text/utf8_path.hpp"
#include "workbook/atomic_file.hpp"

namespace fs = std::filesystem;

namespace dalmiro::run {
namespace {

bool ends_with_pdf(std::string name) {
    if (name.size() < 4) return false;
    std::transform(name.end() - 4, name.end(), name.end() - 4,
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return name.ends_with(".pdf");
}

bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The workbook's name in the folder: Kestrova.xlsx, else the first free of
// Kestrova_v1.xlsx, Kestrova_v2.xlsx, ...
constexpr const char* kWorkbookBaseName = "Kestrova";

// What a failure of the run shows: its own text after "Fallo en proceso: ".
std::string run_failed(const std::string& text) { return "Fallo en proceso: " + text; }

// The first period sheet creates the workbook, only where no entry exists.
// Another run on the same folder may have taken the chosen name since it was
// chosen: the workbook then goes to the next free name.
report::PeriodWorkbook create_workbook(const workbook::Sheet& sheet, const std::string& folder,
                                       std::string excel_path) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (auto book = report::PeriodWorkbook::create(excel_path, sheet)) return std::move(*book);
        excel_path = free_workbook_path(folder, kWorkbookBaseName);
    }
    throw workbook::save_error(text::path_from_utf8(excel_path), "otro proceso ocupó el nombre en cada intento");
}

// The period sheet of `added`, or its refusal: of the period as a sheet's
// name, or of a text that a workbook cannot hold.
workbook::Sheet sheet_of(const Declared& added, const f29::RowList& rows) {
    try {
        return report::period_sheet(rows, added.periodo);
    } catch (const workbook::WorkbookError& e) {
        const FailureKind kind =
            e.kind == workbook::WorkbookErrorKind::bad_sheet_name ? FailureKind::bad_period : FailureKind::bad_text;
        throw FailureError(declaration_failure(kind, added, e.what(), e.what()));
    }
}

// The workbook could not be written: while adding the sheet of `added`, or
// the summary when there is none.
Failure workbook_failure(const workbook::WorkbookError& e, const Declared* added) {
    if (added) return declaration_failure(FailureKind::workbook_write, *added, e.what(), e.what());
    return Failure{.kind = FailureKind::workbook_write, .reason = e.what(), .text = e.what()};
}

// The workbook of one run and the declaration behind each of its sheets:
// refuses a declaration of another taxpayer than the folder's and a period
// that already has a sheet, naming the files involved, before anything of the
// declaration is written.
class RunWorkbook {
public:
    RunWorkbook(std::string folder, std::string excel_path)
        : folder_(std::move(folder)), excel_path_(std::move(excel_path)) {}

    // The folder's taxpayer, known before the first sheet is added.
    void set_folder_rut(std::string rut) { folder_rut_ = std::move(rut); }

    void add(const std::string& file, const f29::Declaration& declaration) {
        if (const f29::ReadFailure* failure = declaration.failure()) {
            // The tax office's error page is no scan: its own identity
            // failure would say so, the check's advice says what happened.
            const std::string text = failure->kind == f29::ReadFailureKind::download_error_page
                                         ? f29::failure_in(file, reading_advice(*failure))
                                         : failure->message;
            throw FailureError(reading_failure(file, *failure, text));
        }
        const Declared added = *declared_of(file, declaration);
        refuse_other_taxpayer(added);
        refuse_taken_period(added);
        const workbook::Sheet sheet = sheet_of(added, rows_of(declaration));
        try {
            // The first sheet creates the workbook, under the next free name
            // when another run took the chosen one meanwhile.
            if (!book_) {
                book_ = create_workbook(sheet, folder_, excel_path_);
                excel_path_ = book_->path();
            } else {
                book_->add(sheet);
            }
            // What the Detalle sheet takes from each period sheet, kept as the
            // sheets are written: the summary needs no reading back.
            records_.push_back(report::read_period_sheet(sheet));
        } catch (const workbook::WorkbookError& e) {
            throw FailureError(workbook_failure(e, &added));
        }
        sheets_.emplace(report::sheet_name_key(added.periodo), written_.size());
        written_.push_back(added);
    }

    void write_summary() {
        try {
            if (!book_) throw workbook::save_error(text::path_from_utf8(excel_path_), "el libro no tiene hojas");
            book_->add_detalle(records_);
        } catch (const workbook::WorkbookError& e) {
            throw FailureError(workbook_failure(e, nullptr));
        }
    }
    const std::string& excel_path() const { return excel_path_; }

private:
    void refuse_other_taxpayer(const Declared& added) const {
        if (rut_comparable(added.rut) != rut_comparable(folder_rut_))
            throw FailureError(other_taxpayer_failure(added, folder_rut_, other_rut_message(added, folder_rut_)));
    }
    void refuse_taken_period(const Declared& added) const {
        const auto taken = sheets_.find(report::sheet_name_key(added.periodo));
        if (taken != sheets_.end()) {
            const Declared& written = written_[taken->second];
            throw FailureError(duplicate_period_failure(
                added, written, taken_period_message(text::utf8_file_name(excel_path_), written, added)));
        }
    }

    const std::string folder_;
    std::string excel_path_;
    std::string folder_rut_;
    std::optional<report::PeriodWorkbook> book_;  // from the first sheet on
    std::vector<report::PeriodRecord> records_;
    std::vector<Declared> written_;
    std::unordered_map<std::string, std::size_t> sheets_;  // sheet name key -> position in written_
};

// Every declaration in listing order, each sheet on disk before the next PDF
// is taken. The folder's taxpayer, the RUT most declarations declare, is
// known before the first sheet: the readings are taken and kept until one RUT
// has more than half the folder's files (no other can then outnumber it), or
// until all are read when none has. Only the latest amendment of each period
// needs every reading first: which declaration replaces which is known once
// every PDF is read. Returns false when a stop request ended it between two
// PDFs.
bool write_declarations(const std::vector<std::string>& pdfs, ReadAhead& readings, RunWorkbook& workbook,
                        RunListener& listener, const RunOptions& options) {
    const std::stop_token& stop = options.stop;
    std::vector<f29::Declaration> kept;
    std::vector<std::optional<Declared>> declared;
    std::unordered_map<std::string, std::size_t> count;  // comparable RUT -> declarations
    bool decided = false;
    while (kept.size() < pdfs.size() && !decided) {
        if (stop.stop_requested()) return false;
        const std::size_t i = kept.size();
        kept.push_back(readings.take(i));
        declared.push_back(declared_of(pdfs[i], kept.back()));
        if (declared.back() && !options.latest_amendment)
            decided = 2 * ++count[rut_comparable(declared.back()->rut)] > pdfs.size();
    }
    workbook.set_folder_rut(majority_rut(declared));
    std::vector<std::optional<std::size_t>> replacements(pdfs.size());
    if (options.latest_amendment) replacements = replacements_by_amendment(declared);

    const double total = static_cast<double>(pdfs.size());
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        if (stop.stop_requested()) return false;
        listener.on_progress(pdfs[i], static_cast<double>(i + 1) / total);
        if (replacements[i]) {
            listener.on_line(replaced_line(*declared[i], *declared[*replacements[i]]));
            continue;
        }
        // A kept reading is given up once its sheet is written.
        const f29::Declaration reading = i < kept.size() ? std::move(kept[i]) : readings.take(i);
        workbook.add(pdfs[i], reading);
        listener.on_sheet_written(workbook.excel_path());
    }
    return true;
}

}  // namespace

f29::RowList rows_of(const f29::Declaration& d) {
    const f29::Identity& id = d.identity_or_throw();
    const f29::Sections& halves = d.sections_or_throw();
    f29::RowList rows{f29::CodeRow::identity("Folio", id.folio), f29::CodeRow::identity("RUT", id.rut),
                      f29::CodeRow::identity("Periodo", id.periodo)};
    rows.reserve(rows.size() + halves.right.size() + halves.left.size());
    rows.insert(rows.end(), halves.right.begin(), halves.right.end());
    rows.insert(rows.end(), halves.left.begin(), halves.left.end());
    return rows;
}

void prepare_process() {
#if defined(__GLIBC__)
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);  // what glibc reads when TZ is unset
    tzset();
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

std::string free_workbook_path(const std::string& folder, const std::string& base_name) {
    fs::path candidate = text::path_from_utf8(folder) / (base_name + ".xlsx");
    for (unsigned long long n = 1; entry_exists(candidate); ++n)
        candidate = text::path_from_utf8(folder) / (base_name + "_v" + std::to_string(n) + ".xlsx");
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
    if (ec) throw std::runtime_error("No se puede leer la carpeta " + folder + ": " + ec.message());
    return names;
}

void run_folder(const std::string& folder, RunListener& listener, const RunOptions& options) {
    try {
        std::string excel_path = free_workbook_path(folder, kWorkbookBaseName);
        const std::vector<std::string> pdfs = list_pdfs(folder);
        if (pdfs.empty()) {
            listener.on_no_pdf("No hay archivos PDF en la carpeta.");
            listener.on_reset();
            return;
        }
        std::vector<std::string> paths;
        paths.reserve(pdfs.size());
        for (const std::string& name : pdfs)
            paths.push_back(text::utf8_from_path(text::path_from_utf8(folder) / text::path_from_utf8(name)));
        // The PDFs are read ahead on every core; their sheets are written
        // strictly in listing order, each on disk before the next one, at
        // its period's place among the sheets already written.
        const unsigned threads = reader_threads(options.threads);
        ReadAhead readings(std::move(paths), threads, 2 * std::size_t{threads});
        RunWorkbook workbook(folder, excel_path);
        if (!write_declarations(pdfs, readings, workbook, listener, options)) {
            listener.on_stopped();
            listener.on_reset();
            return;
        }
        workbook.write_summary();
        excel_path = workbook.excel_path();
        listener.on_line(std::string(report::kCalculationsLine));
        listener.on_finished(excel_path, "Archivo generado: " + text::utf8_file_name(excel_path));
    } catch (const FailureError& e) {
        Failure failure = e.failure;
        failure.text = run_failed(failure.text);
        listener.on_error(failure);
    } catch (const std::exception& e) {
        // No file's nor the workbook's: the folder cannot be listed, memory ran out.
        listener.on_error(Failure{.text = run_failed(e.what())});
    } catch (...) {
        listener.on_error(Failure{.text = run_failed("error desconocido")});
    }
    listener.on_reset();
}

}  // namespace dalmiro::run
