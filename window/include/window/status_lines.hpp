#pragma once
// The window's own lines: what the line under the bar says after a check or
// a run, the start button's text while problems stand, and the boxes that
// close a run of several folders or a stopped one. What a run or a check
// says of a file or a folder is run/'s (run/messages.hpp); these lines only
// frame it.

#include "run/folder_check.hpp"
#include "run/job.hpp"
#include "window/services.hpp"

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace dalmiro::window {

// "2.340": a count with the thousands marked as Spanish marks them.
QString count_text(std::size_t count);

// "Se revisarán 18 carpetas con 2.340 PDF.", said before reading when the
// folders are many; empty otherwise.
QString count_line(std::size_t folders, std::size_t pdfs);

struct CheckVerdict {
    QString status;  // the line under the bar
    QString run_button;  // the start button's text while problems stand; empty otherwise
    bool ready = false;  // nothing stands in the run's way
};
CheckVerdict check_verdict(const std::vector<run::FolderCheck>& checks);

// What follows the file's name on the progress line: " (Abril 2023)", " (3
// declaraciones)", or nothing when the check read no period from it.
QString periods_line(const std::vector<std::string>& periods);

// The line under the bar once the run has ended.
QString run_status(const std::vector<run::FolderOutcome>& outcomes);

struct RunMessage {
    MessageKind kind = MessageKind::information;
    QString title, text, details;
};
// The box that closes a run of several folders: the summary, whole when it
// is short, else in the box's details, the list naming each folder's end.
RunMessage several_folders_message(const std::vector<run::FolderOutcome>& outcomes);
// The box after a run stopped on closing: what each workbook holds.
RunMessage stopped_message(const std::vector<run::FolderOutcome>& outcomes);

}  // namespace dalmiro::window
