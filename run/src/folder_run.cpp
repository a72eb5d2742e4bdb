// One folder's run: every declaration judged in listing order, each period
// sheet on disk before the next PDF is taken, then the Detalle sheet.

#include "folder_run.hpp"

#include "folder_walk.hpp"
#include "report/detalle_sheet.hpp"
#include "report/period_sheet.hpp"
#include "report/period_workbook.hpp"
#include "run/folders.hpp"
#include "run/messages.hpp"
#include "text/utf8_path.hpp"
#include "workbook/workbook_error.hpp"

#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace dalmiro::run {
namespace {

// The workbook's own words say which file and why.
Failure workbook_failure(const workbook::WorkbookError& e) {
    return Failure{.kind = FailureKind::workbook_write, .detail = e.what()};
}

// The workbook of one run: created by its first period sheet, under the next
// free name when another run on the folder took the chosen one meanwhile.
class RunWorkbook {
public:
    RunWorkbook(std::string folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {}

    void add(const workbook::Sheet& sheet) {
        try {
            if (!book_)
                create(sheet);
            else
                book_->add(sheet);
            // What the Detalle sheet takes from each period sheet, kept as the
            // sheets are written: the summary needs no reading back.
            records_.push_back(report::read_period_sheet(sheet));
        } catch (const workbook::WorkbookError& e) {
            throw FailureError(workbook_failure(e));
        }
        ++sheets_;
    }

    // Only after a first sheet: the run stops before at a declaration that fails.
    void write_summary() {
        try {
            book_.value().add_detalle(records_);
        } catch (const workbook::WorkbookError& e) {
            throw FailureError(workbook_failure(e));
        }
    }

    const std::string& path() const { return path_; }
    std::size_t sheets() const { return sheets_; }

private:
    void create(const workbook::Sheet& sheet) {
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            book_ = report::PeriodWorkbook::create(path_, sheet);
            if (book_) return;
            path_ = free_workbook_path(folder_);
        }
        throw workbook::save_error(text::path_from_utf8(path_), "otro proceso ocupó el nombre en cada intento");
    }

    const std::string folder_;
    std::string path_;
    std::optional<report::PeriodWorkbook> book_;
    std::size_t sheets_ = 0;
    std::vector<report::PeriodRecord> records_;
};

// Writes every declaration the judge takes; returns false when a stop request
// ended it between two PDFs. Throws FailureError at the first problem.
bool write_declarations(std::size_t index, FolderWalk& walk, RunWorkbook& book, JobListener& listener,
                        const JobOptions& options, FolderOutcome& outcome) {
    if (!walk.prepare(options.stop)) return false;
    const std::vector<std::string>& pdfs = walk.pdfs();
    const double total = static_cast<double>(pdfs.size());
    // The months a Carpeta registers no declaration for are named once every
    // declaration is judged: by then the one taken for the period, if any, is known.
    std::vector<std::pair<std::size_t, f29::Document>> with_missing_months;
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        if (options.stop.stop_requested()) return false;
        outcome.last_file = pdfs[i];
        listener.on_progress(index, pdfs[i], static_cast<double>(i + 1) / total);
        const f29::Document document = walk.take(i);
        if (document.failure || document.declarations.empty()) throw FailureError(walk.document_failure(i, document));
        for (Judged& judged : walk.judge(i, document)) {
            switch (judged.verdict.kind) {
                case VerdictKind::take:
                    book.add(*judged.sheet);
                    outcome.workbook = book.path();
                    outcome.sheets = book.sheets();
                    listener.on_sheet_written(index, book.path());
                    // A declaration read from an image says so.
                    if (judged.verdict.note) listener.on_line(index, describe(*judged.verdict.note));
                    break;
                case VerdictKind::set_aside:
                case VerdictKind::copy: listener.on_line(index, describe(*judged.verdict.note)); break;
                case VerdictKind::stop: throw FailureError(*judged.verdict.failure);
            }
        }
        if (!document.missing_months.empty())
            with_missing_months.emplace_back(i, f29::Document{.missing_months = document.missing_months});
    }
    for (const auto& [i, document] : with_missing_months)
        for (const Note& note : walk.missing_months(i, document)) listener.on_line(index, describe(note));
    return true;
}

}  // namespace

FolderOutcome run_one_folder(std::size_t index, const std::string& folder, JobListener& listener,
                             const JobOptions& options, unsigned readers) {
    FolderOutcome outcome{.folder = folder};
    try {
        RunWorkbook book(folder, free_workbook_path(folder));
        FolderWalk walk(folder, readers, options);
        if (walk.pdfs().empty()) {
            outcome.ending = Ending::no_pdf;
        } else if (!write_declarations(index, walk, book, listener, options, outcome)) {
            outcome.ending = Ending::stopped;
        } else {
            book.write_summary();
            outcome.detalle = true;
            outcome.workbook = book.path();
            listener.on_line(index, std::string(report::kCalculationsLine));
            outcome.ending = Ending::success;
        }
    } catch (const FailureError& e) {
        outcome.ending = Ending::failure;
        outcome.failure = e.failure;
    } catch (const std::bad_alloc&) {
        outcome.ending = Ending::failure;
        outcome.failure = Failure{.kind = FailureKind::out_of_memory};
    } catch (const std::exception& e) {
        outcome.ending = Ending::failure;
        outcome.failure = Failure{.kind = FailureKind::unexpected, .detail = e.what()};
    } catch (...) {
        outcome.ending = Ending::failure;
        outcome.failure = Failure{.kind = FailureKind::unexpected};
    }
    listener.on_folder_finished(index, outcome);
    return outcome;
}

}  // namespace dalmiro::run
