#pragma once
// Checking a folder before its run: every PDF is read as the run reads it,
// and each one gets what would stop the run at it, or nothing. Nothing is
// written.

#include "run/failure.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace dalmiro::run {

struct FileCheck {
    std::string file;  // the file name
    std::optional<std::string> folio, rut, periodo;
    std::optional<std::size_t> rows;  // code rows read from both halves
    std::optional<Failure> failure;  // what stops the run at this file; nothing: a run takes it
    bool set_aside = false;  // a later amendment replaces it: a run with latest_amendment skips it
    std::string note = "ok";  // when nothing stops the run: "ok", or the line naming its replacement

    // The failure's text, or the note (Spanish).
    const std::string& message() const { return failure ? failure->text : note; }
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

}  // namespace dalmiro::run
