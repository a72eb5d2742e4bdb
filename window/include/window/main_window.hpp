#pragma once
// MainWindow: the one main window. It shows the start-up screen for five
// seconds, then the main screen where the user chooses the folder of F29 PDFs
// and starts a processing run on a worker thread.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include "window/elided_label.hpp"
#include "run/engine.hpp"

class QTimer;

namespace dalmiro {

// A window of `width` x `height` centred on a screen of `screen_width` x
// `screen_height`, at (x, y); an offset may fall below zero.
struct Geometry {
    int width, height, x, y;
};
Geometry centred_geometry(int screen_width, int screen_height, int width, int height);

enum class MessageKind { Warning, Information, Error };

// How a run ended, as the window learns it from the message the run posted
// before its reset: the error box, the no-PDF warning or the success box.
enum class Outcome { Success, Failure, NoPdf };

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The body of a run, on the run's own thread; it honours `stop` between two PDFs.
    using RunFunction = std::function<void(const std::string& folder, RunListener& listener, std::stop_token stop)>;
    using FolderDialogFunction = std::function<QString(QWidget* padre, const QString& start_folder)>;
    using MessageFunction = std::function<void(MessageKind kind, const QString& title, const QString& text)>;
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
    void choose_folder();
    void apply_folder_ready_style(const QString& folder_path);
    void start_processing();
    void update_progress(const QString& file, double valor);
    void reset_ui(Outcome outcome);
    void open_explorer(const std::string& file_path);

    int app_width = 0;
    int app_height = 0;
    QPointer<QFrame> loading_frame;
    QPointer<QProgressBar> progressbar;
    QPointer<QFrame> main_container;
    QPointer<QFrame> action_card;
    QPointer<QPushButton> btn_folder;
    QPointer<QLabel> label_folder;
    QPointer<QFrame> progress_card;
    QPointer<QProgressBar> p_bar;
    QPointer<ElidedLabel> progress_label;
    QPointer<QPushButton> btn_run;
    std::optional<std::string> last_folder_cache;
    std::optional<std::string> chosen_folder;

    // The exact fraction shown by p_bar (the bar itself counts in thousandths).
    double progress_fraction() const;
    // The timer that switches to the main screen.
    QTimer* main_screen_timer() const { return main_screen_timer_; }
    bool main_screen_visible() const { return main_container != nullptr; }
    bool running() const { return running_; }
    bool dark_mode_active() const { return dark_; }

    // A folder to choose as soon as the main screen appears (command line),
    // and whether to start a run right after it.
    void choose_on_show(const QString& folder, bool start_after);

    // Replaceable pieces, for tests: the body of a run, the folder chooser,
    // the message boxes and the reveal.
    void set_run_function(RunFunction function) { run_function_ = std::move(function); }
    void set_folder_dialog(FolderDialogFunction function) { folder_dialog_ = std::move(function); }
    void set_message_function(MessageFunction function) { show_message_ = std::move(function); }
    void set_reveal(RevealFunction function) { reveal_ = std::move(function); }

    // A message box (or the replacement set for tests); always on the UI thread.
    void show_message(MessageKind kind, const QString& title, const QString& text);

    // The delay of the reveal after the success message, counted from posting.
    static constexpr int kRevealDelayMs = 500;

protected:
    void changeEvent(QEvent* event) override;
    // During a run: asks the run to stop at the next PDF and waits for it.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void set_icon();
    void apply_colours();
    void apply_choice(const QString& folder);
    QString dropped_folder(const QDropEvent& event) const;

    QTimer* main_screen_timer_ = nullptr;
    QPointer<QLabel> logo_label_;
    QPointer<QLabel> wait_label_;
    QPointer<QLabel> heading_label_;
    QPointer<QLabel> step_label_;
    bool dark_ = false;
    bool folder_ready_ = false;
    bool glow_ = false;
    bool running_ = false;
    bool applying_colours_ = false;
    QString pending_folder_;
    bool pending_start_ = false;
    // Copied by each run when it starts: posted closures reach the window
    // only while it exists.
    QPointer<MainWindow> self_;

    RunFunction run_function_;
    FolderDialogFunction folder_dialog_;
    MessageFunction show_message_;
    RevealFunction reveal_;
    // The run under way, if any; last member, so that it is stopped and joined
    // before anything it may post to is torn down.
    std::jthread run_thread_;
};

}  // namespace dalmiro
