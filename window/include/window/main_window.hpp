#pragma once
// MainWindow: the one main window. It shows the start-up screen for five
// seconds, then the main screen: the user chooses one or several folders of
// F29 PDFs, every PDF is checked at once in the background and listed with
// what a run would make of it, and the run, on a thread of its own, starts
// only when nothing stands in its way.

#include "run/folder_check.hpp"
#include "run/job.hpp"
#include "window/check_table.hpp"
#include "window/elided_label.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class QTimer;

namespace dalmiro::window {

// A window of `width` x `height` centred on a screen of `screen_width` x
// `screen_height`, at (x, y); an offset may fall below zero.
struct Geometry {
    int width, height, x, y;
};
Geometry centred_geometry(int screen_width, int screen_height, int width, int height);

enum class MessageKind { Warning, Information, Error };

// How one folder's run ended.
enum class Outcome { Success, Failure, NoPdf, Stopped };

// What the window keeps of one folder's run, filled in on the run's thread.
struct FolderRun {
    std::string folder;
    Outcome outcome = Outcome::Failure;
    std::string workbook;  // full path; empty while no workbook was written
    std::string last_file;  // the PDF under way when the run ended
    std::size_t sheets = 0;  // period sheets written
    QString title, text;  // the run's own closing message (box title and text)
    std::optional<run::Failure> failure;  // what stopped a failed run, its kind and details
};

struct RunRecord;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The body of one folder's run, on the run's own thread; it honours
    // `options.stop` between two PDFs.
    using RunFunction = std::function<run::FolderOutcome(const std::string& folder, run::JobListener& listener,
                                                         const run::JobOptions& options)>;
    using FolderDialogFunction = std::function<QString(QWidget* parent, const QString& start_folder)>;
    using MessageFunction = std::function<void(MessageKind kind, const QString& title, const QString& text)>;
    // A yes-or-no question; true for yes.
    using QuestionFunction = std::function<bool(const QString& title, const QString& text)>;
    using RevealFunction = std::function<void(const std::string& path)>;

    // The main screen follows the start-up screen after `delay_ms`
    // milliseconds (always 5000 in the program).
    explicit MainWindow(int delay_ms = 5000);
    ~MainWindow() override;

    void centre_window(int width, int height);
    void show_startup_screen();
    void clear_window();
    void show_main_screen();
    void show_run_screen();
    // The folder chooser; a folder without PDFs of its own whose subfolders
    // hold some stands for those subfolders (a firm's clients, say).
    void choose_folder();
    // Takes these folders and checks them (the chooser, a drop, the command line).
    void choose_folders(const std::vector<QString>& folders);
    // Reads the chosen folders again, after the user fixed what the check found.
    void check_again();
    void start_processing();
    void update_progress(const QString& file, double fraction);
    // A PDF of a folder under check was read (from the check's thread, posted).
    void file_read(unsigned generation, std::size_t folder, const std::string& file);
    void open_explorer(const std::string& file_path);

    int app_width = 0;
    int app_height = 0;
    QPointer<QFrame> loading_frame;
    QPointer<QProgressBar> progressbar;
    QPointer<QFrame> main_container;
    QPointer<QFrame> action_card;
    QPointer<QPushButton> btn_folder;
    QPointer<QPushButton> btn_recheck;
    QPointer<QLabel> label_folder;
    QPointer<QLabel> drop_hint;
    QPointer<CheckTable> check_table;
    QPointer<QCheckBox> amendment_box;
    QPointer<QFrame> progress_card;
    QPointer<QProgressBar> p_bar;
    QPointer<ElidedLabel> progress_label;
    QPointer<QFrame> result_row;
    QPointer<QLabel> result_label;
    QPointer<QPushButton> btn_open_workbook;
    QPointer<QPushButton> btn_show_in_folder;
    QPointer<QPushButton> btn_run;
    std::optional<std::string> last_folder_cache;
    std::vector<std::string> chosen_folders;

    // The exact fraction shown by p_bar (the bar itself counts in thousandths).
    double progress_fraction() const;
    // The timer that switches to the main screen.
    QTimer* main_screen_timer() const { return main_screen_timer_; }
    bool main_screen_visible() const { return main_container != nullptr; }
    bool running() const { return running_; }
    bool checking() const { return checking_; }
    bool dark_mode_active() const { return dark_; }
    // The last check of each chosen folder, in the order chosen.
    const std::vector<run::FolderCheck>& checks() const { return checks_; }
    // The ends of the last run, one per folder.
    const std::vector<FolderRun>& last_run() const { return last_run_; }

    // Folders to choose as soon as the main screen appears (command line),
    // and whether to start a run right after their check, when it finds
    // nothing that would stop it.
    void choose_on_show(const std::vector<QString>& folders, bool start_after);

    // Replaceable pieces, for tests: the body of a run, the folder chooser,
    // the message boxes, the question on closing, the reveal and the opening
    // of a workbook.
    void set_run_function(RunFunction function) { run_function_ = std::move(function); }
    void set_folder_dialog(FolderDialogFunction function) { folder_dialog_ = std::move(function); }
    void set_message_function(MessageFunction function) { show_message_ = std::move(function); }
    void set_question_function(QuestionFunction function) { ask_ = std::move(function); }
    void set_reveal(RevealFunction function) { reveal_ = std::move(function); }
    void set_show_in_folder(RevealFunction function) { show_in_folder_ = std::move(function); }
    void set_open_workbook(RevealFunction function) { open_workbook_ = std::move(function); }

    // A message box (or the replacement set for tests); always on the UI thread.
    void show_message(MessageKind kind, const QString& title, const QString& text);

    // The delay of the reveal after the success message, counted from posting.
    static constexpr int kRevealDelayMs = 500;

protected:
    void changeEvent(QEvent* event) override;
    // During a run: asks whether to stop; if so, the run stops at the next
    // PDF, is waited for, and the window says what was kept.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Enter and Return press the button that has the focus.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void set_icon();
    void apply_colours();
    void set_drop_highlight(bool on);
    void set_status(const QString& text);
    void start_check();
    void folder_checked(unsigned generation, std::size_t folder, run::FolderCheck check);
    void check_finished(unsigned generation);
    void show_check_verdict();
    void set_run_button(const QString& text, bool enabled);
    void run_finished(const std::vector<FolderRun>& runs, std::chrono::steady_clock::time_point reveal_at);
    void show_result(const std::vector<FolderRun>& runs);
    QString status_after(const std::vector<FolderRun>& runs) const;
    std::string result_workbook() const;

    QTimer* main_screen_timer_ = nullptr;
    QPointer<QLabel> logo_label_;
    QPointer<QLabel> wait_label_;
    QPointer<QLabel> heading_label_;
    QPointer<QLabel> step_label_;
    bool dark_ = false;
    bool folder_ready_ = false;
    bool glow_ = false;
    bool running_ = false;
    bool checking_ = false;
    bool drop_highlight_ = false;
    bool applying_colours_ = false;
    std::vector<QString> pending_folders_;
    bool pending_start_ = false;
    std::vector<run::FolderCheck> checks_;
    std::vector<FolderRun> last_run_;
    unsigned check_generation_ = 0;
    // Copied by each run and check when it starts: posted closures reach the
    // window only while it exists.
    QPointer<MainWindow> self_;

    RunFunction run_function_;
    FolderDialogFunction folder_dialog_;
    MessageFunction show_message_;
    QuestionFunction ask_;
    RevealFunction reveal_;
    RevealFunction show_in_folder_;
    RevealFunction open_workbook_;
    // What the run under way has done, shared with its thread.
    std::shared_ptr<RunRecord> run_state_;
    // The check and the run under way, if any; last members, so that they
    // are stopped and joined before anything they may post to is torn down.
    std::jthread check_thread_;
    std::jthread run_thread_;
};

}  // namespace dalmiro::window
