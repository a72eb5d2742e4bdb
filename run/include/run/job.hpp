#pragma once
// The job: one or several folders, each read on every core and judged by its
// rules, each writing its own workbook (run) or only saying what a run would
// make of every declaration (check). The command line and the window both
// drive it; how to show what it reports is theirs.

#include "run/failure.hpp"
#include "run/folder_check.hpp"

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace dalmiro::run {

struct JobOptions {
    std::vector<std::string> folders;
    unsigned threads = 0;  // readers in all; 0 for one per core
    // Of the declarations of one RUT and one period, only the latest
    // amendment makes a sheet; each one set aside is named.
    bool latest_amendment = false;
    // The folder of the OCR's language data: PDFs of images are read by OCR
    // when it is given, and stop the run as scans when it is not.
    std::string tessdata_dir;
    // Amounts OCR read without certainty are taken as read instead of
    // stopping the run (the user has compared them with the image).
    bool accept_ocr = false;
    // Honoured between two PDFs: a run then ends each folder as stopped,
    // keeping every sheet written so far (no Detalle sheet); a check ends
    // early, its result incomplete.
    std::stop_token stop;
};

// How one folder's run ended.
enum class Ending {
    success,  // the workbook is complete
    failure,  // something stopped it: `failure` says what
    no_pdf,  // the folder holds no PDF
    stopped,  // a stop request was honoured between two PDFs
};

struct FolderOutcome {
    std::string folder;
    Ending ending = Ending::failure;
    std::string workbook;  // its full path; empty while none was written
    std::size_t sheets = 0;  // period sheets written
    bool detalle = false;  // the Detalle sheet was written
    std::string last_file;  // the PDF under way when it ended
    std::optional<Failure> failure;  // Ending::failure
};

// What a job reports as it goes. Calls for one folder come in order from one
// thread; calls for different folders may come at the same time from
// different threads.
class JobListener {
public:
    virtual ~JobListener() = default;
    // PDF `file` of `folder` is taken; (i+1)/n of that folder's PDFs.
    virtual void on_progress(std::size_t folder, const std::string& file, double fraction) {
        (void)folder, (void)file, (void)fraction;
    }
    // A line for the log: a declaration set aside or counted once, a month
    // without declaration, the closing line of the calculations.
    virtual void on_line(std::size_t folder, const std::string& text) { (void)folder, (void)text; }
    // A period sheet is on disk in `workbook`.
    virtual void on_sheet_written(std::size_t folder, const std::string& workbook) { (void)folder, (void)workbook; }
    // The folder's run has ended.
    virtual void on_folder_finished(std::size_t folder, const FolderOutcome& outcome) { (void)folder, (void)outcome; }
};

// Runs every folder of `options` (several at once, `threads` readers in all)
// and returns how each ended, in the order given. Never throws: every failure
// is some folder's outcome.
std::vector<FolderOutcome> run_job(const JobOptions& options, JobListener& listener);

// What a check reports as it goes, with the same threading as JobListener.
class CheckListener {
public:
    virtual ~CheckListener() = default;
    // PDF `file` of `folder` is read; `read` is what it is on its own (the
    // folder's rules come once every PDF of the folder is read).
    virtual void on_file_read(std::size_t folder, const std::string& file, const std::vector<EntryCheck>& read) {
        (void)folder, (void)file, (void)read;
    }
    virtual void on_folder_checked(std::size_t folder, const FolderCheck& check) { (void)folder, (void)check; }
};

// Checks every folder of `options` as a run would judge it; writes nothing.
std::vector<FolderCheck> check_job(const JobOptions& options, CheckListener& listener);

// One folder alone, for the tests and the benchmarks.
FolderOutcome run_folder(const std::string& folder, JobListener& listener, const JobOptions& options = {});
FolderCheck check_folder(const std::string& folder, const JobOptions& options = {});
FolderCheck check_folder(const std::string& folder, CheckListener& listener, const JobOptions& options = {});

// "Resumen: 1 de 2 carpetas terminadas con éxito." and a line per folder,
// naming the workbook of each that succeeded and what stopped each that
// failed.
std::string run_summary(const std::vector<FolderOutcome>& outcomes);

// "Resumen: 1 de 2 carpetas listas para procesar." and a line per folder.
std::string check_summary(const std::vector<FolderCheck>& checks);

// What each line of run_summary says of its folder: "con éxito
// (Kestrova.xlsx)", "sin PDF", "detenida", "con error: FILE: <sentence>".
std::string outcome_text(const FolderOutcome& outcome);

// What each line of check_summary says of its folder: "no se puede leer",
// "sin PDF", "sin problemas", "3 problemas".
std::string check_text(const FolderCheck& check);

// "ningún problema", "1 problema", "3 problemas".
std::string problems_phrase(std::size_t problems);

}  // namespace dalmiro::run
