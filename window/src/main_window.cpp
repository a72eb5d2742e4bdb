/*
 * Runs the program's window: it swaps the startup screen for the main screen after a delay, takes
 * folders from the button, a drop or a stored request, and shows the checks and runs that the
 * controller carries out. Chosen paths become a list of folders, the controller checks them, and
 * its signals fill the model, the cards and the run button. A check's verdict enables the run
 * button, and a run's end unlocks the controls and tells the outcome. Whether the controller is
 * running decides what the window accepts, including whether it may close.
 */
#include "window/main_window.hpp"

#include "run/folders.hpp"
#include "run/messages.hpp"
#include "text/utf8_path.hpp"
#include "window/check_model.hpp"
#include "window/check_view.hpp"
#include "window/controller.hpp"
#include "window/elided_label.hpp"
#include "window/folder_card.hpp"
#include "window/layout.hpp"
#include "window/progress_card.hpp"
#include "window/startup_screen.hpp"
#include "window/state_file.hpp"
#include "window/status_lines.hpp"
#include "window/theme.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace dalmiro::window {
namespace {

// What a window manager's title bar and borders take, as long as the window
// has not been framed yet.
constexpr QSize kAssumedFrame{2, 40};
constexpr int kListMinimumHeight = 100;

QString q(const std::string& text) { return QString::fromStdString(text); }

// What a drop brings: its paths, or the first thing that is neither a
// folder nor a PDF file.
struct Dropped {
    std::vector<QString> paths;
    QString refused;
};

// Takes all or nothing: the first entry that is neither a folder nor a PDF file ends the loop.
// Paths collected before it may still be in the result, so the caller has to look at `refused`
// before using them.
Dropped dropped_of(const QMimeData* mime) {
    Dropped dropped;
    if (mime == nullptr || !mime->hasUrls()) {
        dropped.refused = QStringLiteral("?");
        return dropped;
    }
    for (const QUrl& url : mime->urls()) {
        // An address that is not a local file gives an empty path and is refused below, named by
        // its whole address; a local file is named by its file name alone.
        const QString path = url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
        const QFileInfo info(path);
        const bool pdf = info.isFile() && path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
        if (path.isEmpty() || !(info.isDir() || pdf)) {
            dropped.refused = url.isLocalFile() ? info.fileName() : url.toString();
            return dropped;
        }
        dropped.paths.push_back(path);
    }
    return dropped;
}

}  // namespace

// Turns a mix of files and folders into the list of folders to check. A PDF file stands for the
// folder it lies in, and a folder for whatever run::client_folders finds for it, which may be
// several. Two PDF files from /a therefore give /a once.
std::vector<std::string> folders_of_paths(const std::vector<QString>& paths) {
    std::vector<std::string> folders;
    // Drops repeats by exact text and keeps the order of first appearance, which choose_folders
    // relies on when it remembers the first folder.
    const auto add = [&folders](const std::string& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    };
    for (const QString& given : paths) {
        const QString path = QDir::cleanPath(given);
        const QFileInfo info(path);
        // Qt's dialog and drops give "C:/Users/…" on Windows: kept and shown with backslashes.
        if (info.isFile() && path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
            add(QDir::toNativeSeparators(info.absolutePath()).toStdString());
            continue;
        }
        for (const std::string& folder : run::client_folders(QDir::toNativeSeparators(path).toStdString())) add(folder);
    }
    return folders;
}

// The window opens on the startup screen and a single-shot timer brings the main one. The signals
// can be wired already, before the widgets their slots use exist, because choose_paths refuses to
// start a check until the main screen is there.
MainWindow::MainWindow(Services& services, int delay_ms)
    : QMainWindow(nullptr),
      services_(services),
      controller_(new Controller(services, this)),
      model_(new CheckModel(this)) {
    setWindowTitle(QStringLiteral("Tolvena - SII"));
    // Appearance follows the system: the application palette says which.
    dark_ = dark_mode(QApplication::palette());
    setStyleSheet(style_sheet(dark_));
    model_->set_dark(dark_);
    fit_to_screen(kStartupSize);
    setAcceptDrops(true);
    startup_screen_ = new StartupScreen;
    setCentralWidget(startup_screen_);

    main_screen_timer_ = new QTimer(this);
    main_screen_timer_->setSingleShot(true);
    main_screen_timer_->setTimerType(Qt::PreciseTimer);  // never earlier than asked
    main_screen_timer_->setInterval(delay_ms);
    connect(main_screen_timer_, &QTimer::timeout, this, &MainWindow::show_main_screen);
    main_screen_timer_->start();

    set_icon();
    wire();
}

MainWindow::~MainWindow() = default;

void MainWindow::fit_to_screen(QSize wanted) {
    QScreen* shown_on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    // With no screen to ask, the wanted size stands in for the available area.
    const QRect available = shown_on != nullptr ? shown_on->availableGeometry() : QRect(QPoint(), wanted);
    const QSize frame = frameGeometry().size() - geometry().size();
    // Before it is framed, a window leaves room for the frame it will get.
    const QSize room = frame.isEmpty() && !testAttribute(Qt::WA_WState_Created) ? kAssumedFrame : frame;
    // With 1366x728 available and the assumed frame of 2x40, the size is capped at 1364x688.
    const QSize size = fitted_size(wanted, available.size(), room);
    // The outer size is centred, with the frame counted as far as it is known. The result is
    // relative to the available area, so that area's origin is added in the move: it is not 0,0
    // beside a taskbar on the left or on a second screen.
    const Geometry g = centred_geometry(available.width(), available.height(), size.width() + frame.width(),
                                        size.height() + frame.height());
    // Never taller or wider than the screen, whatever its contents ask for.
    setMaximumSize(std::max(size.width(), available.width() - room.width()),
                   std::max(size.height(), available.height() - room.height()));
    resize(size);
    move(available.x() + g.x, available.y() + g.y);
}

void MainWindow::set_icon() {
    // The icon travels inside the program; Windows takes every size of the .ico.
#if defined(_WIN32)
    const QIcon icon(QStringLiteral(":/images/icon.ico"));
#else
    const QIcon icon(QStringLiteral(":/images/icon.png"));
#endif
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);  // and every window opened later
}

// The order matters: the main screen has to be built before its size is applied, its button
// focused or the stored paths chosen, since choose_paths returns at once without it. Paths stored
// after this has run are not picked up.
void MainWindow::show_main_screen() {
    if (main_screen_) return;  // once per program run
    build_main_screen();
    fit_to_screen(kMainSize);
    setWindowTitle(QStringLiteral("Dalmiro - Tolvena"));
    folder_card_->folder_button()->setFocus();
    if (!pending_paths_.empty()) choose_paths(pending_paths_);
}

void MainWindow::build_main_screen() {
    main_screen_ = new QWidget;
    main_screen_->setObjectName(QStringLiteral("main_screen"));
    main_screen_->setAttribute(Qt::WA_StyledBackground, true);
    QVBoxLayout* column = column_of(main_screen_, 10);
    stack(column, label(QStringLiteral("Dalmiro"), helvetica(24, true), "title"), {0, 10, 0, 10}, false);

    folder_card_ = new FolderCard;
    stack(column, folder_card_, {20, 5, 20, 5}, true);
    // The button and a drop end in the same choose_paths, so both follow the same rules.
    connect(folder_card_->folder_button(), &QPushButton::clicked, this, &MainWindow::choose_folder);

    check_view_ = new CheckView(*model_);
    check_view_->setFont(helvetica(12));
    check_view_->setMinimumHeight(kListMinimumHeight);
    auto* list_row = new QHBoxLayout;
    list_row->setContentsMargins(20, 5, 20, 0);
    list_row->addWidget(check_view_);
    column->addLayout(list_row, 1);  // the list takes the free height
    // From here on a selection change can call update_result, although the progress card is
    // created further down; update_result checks for that.
    connect(check_view_->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::update_result);

    auto* check_row = new QHBoxLayout;
    check_row->setContentsMargins(20, 6, 20, 0);
    amendment_box_ = new QCheckBox(QStringLiteral("Usar solo la rectificatoria más reciente de cada período"));
    amendment_box_->setObjectName(QStringLiteral("amendment_box"));
    amendment_box_->setFont(helvetica(12));
    // Hidden until a check finds amendments; show_check_verdict decides.
    amendment_box_->setVisible(false);
    connect(amendment_box_, &QCheckBox::toggled, controller_, &Controller::set_latest_amendment);
    check_row->addWidget(amendment_box_, 1);
    recheck_button_ = new QPushButton(QStringLiteral("Revisar de nuevo"));
    recheck_button_->setObjectName(QStringLiteral("btn_recheck"));
    recheck_button_->setProperty("class", QStringLiteral("plain"));
    recheck_button_->setFont(helvetica(12));
    recheck_button_->setEnabled(false);
    connect(recheck_button_, &QPushButton::clicked, controller_, &Controller::check_again);
    check_row->addWidget(recheck_button_, 0, Qt::AlignRight);
    column->addLayout(check_row);

    progress_card_ = new ProgressCard;
    stack(column, progress_card_, {20, 8, 20, 5}, true);
    // The workbook is looked up at the moment of the click, so the button acts on the row that is
    // current then. With no workbook the click does nothing.
    connect(progress_card_->open_button(), &QPushButton::clicked, this, [this] {
        if (const std::string workbook = selected_workbook(); !workbook.empty()) services_.open_workbook(workbook);
    });
    connect(progress_card_->show_button(), &QPushButton::clicked, this, [this] {
        if (const std::string workbook = selected_workbook(); !workbook.empty()) services_.show_in_folder(workbook);
    });

    run_button_ = new QPushButton(QStringLiteral("INICIAR PROCESAMIENTO"));
    run_button_->setObjectName(QStringLiteral("btn_run"));
    run_button_->setFont(helvetica(16, true));
    run_button_->setFixedHeight(56);
    run_button_->setEnabled(false);
    connect(run_button_, &QPushButton::clicked, this, &MainWindow::start_run);
    stack(column, run_button_, {20, 12, 20, 12}, true);

    // takeCentralWidget hands the startup screen over without deleting it, so it has to be
    // released here. deleteLater leaves that to the event loop, after events already under way.
    if (QWidget* old = takeCentralWidget()) old->deleteLater();
    setCentralWidget(main_screen_);
}

// Divides the controller's signals: those about a single folder or file go straight to the model,
// while those that change the phase go to the window, which updates cards and buttons. Progress
// passes through a lambda that unpacks its fields.
void MainWindow::wire() {
    connect(controller_, &Controller::checkStarted, this, &MainWindow::check_started);
    connect(controller_, &Controller::checkCounted, this, &MainWindow::check_counted);
    connect(controller_, &Controller::filesRead, model_, &CheckModel::add_read);
    connect(controller_, &Controller::folderChecked, model_, &CheckModel::set_check);
    connect(controller_, &Controller::checkFinished, this, &MainWindow::check_finished);
    connect(controller_, &Controller::progress, this,
            [this](const JobProgress& p) { show_progress(p.fraction, p.folder, p.file); });
    connect(controller_, &Controller::runStarted, this, &MainWindow::run_started);
    connect(controller_, &Controller::folderFinished, model_, &CheckModel::set_outcome);
    connect(controller_, &Controller::runFinished, this, &MainWindow::run_finished);
}

// The dialog opens at the folder remembered from last time if it is still a directory, and
// otherwise gets an empty starting point.
void MainWindow::choose_folder() {
    if (!main_screen_ || controller_->running()) return;
    QString initial;
    if (!current_state_path().empty()) {
        if (const auto last = read_last_folder(current_state_path())) {
            std::error_code ec;
            // The overload with an error code does not throw, so a remembered folder that cannot
            // be reached is simply not used.
            if (fs::is_directory(text::path_from_utf8(*last), ec)) initial = q(*last);
        }
    }
    const QString chosen = services_.choose_folder(this, initial);
    if (chosen.isEmpty()) return;  // cancelled: nothing changes
    choose_paths({chosen});
}

// Common entry for the button, a drop and the paths stored for the start. During a run it does
// nothing, so the folders being processed stay the chosen ones.
void MainWindow::choose_paths(const std::vector<QString>& paths) {
    if (!main_screen_ || controller_->running() || paths.empty()) return;
    choose_folders(folders_of_paths(paths));
}

void MainWindow::choose_folders(const std::vector<std::string>& folders) {
    if (folders.empty()) return;
    if (!current_state_path().empty()) save_last_folder(current_state_path(), folders.front());  // failures stay silent
    // The card is set before the controller starts: done afterwards, its "being checked" text
    // could cover a result already reported.
    folder_card_->show_chosen(folders);
    recheck_button_->setEnabled(true);
    controller_->choose(folders);
}

// Stores a request for show_main_screen to carry out, so it has to come before the timer fires.
// With start_after set, the first check that finishes also starts the run, provided its verdict
// allows one.
void MainWindow::choose_on_show(const std::vector<QString>& paths, bool start_after) {
    pending_paths_ = paths;
    pending_start_ = start_after;
}

void MainWindow::set_status(const QString& text) { progress_card_->show_line(text); }

void MainWindow::set_run_button(const QString& text, bool ready) {
    run_button_->setText(text);
    run_button_->setEnabled(ready);
    // The glow follows readiness, so a button set through here glows exactly when it can be
    // pressed.
    set_style_property(*run_button_, kGlowProperty, ready);
}

// Brings the window back to the state before a result: rows for the new folders, no workbook, an
// empty bar and a disabled run button until the verdict.
void MainWindow::check_started() {
    model_->reset(controller_->folders());
    // The box follows the controller: kept when the same folders are chosen again.
    amendment_box_->blockSignals(true);
    // The signals are blocked because setChecked would otherwise emit toggled and call
    // set_latest_amendment, as if the user had clicked the box.
    amendment_box_->setChecked(controller_->latest_amendment());
    amendment_box_->blockSignals(false);
    if (!controller_->latest_amendment()) amendment_box_->setVisible(false);
    // The last run's ending goes: the line and the bar speak of these folders now.
    progress_card_->show_workbook({});
    progress_card_->set_fraction(0);
    set_status(QStringLiteral("Revisando los PDF…"));
    set_run_button(QStringLiteral("INICIAR PROCESAMIENTO"), false);
}

void MainWindow::check_counted(std::size_t folders, std::size_t pdfs) {
    // An empty line means there is nothing to say yet, and the previous status stays.
    if (const QString line = count_line(folders, pdfs); !line.isEmpty()) set_status(line);
}

// The verdict has to come before the stored start is looked at, because it decides whether the run
// button is enabled.
void MainWindow::check_finished() {
    progress_card_->set_fraction(0);
    folder_card_->show_checked(controller_->checks());
    model_->resort();
    show_check_verdict();
    if (pending_start_) {
        // Cleared whether or not the run can start, so a later check does not start one unasked.
        pending_start_ = false;
        if (run_button_->isEnabled()) start_run();
    }
}

void MainWindow::show_check_verdict() {
    const std::vector<run::FolderCheck>& checks = controller_->checks();
    // A ticked box stays visible even when no amendments were found, so that it can still be
    // unticked.
    amendment_box_->setVisible(controller_->has_amendments() || amendment_box_->isChecked());
    const CheckVerdict verdict = check_verdict(checks);
    set_status(verdict.status);
    // An empty text leaves the button as it is. A ready verdict is applied last, so it wins with
    // the usual start text and an enabled button.
    if (!verdict.run_button.isEmpty()) set_run_button(verdict.run_button, false);
    if (verdict.ready) set_run_button(QStringLiteral("INICIAR PROCESAMIENTO"), true);
}

void MainWindow::start_run() {
    // The button's enabled state is the gate for a run. It is tested here as well as by the button
    // itself, since check_finished also calls this directly.
    if (!run_button_ || !run_button_->isEnabled()) return;
    controller_->start_run();
}

// Leaves out the run button, which run_started and run_finished set themselves.
void MainWindow::set_controls_enabled(bool enabled) {
    folder_card_->folder_button()->setEnabled(enabled);
    recheck_button_->setEnabled(enabled);
    amendment_box_->setEnabled(enabled);
}

void MainWindow::run_started() {
    progress_card_->show_workbook({});
    // Disabled, the start button keeps its colours: it stays plainly the one under way.
    run_button_->setEnabled(false);
    set_controls_enabled(false);
}

void MainWindow::show_progress(double fraction, std::size_t folder, const std::string& file) {
    // Outside a run, or without a file name, the status line is left alone and the bar alone
    // moves.
    if (controller_->running() && !file.empty())
        progress_card_->show_file(QStringLiteral("Procesando: "), q(file),
                                  periods_line(controller_->periods_of(folder, file)));
    progress_card_->set_fraction(fraction);
}

void MainWindow::run_finished(const std::vector<run::FolderOutcome>& outcomes) {
    // Taken first, because tell_run_end counts the delay before revealing the workbook from this
    // moment.
    run_ended_at_ = std::chrono::steady_clock::now();
    model_->resort();
    set_controls_enabled(true);
    set_run_button(run_button_->text(), true);
    set_status(run_status(outcomes));
    // update_result does nothing while running() holds, and closeEvent refuses to close. Both this
    // call and the close below therefore need the controller to have left that state before it
    // emits runFinished.
    update_result();
    // Set by stop_answered: the user chose to stop in order to close, so the window tells what was
    // stopped and then closes.
    if (closing_) {
        tell_stopped(outcomes);
        close();
        return;
    }
    // The run ended while the stop question was up: it goes, and the real ending shows.
    if (stop_question_) delete stop_question_.data();
    tell_run_end(outcomes);
}

void MainWindow::tell_run_end(const std::vector<run::FolderOutcome>& outcomes) {
    // A result for no folder at all takes this path too, so front() below has an element to read.
    if (outcomes.size() != 1) {
        const RunMessage message = several_folders_message(outcomes);
        services_.show_message(this, message.kind, message.title, message.text, message.details);
        return;
    }
    const run::FolderOutcome& o = outcomes.front();
    switch (o.ending) {
        case run::Ending::success: {
            // Waits for what is left of the delay, rounded up so the reveal does not come early.
            // If the delay were 1000 ms and 300 ms had passed since the run ended, the timer would
            // get 700; once the delay is over it gets 0.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                run_ended_at_ + std::chrono::milliseconds(kRevealDelayMs) - std::chrono::steady_clock::now());
            QTimer::singleShot(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count())),
                               Qt::PreciseTimer, this, [this, path = o.workbook] { services_.reveal(path); });
            services_.show_message(this, MessageKind::information, QStringLiteral("Éxito"),
                                   q(run::finished_text(text::utf8_file_name(o.workbook))));
            break;
        }
        case run::Ending::no_pdf:
            services_.show_message(this, MessageKind::warning, QStringLiteral("Aviso"),
                                   q(std::string(run::kNoPdfText)));
            break;
        case run::Ending::failure:
            // A failure without details falls back to a default one, so the message still has a
            // text.
            services_.show_message(this, MessageKind::error, QStringLiteral("Error"),
                                   q(run::run_error_text(o.failure.value_or(run::Failure{}))));
            break;
        // No message here: a run stopped in order to close the window is reported by tell_stopped.
        case run::Ending::stopped: break;
    }
}

void MainWindow::tell_stopped(const std::vector<run::FolderOutcome>& outcomes) {
    const RunMessage message = stopped_message(outcomes);
    services_.show_message(this, message.kind, message.title, message.text, message.details);
}

// Prefers the workbook of the current row and falls back to the first folder that has one; an
// empty string means there is none. If folder 0 has no workbook and folders 1 and 2 do, row 0
// gives that of folder 1 and row 2 its own.
std::string MainWindow::selected_workbook() const {
    const std::vector<run::FolderOutcome>& outcomes = controller_->outcomes();
    if (const auto folder = check_view_ ? check_view_->current_folder() : std::nullopt;
        folder && *folder < outcomes.size() && !outcomes[*folder].workbook.empty())
        return outcomes[*folder].workbook;
    // Reached when no row is current, when the row has no outcome yet, or when its outcome has no
    // workbook.
    for (const run::FolderOutcome& o : outcomes)
        if (!o.workbook.empty()) return o.workbook;
    return {};
}

void MainWindow::update_result() {
    // The card may not exist yet while the main screen is being built. During a run the row stays
    // hidden, even when the selection moves.
    if (progress_card_ && !controller_->running()) progress_card_->show_workbook(q(selected_workbook()));
}

// A run in progress turns closing into a question: the event is ignored, and the window closes
// later from run_finished if the answer is yes. Without a run it closes at once.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (controller_->running()) {
        event->ignore();
        // Closing again while the question is up does not open a second one.
        if (stop_question_) return;
        // The answer may arrive after the window is gone; the guarded pointer is then null and
        // nothing is called.
        const QPointer<MainWindow> self(this);
        stop_question_ = services_.ask(
            this, QStringLiteral("¿Detener el proceso?"),
            QStringLiteral("Se terminará el PDF en curso y el proceso se detendrá; lo ya escrito quedará en el Excel, "
                           "sin la hoja Detalle."),
            [self](bool yes) {
                // Answered from inside the question: acted on once it has closed.
                QTimer::singleShot(0, self, [self, yes] {
                    if (self) self->stop_answered(yes);
                });
            });
        return;
    }
    // A question left open would outlive its purpose, since there is no run left to stop.
    if (stop_question_) delete stop_question_.data();
    controller_->stop_check();  // a check under way stops too
    QMainWindow::closeEvent(event);
}

void MainWindow::stop_answered(bool yes) {
    stop_question_ = nullptr;
    // Too late: the run has ended, and the window says how.
    if (!yes || !controller_->running()) return;
    // The run stops between two PDFs: every sheet written so far stays in the
    // workbook, which is never left half-saved. Its end closes the window.
    closing_ = true;
    // closing_ is set before this call because run_finished reads it and may run before the call
    // returns.
    controller_->stop_run_and_wait();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange) return;
    const bool dark = dark_mode(QApplication::palette());
    // Repeated palette events end here. dark_ is updated before the style sheet is set, so a
    // palette event caused by the restyling itself finds no difference and does not start over.
    if (dark == dark_) return;
    dark_ = dark;
    setStyleSheet(style_sheet(dark_));
    model_->set_dark(dark_);
}

// Return and Enter press the focused button, such as the folder button that show_main_screen
// focuses. Keys arrive here when the focused widget has not used them; other keys go on to the
// base class.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
            button->animateClick();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

// Looks just at whether the drag carries addresses; what they point to is examined when they are
// dropped.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only on the main screen and never during a run, like the folder button.
    if (!main_screen_ || controller_->running() || !event->mimeData() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    folder_card_->set_highlight(true);
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    // The card does not exist while the startup screen is shown.
    if (folder_card_) folder_card_->set_highlight(false);
    QMainWindow::dragLeaveEvent(event);
}

// The highlight goes first, whether the drop is accepted or not. The state is tested again because
// a run may have started since the drag entered.
void MainWindow::dropEvent(QDropEvent* event) {
    if (folder_card_) folder_card_->set_highlight(false);
    if (!main_screen_ || controller_->running()) {
        event->ignore();
        return;
    }
    const Dropped dropped = dropped_of(event->mimeData());
    // Either case leaves the current folders and their check untouched, and the status line names
    // what was refused.
    if (!dropped.refused.isEmpty() || dropped.paths.empty()) {
        event->ignore();
        set_status(QStringLiteral("⚠️ Suelte aquí carpetas o archivos PDF; «%1» no es ninguna de las dos cosas.")
                       .arg(dropped.refused));
        return;
    }
    event->acceptProposedAction();
    choose_paths(dropped.paths);
}

}  // namespace dalmiro::window
