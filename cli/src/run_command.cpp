// dalmiro-cli run FOLDER...: one processing run per folder, each writing its
// own workbook exactly as a run of that folder alone; several folders are
// worked on at once and their lines stay grouped.

#include "cli/commands.hpp"
#include "cli/console.hpp"
#include "run/engine.hpp"
#include "run/folder_pool.hpp"
#include "text/utf8_path.hpp"

#include <deque>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace dalmiro::cli {
namespace {

// Prints one folder's run events into its group; remembers how it ended.
class FolderPrinter final : public run::RunListener {
public:
    FolderPrinter(Console& console, GroupedOutput& output, std::size_t group)
        : console_(console), output_(output), group_(group) {}

    int exit_status = kExitOk;
    std::string workbook;  // the name of the workbook written

    void on_progress(const std::string& file, double) override {
        console_.advance(file);
        print(Stream::out, "Procesando: " + file);
    }
    void on_line(const std::string& text) override { print(Stream::out, text); }
    void on_no_pdf(const std::string& text) override {
        print(Stream::err, text);
        exit_status = kExitNoPdf;
    }
    // Nothing to reveal in a terminal; the name goes into the summary.
    void on_finished(const std::string& path, const std::string& text) override {
        workbook = text::utf8_file_name(path);
        print(Stream::out, text);
    }
    void on_error(const run::Failure& failure) override {
        print(Stream::err, failure.text);
        exit_status = kExitFailure;
    }
    void on_reset() override {}

private:
    void print(Stream stream, const std::string& line) { output_.print(group_, stream, line + "\n"); }

    Console& console_;
    GroupedOutput& output_;
    const std::size_t group_;
};

std::size_t count_pdfs(const std::vector<std::string>& folders) {
    std::size_t total = 0;
    for (const std::string& folder : folders) {
        try {
            total += run::list_pdfs(folder).size();
        } catch (const std::exception&) {
            // The run of that folder reports it.
        }
    }
    return total;
}

// Two runs of one folder at once would both take its first free workbook name.
void refuse_repeated_folders(const std::vector<std::string>& folders) {
    std::set<fs::path> seen;
    for (const std::string& folder : folders) {
        std::error_code ec;
        fs::path path = fs::weakly_canonical(text::path_from_utf8(folder), ec);
        if (ec) path = fs::absolute(text::path_from_utf8(folder)).lexically_normal();
        if (!path.has_filename()) path = path.parent_path();  // "a/" is "a"
        if (!seen.insert(path).second) throw UsageError("la carpeta " + folder + " está más de una vez", "run");
    }
}

std::string summary(const std::vector<std::string>& folders, const std::deque<FolderPrinter>& printers) {
    std::size_t succeeded = 0;
    std::string lines;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const FolderPrinter& p = printers[i];
        if (p.exit_status == kExitOk) ++succeeded;
        const char* how = p.exit_status == kExitOk      ? "con éxito"
                          : p.exit_status == kExitNoPdf ? "sin PDF"
                                                        : "con error";
        lines += "  " + folders[i] + ": " + how + (p.exit_status == kExitOk ? " (" + p.workbook + ")" : "") + "\n";
    }
    return "Resumen: " + std::to_string(succeeded) + " de " + std::to_string(folders.size()) +
           " carpetas terminadas con éxito.\n" + lines;
}

}  // namespace

std::string folder_heading(const std::string& folder) { return "Carpeta: " + folder + "\n"; }

int run_folders(const FolderArgs& args, const Terminal& terminal) {
    refuse_repeated_folders(args.folders);
    Console console(terminal.out, terminal.err, terminal.progress_bar, terminal.width);
    console.set_total(count_pdfs(args.folders));
    const std::size_t count = args.folders.size();
    GroupedOutput output(console, count);
    std::deque<FolderPrinter> printers;
    for (std::size_t i = 0; i < count; ++i) printers.emplace_back(console, output, i);

    run::for_each_folder(count, args.threads, [&](std::size_t i, unsigned readers) {
        if (count > 1) output.print(i, Stream::out, folder_heading(args.folders[i]));
        run::run_folder(args.folders[i], printers[i], {.threads = readers, .latest_amendment = args.latest_amendment});
        output.finish(i);
    });

    std::vector<int> statuses;
    for (const FolderPrinter& p : printers) statuses.push_back(p.exit_status);
    if (count > 1) console.print(Stream::out, summary(args.folders, printers));
    console.finish();
    return combined_status(statuses);
}

}  // namespace dalmiro::cli
