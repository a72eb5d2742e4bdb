#pragma once
// MainWindow: the one main window. It shows the start-up screen for five
// seconds, then the main screen: the folder card, the check list, the
// progress card and the start button. It builds the screens and wires them
// to the Controller, which checks the chosen folders and runs them, and to
// the CheckModel the list shows; on closing during a run it asks whether to
// stop.

#include "run/job.hpp"
#include "window/services.hpp"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QTimer;

namespace dalmiro::window {

class CheckModel;
class CheckView;
class Controller;
class FolderCard;
class ProgressCard;
class StartupScreen;

// The paths given to the window (chosen, dropped, or named on the command
// line) as the folders to check: a PDF file stands for its folder, and a
// firm's folder without PDFs of its own for its clients' subfolders
// (run::client_folders); anything else is kept, for the check to say what it is.
std::vector<std::string> folders_of_paths(const std::vector<QString>& paths);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The main screen follows the start-up screen after `delay_ms`
    // milliseconds (always 5000 in the program).
    explicit MainWindow(Services& services, int delay_ms = 5000);
    ~MainWindow() override;

    // The sizes the two screens ask for; each is fitted to the screen.
    static constexpr QSize kStartupSize{550, 700};
    static constexpr QSize kMainSize{980, 740};
    // The delay of the reveal after the success message, counted from the run's end.
    static constexpr int kRevealDelayMs = 500;

    Controller& controller() const { return *controller_; }
    CheckModel& check_model() const { return *model_; }

    void show_main_screen();
    bool main_screen_visible() const { return main_screen_ != nullptr; }
    // The timer that switches to the main screen.
    QTimer* main_screen_timer() const { return main_screen_timer_; }
    bool dark_mode_active() const { return dark_; }

    // The folder chooser.
    void choose_folder();
    // Takes these paths and checks their folders (a drop, the command line).
    void choose_paths(const std::vector<QString>& paths);
    // Paths to choose as soon as the main screen appears (command line), and
    // whether to start a run right after their check, when it finds nothing
    // that would stop it.
    void choose_on_show(const std::vector<QString>& paths, bool start_after);
    // The start button.
    void start_run();
    // The workbook the result buttons act on: that of the folder selected in
    // the list, else the first one written.
    std::string selected_workbook() const;

protected:
    void changeEvent(QEvent* event) override;
    // During a run: asks whether to stop; if so, the run stops at the next
    // PDF, is waited for, and the window says what the workbook holds.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Enter and Return press the button that has the focus.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fit_to_screen(QSize wanted);
    void set_icon();
    void build_main_screen();
    void wire();
    void choose_folders(const std::vector<std::string>& folders);
    void set_status(const QString& text);
    void set_run_button(const QString& text, bool ready);
    void check_started();
    void check_counted(std::size_t folders, std::size_t pdfs);
    void check_finished();
    void show_check_verdict();
    void show_progress(double fraction, std::size_t folder, const std::string& file);
    void run_started();
    void run_finished(const std::vector<run::FolderOutcome>& outcomes);
    void tell_run_end(const std::vector<run::FolderOutcome>& outcomes);
    void tell_stopped(const std::vector<run::FolderOutcome>& outcomes);
    void update_result();
    void stop_answered(bool yes);
    void set_controls_enabled(bool enabled);

    Services& services_;
    Controller* controller_;
    CheckModel* model_;
    QTimer* main_screen_timer_ = nullptr;
    QPointer<StartupScreen> startup_screen_;
    QPointer<QWidget> main_screen_;
    FolderCard* folder_card_ = nullptr;
    CheckView* check_view_ = nullptr;
    QCheckBox* amendment_box_ = nullptr;
    QPushButton* recheck_button_ = nullptr;
    ProgressCard* progress_card_ = nullptr;
    QPushButton* run_button_ = nullptr;
    QPointer<QWidget> stop_question_;
    std::vector<QString> pending_paths_;
    bool pending_start_ = false;
    bool dark_ = false;
    bool closing_ = false;  // the user said yes to stopping: the window closes once the run has ended
    std::chrono::steady_clock::time_point run_ended_at_;
};

}  // namespace dalmiro::window
