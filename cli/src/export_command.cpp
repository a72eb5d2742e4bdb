// dalmiro-cli export FOLDER... [-o FILE.csv] [--json]: every code row of
// every declaration, with where it came from, for data tools.

#include "cli/commands.hpp"
#include "cli/console.hpp"
#include "cli/export_table.hpp"
#include "f29/declaration.hpp"
#include "run/engine.hpp"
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
        file_.open(text::path_from_utf8(path), std::ios::binary | std::ios::trunc);
        if (!file_) throw std::runtime_error("No se puede escribir " + path + ".");
    }
    void write(const std::string& text) {
        if (file_.is_open())
            file_ << text;
        else
            console_.print(Stream::out, text);
    }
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
        listings.emplace_back();
        try {
            listings.back() = run::list_pdfs(folder);
            if (listings.back().empty()) report(folder, "No hay archivos PDF en la carpeta.");
        } catch (const std::exception& e) {
            report(folder, e.what());
            failed = true;
        }
        total += listings.back().size();
    }
    console.set_total(total);

    try {
        Sink sink(console, args.output);
        if (!args.json) sink.write(csv_header());
        // One folder after another, each read on every reader thread.
        for (std::size_t f = 0; f < args.folders.size(); ++f) {
            const std::string& folder = args.folders[f];
            std::vector<std::string> paths;
            for (const std::string& name : listings[f])
                paths.push_back(text::utf8_from_path(text::path_from_utf8(folder) / text::path_from_utf8(name)));
            const unsigned threads = run::reader_threads(args.threads);
            run::ReadAhead readings(paths, threads, 2 * std::size_t{threads});
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const f29::Declaration d = readings.take(i);
                console.advance(listings[f][i]);
                if (const f29::ReadFailure* failure = d.failure()) {
                    report(folder, f29::failure_in(paths[i], failure->reason));
                    failed = true;
                    continue;
                }
                sink.write(rows_text(export_rows(folder, listings[f][i], d), args.json));
            }
        }
        sink.close(args.output);
    } catch (const std::exception& e) {
        console.print(Stream::err, std::string(e.what()) + "\n");
        console.finish();
        return kExitFailure;
    }
    console.finish();
    if (failed) return kExitFailure;
    return total == 0 ? kExitNoPdf : kExitOk;
}

}  // namespace dalmiro::cli
