#pragma once
// Checking a folder before its run: every PDF is read as the run reads it,
// and each one gets what would stop the run at it, or nothing. Nothing is
// written.

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace dalmiro {

// What stops a run at a file. The codes (problem_code) are stable.
enum class Problem {
    empty_file,  // zero bytes
    not_pdf,  // its bytes are not a PDF
    password,  // needs a password to be read
    no_text_layer,  // no text on its first page: a scan
    download_error_page,  // the tax office's page for a failed download
    no_declaration,  // text, but no folio, RUT and period
    unreadable,  // a damaged PDF, or tables that cannot be read
    other_taxpayer,  // a RUT other than that of most files of the folder
    bad_period,  // a period that cannot name a sheet
    bad_text,  // a text that a workbook cannot hold
    duplicate_period,  // a period already declared by another file
};

const char* problem_code(Problem problem);

struct FileCheck {
    std::string file;  // the file name
    std::optional<std::string> folio, rut, periodo;
    std::optional<std::size_t> rows;  // code rows read from both halves
    std::optional<Problem> problem;  // nothing: a run takes this file
    std::string message;  // "ok", a note, or what stops the run (Spanish)
};

struct FolderCheck {
    std::string folder;
    std::vector<FileCheck> files;  // in listing order
    std::string error;  // the folder itself cannot be listed

    std::size_t problems() const;
    bool no_pdf() const { return error.empty() && files.empty(); }
    // A run of the folder would write its workbook (disk and permissions aside).
    bool ok() const { return error.empty() && !files.empty() && problems() == 0; }
};

struct CheckOptions {
    unsigned threads = 0;  // PDF readers; 0 for one per core
    bool latest_amendment = false;  // judge the folder as a run with that option would
    // Honoured between two readings: the check then ends early, its result
    // incomplete and of no use.
    std::stop_token stop;
};

// Reads every PDF of the folder in parallel and judges each as a run would;
// `read_done(file)` is called as each reading is taken, in listing order.
FolderCheck check_folder(const std::string& folder, const CheckOptions& options,
                                const std::function<void(const std::string& file)>& read_done = {});

}  // namespace dalmiro
