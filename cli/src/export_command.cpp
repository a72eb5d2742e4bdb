// dalmiro-cli export FOLDER... [-o FILE.csv] [--json]: every code row of
// every declaration, with where it came from, for data tools.

#include "cli/commands.hpp"
#include "cli/console.hpp"
#include "cli/export_table.hpp"
#include "f29/declaration.hpp"
#include "run/failure.hpp"
#include "run/folder_rules.hpp"
#include "run/folders.hpp"
#include "run/messages.hpp"
#include "run/read_ahead.hpp"
#include "text/utf8_path.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace dalmiro::cli {
namespace {

// Where the rows go: the file of -o, or standard output through the console
// (which keeps them clear of the progress bar).
class Sink {
public:
    Sink(Console& console, const std::string& path) : console_(console) {
        if (path.empty()) return;
        // export_folders makes the sink before it reads a PDF, so a path that cannot be written
        // fails early, and an existing file is emptied at once. Binary mode keeps the line ends as
        // the rows hold them; in text mode Windows would add a second carriage return to each CSV
        // line.
        file_.open(text::path_from_utf8(path), std::ios::binary | std::ios::trunc);
        if (!file_) throw std::runtime_error("No se puede escribir " + path + ".");
    }
    void write(const std::string& text) {
        // A failed write is not reported here: the stream keeps its error state until close looks
        // at it.
        if (file_.is_open())
            file_ << text;
        else
            console_.print(Stream::out, text);
    }
    // Has to be called after the last row: closing flushes what is buffered, so a full disk may
    // show only now, and the stream's destructor would not report it.
    void close(const std::string& path) {
        if (!file_.is_open()) return;
        file_.close();
        if (file_.fail()) throw std::runtime_error("No se pudo terminar de escribir " + path + ".");
    }

private:
    Console& console_;
    std::ofstream file_;
};

std::string rows_text(const std::vector<ExportRow>& rows, bool json) {
    std::string text;
    for (const ExportRow& row : rows) text += json ? json_line(row) : csv_line(row);
    return text;
}

// Writes the rows of every declaration of the document; reports what cannot
// be read and returns whether anything could not.
template <class Report>
bool export_document(const std::string& folder, const std::string& file, const f29::Document& document, Sink& sink,
                     bool json, const Report& report) {
    // A document with no declarations counts as a failure, even if it carries no failure of its
    // own.
    if (document.failure || document.declarations.empty()) {
        report(folder, run::file_failure_text(run::document_failure(file, document)));
        return true;
    }
    bool failed = false;
    for (const f29::Declaration& d : document.declarations) {
        const run::Source source = run::source_of(file, document, d);
        // One unreadable declaration costs only its own rows. It is skipped before export_rows,
        // whose exception would leave the loop and end the whole export.
        if (const f29::ReadFailure* f = d.failure()) {
            report(folder, run::file_failure_text(run::reading_failure(source, *f)));
            failed = true;
            continue;
        }
        sink.write(rows_text(export_rows(folder, file, source.page, d), json));
    }
    return failed;
}

}  // namespace

int export_folders(const FolderArgs& args, const Terminal& terminal) {
    Console console(terminal.out, terminal.err, terminal.progress_bar, terminal.width);
    const bool several = args.folders.size() > 1;
    auto report = [&](const std::string& folder, const std::string& message) {
        console.print(Stream::err, (several ? "Carpeta " + folder + ": " : std::string()) + message + "\n");
    };
    bool failed = false;
    std::vector<std::vector<std::string>> listings;
    std::size_t total = 0;
    for (const std::string& folder : args.folders) {
        // The slot is added before listing, so listings stays parallel to args.folders: a folder
        // that cannot be listed keeps an empty entry and the others are still read.
        listings.emplace_back();
        try {
            listings.back() = run::list_pdfs(folder);
            if (listings.back().empty()) report(folder, std::string(run::kNoPdfText));
        } catch (const run::FailureError& e) {
            report(folder, run::describe(e.failure));
            failed = true;
        }
        total += listings.back().size();
    }
    console.set_total(total);

    try {
        Sink sink(console, args.output);
        // Written once for all the folders, even when no row follows.
        if (!args.json) sink.write(csv_header());
        // One folder after another, each read on every reader thread.
        for (std::size_t f = 0; f < args.folders.size(); ++f) {
            const std::string& folder = args.folders[f];
            const std::vector<std::string>& names = listings[f];
            const unsigned threads = run::reader_threads(args.threads);
            run::ReadAhead readings(run::paths_in(folder, names), threads, 2 * std::size_t{threads},
                                    {.threads = threads, .tessdata_dir = args.tessdata_dir});
            for (std::size_t i = 0; i < names.size(); ++i) {
                // Documents are taken by index, so the rows come out in the order of the listing.
                const f29::Document document = readings.take(i);
                console.advance(names[i]);
                // |= always evaluates its right side; with || the first failure would keep the
                // later files from being exported.
                failed |= export_document(folder, names[i], document, sink, args.json, report);
            }
        }
        sink.close(args.output);
    } catch (const std::exception& e) {
        console.print(Stream::err, std::string(e.what()) + "\n");
        console.finish();
        return kExitFailure;
    }
    console.finish();
    // An empty folder beside one with three readable PDFs still gives kExitOk, unlike in
    // combined_status, because total is 3. kExitNoPdf needs every listing to be empty and none to
    // have failed.
    if (failed) return kExitFailure;
    return total == 0 ? kExitNoPdf : kExitOk;
}

}  // namespace dalmiro::cli
