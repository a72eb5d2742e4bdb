#pragma once
// dalmiro-cli as a library: the parsing of the arguments and every command
// live here, so that tests drive them without starting a process; main()
// only hands over the arguments and the standard streams.

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dalmiro::cli {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,  // a PDF, a folder or the workbook failed; the message says which and why
    kExitUsage = 2,  // the arguments cannot be understood
    kExitNoPdf = 3,  // no folder held a PDF
};

// Arguments that cannot be understood: the usage of `command` (of the
// program when empty) is shown with the message, and the exit status is 2.
struct UsageError : std::runtime_error {
    explicit UsageError(const std::string& message, std::string command_name = {})
        : std::runtime_error(message), command(std::move(command_name)) {}
    std::string command;
};

// Where a command writes, and whether standard error is a terminal that
// shows a progress bar (`width` columns wide).
struct Terminal {
    std::ostream& out;
    std::ostream& err;
    bool progress_bar = false;
    int width = 80;
};

// What a file command prints: one JSON document, and whether it reports a
// failure (exit status 1) rather than a complete reading.
struct JsonDocument {
    JsonDocument(nlohmann::ordered_json doc, bool reports_failure = false)  // NOLINT: a bare document converts
        : document(std::move(doc)), failed(reports_failure) {}
    nlohmann::ordered_json document;
    bool failed = false;
};
using JsonCommand = std::function<JsonDocument(const std::string& file)>;

class CommandLine {
public:
    // The commands run, check, export, inspect and tables. Scans are read by
    // OCR with the language data of `tessdata_dir` (none when empty).
    explicit CommandLine(std::string tessdata_dir = {});

    // One more command, "NAME FILE", that prints the JSON document
    // `describe` gives for FILE (a function returning the document will do).
    void add_json_command(std::string name, std::string help, JsonCommand describe);

    // Parses `args` (the program's name left out) and runs the command.
    // Never throws; returns the exit status.
    int run(const std::vector<std::string>& args, const Terminal& terminal) const;

private:
    struct FileCommand {
        std::string name, help;
        JsonCommand describe;
    };
    std::vector<FileCommand> file_commands_;
    std::string tessdata_dir_;
};

// The exit status of a call over several folders, from each folder's own:
// 0 when every folder succeeded, 3 when none held a PDF, 1 otherwise.
int combined_status(const std::vector<int>& statuses);

}  // namespace dalmiro::cli
