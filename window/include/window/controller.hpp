#pragma once
// The window's controller: the chosen folders, their check and their run,
// without a widget. It owns the check's thread and the run's, drives
// run::check_job and run::run_job on them (several folders at once, as the
// command line does), and tells the UI thread what happened through its
// signals. The job's threads only queue what they report; the UI thread takes
// the queue in batches, a few times a second, so that a folder of thousands
// of PDFs never floods it.

#include "run/folder_check.hpp"
#include "run/job.hpp"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dalmiro::window {

class Services;

// A PDF of a folder under check, as read on its own.
struct FileRead {
    std::size_t folder = 0;
    std::string file;
    std::vector<run::EntryCheck> entries;
};

// How far the check or the run has come.
struct JobProgress {
    double fraction = 0;  // of the whole job's PDFs
    std::size_t folder = 0;  // the folder of the last PDF taken
    std::string file;  // the last PDF taken
    std::size_t done = 0, total = 0;  // PDFs taken, and in all (0 when not known)
};

class Controller : public QObject {
    Q_OBJECT
public:
    // How often the queue is taken, at most: often enough for the bar to move
    // smoothly, seldom enough to leave the UI thread free.
    static constexpr int kBatchMs = 40;

    explicit Controller(Services& services, QObject* parent = nullptr);
    // Stops the job under way and waits for it.
    ~Controller() override;

    // Takes these folders (in this order, each once) and checks them. The
    // latest-amendment choice stays only when they are the folders chosen before.
    void choose(const std::vector<std::string>& folders);
    // Reads the chosen folders again.
    void check_again();
    // Of the declarations of one RUT and one period, only the latest amendment
    // counts; the folders are checked again.
    void set_latest_amendment(bool on);
    // Starts the run, when nothing stands in its way; false when it did not start.
    bool start_run();
    // Asks the run to stop between two PDFs, waits for it, and reports its end
    // (runFinished) before returning.
    void stop_run_and_wait();
    // Stops the check under way, if any, and waits for it.
    void stop_check();

    bool checking() const { return checking_; }
    bool running() const { return running_; }
    bool latest_amendment() const { return latest_amendment_; }
    const std::vector<std::string>& folders() const { return folders_; }
    // The last check of each chosen folder, in the order chosen; complete
    // once checkFinished was emitted.
    const std::vector<run::FolderCheck>& checks() const { return checks_; }
    // Problems that stop a run, in every folder.
    std::size_t problems() const;
    // The check found nothing that would stop a run.
    bool ready() const;
    // Among the declarations of a folder, two folios for one RUT and one
    // period that are not copies of each other: an original and its amendment.
    bool has_amendments() const;
    // How each folder of the last run ended; empty before a run's end.
    const std::vector<run::FolderOutcome>& outcomes() const { return outcomes_; }
    // The period of each declaration of `file` in `folder`, as the check read it.
    std::vector<std::string> periods_of(std::size_t folder, const std::string& file) const;

signals:
    // A check of these folders begins; their PDFs are being counted.
    void checkStarted();
    // The folders hold `pdfs` PDFs in all; reading begins.
    void checkCounted(std::size_t folders, std::size_t pdfs);
    void filesRead(const std::vector<dalmiro::window::FileRead>& batch);
    void folderChecked(std::size_t folder, const dalmiro::run::FolderCheck& check);
    void checkFinished();
    void progress(const dalmiro::window::JobProgress& progress);
    void runStarted();
    void folderFinished(std::size_t folder, const dalmiro::run::FolderOutcome& outcome);
    void runFinished(const std::vector<dalmiro::run::FolderOutcome>& outcomes);

private:
    struct Inbox;
    class CheckReporter;
    class RunReporter;

    void start_check();
    void take_inbox();
    // The run's whole fraction: each folder's weighed by its PDFs.
    double run_fraction() const;
    void finish_run(std::vector<run::FolderOutcome> outcomes);

    Services& services_;
    std::vector<std::string> folders_;
    std::vector<run::FolderCheck> checks_;
    std::vector<run::FolderOutcome> outcomes_;
    std::vector<std::size_t> pdfs_;  // per folder, as counted before the check
    std::size_t done_ = 0;  // PDFs the check has read
    std::vector<double> fractions_;  // of each folder's run
    std::vector<std::string> last_files_;  // the PDF each folder's run took last
    std::vector<run::FolderOutcome> finished_;  // as each folder's run reported its end
    bool latest_amendment_ = false;
    bool checking_ = false;
    bool running_ = false;
    unsigned job_ = 0;  // the job whose reports are taken; older ones are dropped
    QTimer batch_timer_;
    std::shared_ptr<Inbox> inbox_;
    // Last members: stopped and joined before anything they report to goes.
    std::jthread check_thread_;
    std::jthread run_thread_;
};

}  // namespace dalmiro::window
