// dalmiro-cli run FOLDER...: one job over the folders, each writing its own
// workbook exactly as a run of that folder alone; several folders are worked
// on at once and their lines stay grouped.

#include "cli/commands.hpp"
#include "cli/console.hpp"
#include "run/folders.hpp"
#include "run/job.hpp"
#include "run/messages.hpp"
#include "text/utf8_path.hpp"

#include <filesystem>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace dalmiro::cli {
namespace {

// Prints each folder's run events into its group.
class RunPrinter final : public run::JobListener {
public:
    RunPrinter(Console& console, GroupedOutput& output, const std::vector<std::string>& folders)
        : console_(console), output_(output), folders_(folders) {}

    void on_progress(std::size_t folder, const std::string& file, double) override {
        if (!started(folder) && folders_.size() > 1) print(folder, Stream::out, folder_heading(folders_[folder]));
        console_.advance(file);
        print(folder, Stream::out, "Procesando: " + file + "\n");
    }
    void on_line(std::size_t folder, const std::string& text) override { print(folder, Stream::out, text + "\n"); }
    void on_folder_finished(std::size_t folder, const run::FolderOutcome& outcome) override {
        if (!started(folder) && folders_.size() > 1) print(folder, Stream::out, folder_heading(folders_[folder]));
        switch (outcome.ending) {
            case run::Ending::success:
                print(folder, Stream::out, run::finished_text(text::utf8_file_name(outcome.workbook)) + "\n");
                break;
            case run::Ending::no_pdf: print(folder, Stream::err, std::string(run::kNoPdfText) + "\n"); break;
            case run::Ending::failure: print(folder, Stream::err, run::run_error_text(*outcome.failure) + "\n"); break;
            case run::Ending::stopped: break;
        }
        output_.finish(folder);
    }

private:
    // Whether the folder's group has its heading; marks it as having one.
    bool started(std::size_t folder) {
        std::lock_guard lock(mutex_);
        return !headed_.insert(folder).second;
    }
    void print(std::size_t folder, Stream stream, const std::string& lines) { output_.print(folder, stream, lines); }

    Console& console_;
    GroupedOutput& output_;
    const std::vector<std::string>& folders_;
    std::mutex mutex_;
    std::set<std::size_t> headed_;
};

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

int exit_status_of(const run::FolderOutcome& outcome) {
    switch (outcome.ending) {
        case run::Ending::success: return kExitOk;
        case run::Ending::no_pdf: return kExitNoPdf;
        case run::Ending::failure:
        case run::Ending::stopped: break;
    }
    return kExitFailure;
}

}  // namespace

std::string folder_heading(const std::string& folder) { return "Carpeta: " + folder + "\n"; }

int run_folders(const FolderArgs& args, const Terminal& terminal) {
    refuse_repeated_folders(args.folders);
    Console console(terminal.out, terminal.err, terminal.progress_bar, terminal.width);
    console.set_total(run::count_pdfs(args.folders));
    GroupedOutput output(console, args.folders.size());
    RunPrinter printer(console, output, args.folders);
    const std::vector<run::FolderOutcome> outcomes = run::run_job(args.job_options(), printer);

    std::vector<int> statuses;
    for (const run::FolderOutcome& o : outcomes) statuses.push_back(exit_status_of(o));
    if (outcomes.size() > 1) console.print(Stream::out, run::run_summary(outcomes));
    console.finish();
    return combined_status(statuses);
}

}  // namespace dalmiro::cli
