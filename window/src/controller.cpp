/*
 * Checks the chosen folders and runs the job over them on worker threads, and turns what those
 * threads report into signals on the UI thread. Reporters put events into a shared inbox; a timer
 * empties it in batches through take_inbox, which updates the controller's state and emits. Every
 * check or run takes a new job number, so late events of an earlier one are dropped. A run starts
 * only after a check has ended with each folder in order, and while it goes on the folders and the
 * amendment setting stay fixed.
 */
#include "window/controller.hpp"

#include "run/folders.hpp"
#include "window/services.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <stop_token>
#include <system_error>
#include <utility>
#include <variant>

namespace dalmiro::window {

namespace {

struct Counted {
    // One count per folder, in folder order; they also weigh the folders in run_fraction.
    std::vector<std::size_t> pdfs;
};
struct Checked {
    std::size_t folder;
    run::FolderCheck check;
};
// Sent only by a check that was not asked to stop.
struct CheckEnded {};
struct Taken {
    std::size_t folder;
    std::string file;
    double fraction;
};
struct FolderEnded {
    std::size_t folder;
    run::FolderOutcome outcome;
};
struct RunEnded {
    std::vector<run::FolderOutcome> outcomes;
};

using Event = std::variant<Counted, FileRead, Checked, CheckEnded, Taken, FolderEnded, RunEnded>;

}  // namespace

// What the job's threads report, waiting for the UI thread to take it.
struct Controller::Inbox {
    // Guards both the job number and the events.
    std::mutex mutex;
    unsigned job = 0;
    std::vector<Event> events;

    void put(unsigned from_job, Event event) {
        const std::lock_guard lock(mutex);
        // Compared under the lock, so an event of an old job cannot slip in after start has
        // cleared the list.
        if (from_job == job) events.push_back(std::move(event));
    }
    void start(unsigned new_job) {
        const std::lock_guard lock(mutex);
        job = new_job;
        events.clear();
    }
    std::vector<Event> take() {
        const std::lock_guard lock(mutex);
        // Leaves an empty list behind and lets the lock go before the events are handled, so the
        // workers can go on reporting while slots run.
        return std::exchange(events, {});
    }
};

// Called away from the UI thread, so it copies what it is given into an event and touches no
// controller member. Its shared pointer keeps the inbox alive for as long as it reports.
class Controller::CheckReporter final : public run::CheckListener {
public:
    CheckReporter(std::shared_ptr<Inbox> inbox, unsigned job) : inbox_(std::move(inbox)), job_(job) {}
    void on_file_read(std::size_t folder, const std::string& file, const std::vector<run::EntryCheck>& read) override {
        inbox_->put(job_, FileRead{folder, file, read});
    }
    void on_folder_checked(std::size_t folder, const run::FolderCheck& check) override {
        inbox_->put(job_, Checked{folder, check});
    }

private:
    std::shared_ptr<Inbox> inbox_;
    unsigned job_;
};

class Controller::RunReporter final : public run::JobListener {
public:
    RunReporter(std::shared_ptr<Inbox> inbox, unsigned job) : inbox_(std::move(inbox)), job_(job) {}
    void on_progress(std::size_t folder, const std::string& file, double fraction) override {
        inbox_->put(job_, Taken{folder, file, fraction});
    }
    void on_folder_finished(std::size_t folder, const run::FolderOutcome& outcome) override {
        inbox_->put(job_, FolderEnded{folder, outcome});
    }

private:
    std::shared_ptr<Inbox> inbox_;
    unsigned job_;
};

Controller::Controller(Services& services, QObject* parent)
    : QObject(parent), services_(services), inbox_(std::make_shared<Inbox>()) {
    batch_timer_.setInterval(kBatchMs);
    connect(&batch_timer_, &QTimer::timeout, this, &Controller::take_inbox);
}

// Both threads are asked to stop before either is waited for, so they wind down at the same time.
// They have to end here because the run's thread reaches services_ through this.
Controller::~Controller() {
    check_thread_.request_stop();
    run_thread_.request_stop();
    check_thread_ = std::jthread();
    run_thread_ = std::jthread();
}

void Controller::choose(const std::vector<std::string>& folders) {
    if (running_ || folders.empty()) return;
    std::vector<std::string> chosen;
    // Repeats are dropped and the first of each keeps its place: A, B, A becomes A, B.
    for (const std::string& folder : folders)
        if (std::find(chosen.begin(), chosen.end(), folder) == chosen.end()) chosen.push_back(folder);
    // The setting goes with one choice of folders. The same folders in another order count as a
    // new choice.
    if (chosen != folders_) latest_amendment_ = false;
    folders_ = std::move(chosen);
    start_check();
}

void Controller::check_again() {
    if (running_ || folders_.empty()) return;
    start_check();
}

void Controller::set_latest_amendment(bool on) {
    if (running_ || on == latest_amendment_) return;
    // What was checked under the old setting no longer holds, so the folders are checked again.
    // With no folders chosen the value is just kept for later.
    latest_amendment_ = on;
    check_again();
}

void Controller::stop_check() {
    // Assigning stops the check under way, if any, and waits for it.
    check_thread_ = std::jthread();
    checking_ = false;
}

void Controller::start_check() {
    // The old thread has ended before the inbox and the results are reset for the new job.
    stop_check();
    const unsigned job = ++job_;
    inbox_->start(job);
    // Empty checks hold each folder's place until its own arrives, so results can be stored by
    // index.
    checks_.assign(folders_.size(), run::FolderCheck{});
    for (std::size_t i = 0; i < folders_.size(); ++i) checks_[i].folder = folders_[i];
    outcomes_.clear();
    pdfs_.assign(folders_.size(), 0);
    done_ = 0;
    checking_ = true;
    emit checkStarted();
    // The thread works on copies of the folders and the setting and does not capture this, so it
    // reads no member while the UI thread uses them.
    check_thread_ =
        std::jthread([inbox = inbox_, folders = folders_, latest = latest_amendment_, job](std::stop_token stop) {
            std::vector<std::size_t> pdfs;
            // Counted before the check begins, so the total is in the inbox ahead of the first
            // file read.
            for (const std::string& folder : folders) pdfs.push_back(run::count_pdfs({folder}));
            inbox->put(job, Counted{std::move(pdfs)});
            CheckReporter reporter(inbox, job);
            run::check_job({.folders = folders, .latest_amendment = latest, .stop = stop}, reporter);
            // A stopped check reports no end; stop_check clears checking_ itself.
            if (!stop.stop_requested()) inbox->put(job, CheckEnded{});
        });
    batch_timer_.start();
}

// Returns false, with no signal sent, when a run or check is under way, a folder is not in order
// or no thread can be had.
bool Controller::start_run() {
    if (running_ || checking_ || !ready()) return false;
    const unsigned job = ++job_;
    inbox_->start(job);
    outcomes_.clear();
    fractions_.assign(folders_.size(), 0.0);
    last_files_.assign(folders_.size(), {});
    // An outcome with an empty folder name means that folder has not reported its end; finish_run
    // relies on it.
    finished_.assign(folders_.size(), {});
    run::JobOptions options{.folders = folders_, .latest_amendment = latest_amendment_};
    try {
        run_thread_ = std::jthread([this, inbox = inbox_, options, job](std::stop_token stop) mutable {
            // The stop token exists only once the thread does, which is why options is a copy the
            // lambda may change.
            options.stop = stop;
            RunReporter reporter(inbox, job);
            std::vector<run::FolderOutcome> outcomes;
            try {
                outcomes = services_.run_job(options, reporter);
            } catch (const std::bad_alloc&) {
                // An exception leaving the thread's function would end the program, so it becomes
                // one failure per folder. The folder names stay empty, which lets finish_run put
                // back the outcomes already reported.
                outcomes.assign(options.folders.size(),
                                run::FolderOutcome{.failure = run::Failure{.kind = run::FailureKind::out_of_memory}});
            } catch (const std::exception& e) {
                outcomes.assign(options.folders.size(),
                                run::FolderOutcome{
                                    .failure = run::Failure{.kind = run::FailureKind::unexpected, .detail = e.what()}});
            }
            // Sent even when the run was asked to stop, so that finish_run still closes it.
            inbox->put(job, RunEnded{std::move(outcomes)});
        });
    } catch (const std::system_error&) {
        return false;  // no thread: nothing started
    }
    // Setting this after the thread has started is early enough: its events are handled on the UI
    // thread, not before this method returns.
    running_ = true;
    emit runStarted();
    batch_timer_.start();
    return true;
}

void Controller::stop_run_and_wait() {
    if (!running_) return;
    run_thread_.request_stop();
    run_thread_.join();
    // Handles the run's last event now instead of at the next tick, so runFinished has been
    // emitted when this returns.
    take_inbox();
}

std::size_t Controller::problems() const {
    std::size_t problems = 0;
    for (const run::FolderCheck& check : checks_) problems += check.problems();
    return problems;
}

bool Controller::ready() const {
    // all_of holds for an empty list, so having no checks has to be ruled out first.
    return !folders_.empty() && !checks_.empty() &&
           std::all_of(checks_.begin(), checks_.end(), [](const run::FolderCheck& c) { return c.ok(); });
}

bool Controller::has_amendments() const {
    return std::any_of(checks_.begin(), checks_.end(),
                       [](const run::FolderCheck& c) { return run::has_amendments(c); });
}

std::vector<std::string> Controller::periods_of(std::size_t folder, const std::string& file) const {
    std::vector<std::string> periods;
    if (folder >= checks_.size()) return periods;
    // Entries set aside with a note or lacking a period are skipped; a file with several
    // declarations gives one period for each.
    for (const run::EntryCheck& entry : checks_[folder].entries)
        if (entry.source.file == file && entry.periodo && !entry.note) periods.push_back(*entry.periodo);
    return periods;
}

double Controller::run_fraction() const {
    std::size_t total = 0;
    for (std::size_t p : pdfs_) total += p;
    double whole = 0;
    for (std::size_t i = 0; i < fractions_.size(); ++i) {
        // Folders weigh by their PDFs: with 30 and 10 of them, at 0.5 and 1.0, the run stands at
        // 0.5 × 0.75 + 1.0 × 0.25 = 0.625. When no PDFs were counted, they weigh the same.
        const double weight = total > 0 ? static_cast<double>(pdfs_[i]) / static_cast<double>(total)
                                        : 1.0 / static_cast<double>(fractions_.size());
        whole += fractions_[i] * weight;
    }
    return std::min(1.0, whole);
}

void Controller::finish_run(std::vector<run::FolderOutcome> outcomes) {
    if (run_thread_.joinable()) run_thread_.join();  // it has reported its last
    const std::size_t n = folders_.size();
    // A list of the wrong length cannot be matched to the folders, so the outcomes reported one by
    // one take its place.
    if (outcomes.size() != n) outcomes = finished_;
    for (std::size_t i = 0; i < n; ++i) {
        run::FolderOutcome& o = outcomes[i];
        // A body that threw for the whole job: the folders that had ended keep their end.
        if (o.folder.empty() && !finished_[i].folder.empty()) o = finished_[i];
        // Filled in only after the test above, which needs the empty name to spot a folder without
        // an outcome of its own.
        if (o.folder.empty()) o.folder = folders_[i];
        if (o.last_file.empty()) o.last_file = last_files_[i];
        // Whoever reads an outcome that ended in failure can count on finding a Failure in it.
        if (o.ending == run::Ending::failure && !o.failure) o.failure = run::Failure{};
    }
    outcomes_ = std::move(outcomes);
    // The state is settled before the signal, so a slot that asks the controller finds the run
    // over.
    running_ = false;
    batch_timer_.stop();
    emit runFinished(outcomes_);
}

void Controller::take_inbox() {
    std::vector<Event> events = inbox_->take();
    if (events.empty()) return;
    std::vector<FileRead> read;
    // Only the latest progress is kept: ten files read in one batch give a single progress signal.
    JobProgress moved;
    bool has_moved = false;  // the job went on since the last progress sent
    std::size_t total = 0;
    for (std::size_t p : pdfs_) total += p;
    // Files read so far go out together, before anything that follows them.
    const auto send_read = [&] {
        if (!read.empty()) emit filesRead(read);
        read.clear();
    };
    const auto send_progress = [&] {
        if (has_moved) emit progress(moved);
        has_moved = false;
    };
    for (Event& event : events) {
        if (auto* counted = std::get_if<Counted>(&event)) {
            pdfs_ = counted->pdfs;
            // Worked out again at once, because files read later in this same batch are measured
            // against it.
            total = 0;
            for (std::size_t p : pdfs_) total += p;
            emit checkCounted(folders_.size(), total);
        } else if (auto* file = std::get_if<FileRead>(&event)) {
            ++done_;
            // With 3 files done of 12 the fraction is 0.25. It is capped at 1 in case more files
            // are read than were counted, and stays 0 while the total is 0.
            moved = JobProgress{
                .fraction = total > 0 ? std::min(1.0, static_cast<double>(done_) / static_cast<double>(total)) : 0.0,
                .folder = file->folder,
                .file = file->file,
                .done = done_,
                .total = total};
            has_moved = true;
            read.push_back(std::move(*file));
        } else if (auto* checked = std::get_if<Checked>(&event)) {
            // The folder's files have to be announced before its check, which replaces their rows.
            send_read();
            if (checked->folder < checks_.size()) checks_[checked->folder] = checked->check;
            emit folderChecked(checked->folder, checked->check);
        } else if (std::holds_alternative<CheckEnded>(event)) {
            send_read();
            send_progress();
            checking_ = false;
            batch_timer_.stop();
            emit checkFinished();
        } else if (auto* taken = std::get_if<Taken>(&event)) {
            // The last file is remembered for finish_run, which gives it to an outcome that names
            // none.
            if (taken->folder < fractions_.size()) {
                fractions_[taken->folder] = taken->fraction;
                last_files_[taken->folder] = taken->file;
            }
            moved = JobProgress{.fraction = run_fraction(), .folder = taken->folder, .file = taken->file};
            has_moved = true;
        } else if (auto* ended = std::get_if<FolderEnded>(&event)) {
            // Sent first, so that progress from before the folder's end does not arrive after it.
            send_progress();
            emit folderFinished(ended->folder, ended->outcome);
            if (ended->folder < finished_.size()) finished_[ended->folder] = ended->outcome;
        } else if (auto* run_end = std::get_if<RunEnded>(&event)) {
            send_progress();
            finish_run(std::move(run_end->outcomes));
        }
    }
    // Sends what the batch gathered after its last folder or job event.
    send_read();
    send_progress();
}

}  // namespace dalmiro::window
