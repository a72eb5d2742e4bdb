#include "window/main_window.hpp"

#include "run/folder_rules.hpp"
#include "run/folders.hpp"
#include "run/messages.hpp"
#include "text/utf8_path.hpp"
#include "window/resources.hpp"
#include "window/reveal.hpp"
#include "window/state_file.hpp"
#include "window/theme.hpp"
#include "window/wrap_label.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace fs = std::filesystem;

namespace dalmiro::window {
namespace {

constexpr int kBarScale = 1000;  // QProgressBar counts in whole steps
constexpr int kLoadingBarHeight = 8;
constexpr int kRunBarHeight = 10;
constexpr int kAnimationMs = 1000;
const char* const kFractionProperty = "fraccion";

int floor_division(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Outer margins kept free around one widget, added to those of its neighbours
// (widgets are stacked top to bottom, each in a row of its own).
struct Margins {
    int left = 0, above = 0, right = 0, below = 0;
};

QVBoxLayout* column_of(QWidget* padre, int margin = 0) {
    auto* column = new QVBoxLayout(padre);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    return column;
}

void stack(QVBoxLayout* column, QWidget* widget, Margins m, bool fill_width) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(m.left, m.above, m.right, m.below);
    row->setSpacing(0);
    if (fill_width)
        row->addWidget(widget);
    else
        row->addWidget(widget, 0, Qt::AlignHCenter);
    column->addLayout(row);
}

QLabel* label(const QString& text, const QFont& font, const char* name) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QProgressBar* bar(int height, const char* name) {
    auto* bar = new QProgressBar;
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, kBarScale);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    return bar;
}

QFrame* card(const char* name) {
    auto* card = new QFrame;
    card->setObjectName(QString::fromLatin1(name));
    card->setAttribute(Qt::WA_StyledBackground, true);
    return card;
}

// The end of each folder's run, as the run reports it.
QString status_of_one(const FolderRun& run) {
    switch (run.outcome) {
        case Outcome::Success: return QStringLiteral("✅ Proceso finalizado con éxito.");
        case Outcome::NoPdf: return QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.");
        case Outcome::Stopped:
            return run.workbook.empty() ? QStringLiteral("⚠️ Proceso detenido antes de escribir el Excel.")
                                        : QStringLiteral("⚠️ Proceso detenido. Lo procesado quedó en el Excel.");
        case Outcome::Failure: break;
    }
    if (run.failure && run.failure->kind == run::FailureKind::workbook_write && run.workbook.empty())
        return QStringLiteral(
            "❌ No se pudo escribir el Excel en la carpeta: cópiela a una carpeta donde pueda escribir (por ejemplo, "
            "Documentos) y elíjala allí.");
    const QString where = run.last_file.empty()
                              ? QStringLiteral("❌ Proceso detenido.")
                              : QStringLiteral("❌ Proceso detenido en %1.").arg(QString::fromStdString(run.last_file));
    return where + (run.workbook.empty() ? QStringLiteral(" No se escribió ningún Excel.")
                                         : QStringLiteral(" Lo procesado antes del error quedó en el Excel."));
}

// "Resumen: ..." as the command line closes a call over several folders.
QString summary_of(const std::vector<FolderRun>& runs) {
    std::size_t succeeded = 0;
    QString lines;
    for (const FolderRun& run : runs) {
        const QString folder = QString::fromStdString(run.folder);
        switch (run.outcome) {
            case Outcome::Success:
                ++succeeded;
                lines += QStringLiteral("  %1: con éxito (%2)\n")
                             .arg(folder, QString::fromStdString(text::utf8_file_name(run.workbook)));
                break;
            case Outcome::NoPdf: lines += QStringLiteral("  %1: sin PDF\n").arg(folder); break;
            case Outcome::Stopped: lines += QStringLiteral("  %1: detenida\n").arg(folder); break;
            case Outcome::Failure: lines += QStringLiteral("  %1: con error\n").arg(folder); break;
        }
    }
    return QStringLiteral("Resumen: %1 de %2 carpetas terminadas con éxito.\n").arg(succeeded).arg(runs.size()) + lines;
}

// What a run stopped on closing kept, folder by folder.
QString kept_by(const std::vector<FolderRun>& runs) {
    QString text;
    for (const FolderRun& run : runs) {
        if (run.workbook.empty()) continue;
        text += QStringLiteral("Lo procesado quedó en %1 (%2 hojas de período, sin la hoja Detalle).\n")
                    .arg(QString::fromStdString(run.workbook))
                    .arg(run.sheets);
    }
    return text.isEmpty() ? QStringLiteral("No se escribió ningún Excel.") : text.trimmed();
}

// Among the readable declarations of the check, two folios for one RUT and
// one period: an original and its amendment.
bool has_amendment_pairs(const run::FolderCheck& check) {
    std::set<std::pair<std::string, std::string>> periods;
    std::set<std::tuple<std::string, std::string, std::string>> folios;
    for (const run::EntryCheck& file : check.entries) {
        if (!file.rut || !file.periodo || !file.folio) continue;
        const std::string rut = run::rut_comparable(*file.rut);
        const bool seen = !periods.insert({rut, *file.periodo}).second;
        const bool new_folio = folios.insert({rut, *file.periodo, *file.folio}).second;
        if (seen && new_folio) return true;
    }
    return false;
}

}  // namespace

// What the run under way has done: its thread writes, the UI thread reads
// once the run is over.
struct RunRecord {
    std::mutex mutex;
    std::vector<FolderRun> runs;
};

namespace {

// Posts `action` to the UI thread; it runs only while the window exists.
template <class Action>
void post_to(const QPointer<MainWindow>& window, Action action) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window, action = std::move(action)]() mutable {
            if (MainWindow* app = window.data()) action(*app);
        },
        Qt::QueuedConnection);
}

// Records one folder's run and shows its progress. The run's thread never
// touches a widget: progress is posted to the UI thread.
class WindowListener final : public run::JobListener {
public:
    WindowListener(QPointer<MainWindow> window, std::shared_ptr<RunRecord> record, std::size_t index, std::size_t count)
        : window_(std::move(window)), record_(std::move(record)), index_(index), count_(count) {}

    void on_progress(std::size_t, const std::string& file, double fraction) override {
        update([&](FolderRun& run) { run.last_file = file; });
        const double whole = (static_cast<double>(index_) + fraction) / static_cast<double>(count_);
        post_to(window_,
                [file = QString::fromStdString(file), whole](MainWindow& app) { app.update_progress(file, whole); });
    }
    void on_sheet_written(std::size_t, const std::string& workbook) override {
        update([&](FolderRun& run) {
            run.workbook = workbook;
            ++run.sheets;
        });
    }
    // The boxes' titles are the window's own.
    void on_folder_finished(std::size_t, const run::FolderOutcome& outcome) override {
        update([&](FolderRun& run) {
            if (!outcome.workbook.empty()) run.workbook = outcome.workbook;
            run.failure = outcome.failure;
            switch (outcome.ending) {
                case run::Ending::success:
                    set(run, Outcome::Success, "Éxito", run::finished_text(text::utf8_file_name(outcome.workbook)));
                    break;
                case run::Ending::no_pdf: set(run, Outcome::NoPdf, "Aviso", std::string(run::kNoPdfText)); break;
                case run::Ending::failure:
                    set(run, Outcome::Failure, "Error", run::run_error_text(*outcome.failure));
                    break;
                case run::Ending::stopped: set(run, Outcome::Stopped, {}, {}); break;
            }
        });
    }

private:
    template <class Change>
    void update(Change change) {
        const std::lock_guard lock(record_->mutex);
        change(record_->runs[index_]);
    }
    static void set(FolderRun& run, Outcome outcome, const std::string& title, const std::string& text) {
        run.outcome = outcome;
        run.title = QString::fromStdString(title);
        run.text = QString::fromStdString(text);
    }

    QPointer<MainWindow> window_;
    std::shared_ptr<RunRecord> record_;
    std::size_t index_, count_;
};

// Posts each reading of a check to the table as it is taken.
class CheckProgress final : public run::CheckListener {
public:
    CheckProgress(QPointer<MainWindow> window, unsigned generation, std::size_t folder)
        : window_(std::move(window)), generation_(generation), folder_(folder) {}
    void on_file_read(std::size_t, const std::string& file, const std::vector<run::EntryCheck>&) override {
        post_to(window_, [generation = generation_, folder = folder_, file](MainWindow& app) {
            app.file_read(generation, folder, file);
        });
    }

private:
    QPointer<MainWindow> window_;
    unsigned generation_;
    std::size_t folder_;
};

}  // namespace

Geometry centred_geometry(int screen_width, int screen_height, int width, int height) {
    return {width, height, floor_division(screen_width, 2) - floor_division(width, 2),
            floor_division(screen_height, 2) - floor_division(height, 2)};
}

MainWindow::MainWindow(int delay_ms)
    : QMainWindow(nullptr),
      self_(this),
      run_function_([](const std::string& folder, run::JobListener& listener, const run::JobOptions& options) {
          return ::dalmiro::run::run_folder(folder, listener, options);
      }),
      folder_dialog_([](QWidget* padre, const QString& initial) {
          return QFileDialog::getExistingDirectory(padre, QString(), initial);
      }),
      reveal_([](const std::string& path) { ::dalmiro::window::open_explorer(path); }),
      show_in_folder_([](const std::string& path) { ::dalmiro::window::show_in_folder(path); }),
      open_workbook_([](const std::string& path) { open_with_system(path); }) {
    setWindowTitle(QStringLiteral("Tolvena - SII"));
    app_width = 550;
    app_height = 700;
    centre_window(app_width, app_height);
    // Appearance follows the system: the application palette says which.
    dark_ = dark_mode(QApplication::palette());
    setAcceptDrops(true);
    show_startup_screen();

    main_screen_timer_ = new QTimer(this);
    main_screen_timer_->setSingleShot(true);
    main_screen_timer_->setTimerType(Qt::PreciseTimer);  // never earlier than asked
    main_screen_timer_->setInterval(delay_ms);
    connect(main_screen_timer_, &QTimer::timeout, this, &MainWindow::show_main_screen);
    main_screen_timer_->start();

    set_icon();
}

MainWindow::~MainWindow() = default;

void MainWindow::centre_window(int width, int height) {
    QScreen* shown_on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const QSize size = shown_on != nullptr ? shown_on->geometry().size() : QSize(width, height);
    const Geometry geometry = centred_geometry(size.width(), size.height(), width, height);
    resize(geometry.width, geometry.height);
    move(geometry.x, geometry.y);
}

void MainWindow::show_startup_screen() {
    clear_window();
    loading_frame = new QFrame;
    loading_frame->setObjectName(QStringLiteral("loading_frame"));
    QVBoxLayout* column = column_of(loading_frame);
    column->addStretch(1);

    const QPixmap image(QString::fromStdString(resource_path("icon.png")));
    if (!image.isNull()) {
        logo_label_ = new QLabel;
        logo_label_->setObjectName(QStringLiteral("logo"));
        logo_label_->setPixmap(image.scaled(120, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        logo_label_->setFixedSize(120, 120);
    } else {
        logo_label_ = label(QStringLiteral("TOLVENA"), helvetica(30, true), "logo");
    }
    stack(column, logo_label_, {0, 20, 0, 20}, false);

    wait_label_ = label(QStringLiteral("Por favor espere un momento."), helvetica(12), "espera");
    stack(column, wait_label_, {}, false);

    progressbar = bar(kLoadingBarHeight, "progressbar");
    progressbar->setFixedWidth(300);
    stack(column, progressbar, {0, 20, 0, 20}, false);
    column->addStretch(1);

    progressbar->setValue(0);
    auto* animation = new QPropertyAnimation(progressbar, "value", progressbar);
    animation->setStartValue(0);
    animation->setEndValue(kBarScale);
    animation->setDuration(kAnimationMs);
    animation->setLoopCount(-1);
    animation->start();

    setCentralWidget(loading_frame);
    apply_colours();
}

void MainWindow::clear_window() {
    if (QWidget* central = takeCentralWidget()) delete central;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) delete child;  // dialogs are windows of their own
    }
}

void MainWindow::show_main_screen() {
    if (main_container) return;  // once per program run
    clear_window();
    centre_window(640, 760);
    setWindowTitle(QStringLiteral("Dalmiro - Tolvena"));
    show_run_screen();
    if (!pending_folders_.empty()) choose_folders(pending_folders_);
}

void MainWindow::show_run_screen() {
    main_container = new QFrame;
    main_container->setObjectName(QStringLiteral("main_container"));
    QVBoxLayout* column = column_of(main_container, 10);

    heading_label_ = label(QStringLiteral("Dalmiro"), helvetica(24, true), "titulo");
    stack(column, heading_label_, {0, 10, 0, 10}, false);

    last_folder_cache.reset();
    if (!current_state_path().empty()) last_folder_cache = read_last_folder(current_state_path());

    action_card = card("card_accion");
    QVBoxLayout* action = column_of(action_card);
    stack(column, action_card, {20, 5, 20, 5}, true);

    step_label_ = label(QStringLiteral("PASO 1: DIRECTORIO DE PDF"), helvetica(11, true), "paso");
    stack(action, step_label_, {0, 12, 0, 5}, false);

    btn_folder = new QPushButton(QStringLiteral("Seleccionar Carpeta"));
    btn_folder->setObjectName(QStringLiteral("btn_folder"));
    btn_folder->setFont(theme_font());
    btn_folder->setFixedHeight(40);
    btn_folder->setMinimumWidth(140);
    btn_folder->setCursor(Qt::PointingHandCursor);
    connect(btn_folder, &QPushButton::clicked, this, &MainWindow::choose_folder);
    stack(action, btn_folder, {40, 8, 40, 8}, false);

    label_folder = new WrapLabel(QStringLiteral("Esperando selección de archivos..."), 480);
    label_folder->setObjectName(QStringLiteral("label_folder"));
    label_folder->setFont(helvetica(11));
    stack(action, label_folder, {10, 0, 10, 4}, false);

    drop_hint = label(QStringLiteral("También puede arrastrar aquí una o varias carpetas, o archivos PDF."),
                      helvetica(11), "drop_hint");
    drop_hint->setWordWrap(true);
    stack(action, drop_hint, {10, 0, 10, 10}, true);

    check_table = new CheckTable;
    check_table->setFont(helvetica(12));
    check_table->setMinimumHeight(120);
    auto* table_row = new QHBoxLayout;
    table_row->setContentsMargins(20, 5, 20, 0);
    table_row->addWidget(check_table);
    column->addLayout(table_row, 1);  // the table takes the free height

    auto* check_row = new QHBoxLayout;
    check_row->setContentsMargins(20, 6, 20, 0);
    amendment_box = new QCheckBox(QStringLiteral("Usar solo la rectificatoria más reciente de cada período"));
    amendment_box->setObjectName(QStringLiteral("amendment_box"));
    amendment_box->setFont(helvetica(12));
    amendment_box->setVisible(false);
    connect(amendment_box, &QCheckBox::toggled, this, &MainWindow::check_again);
    check_row->addWidget(amendment_box, 1);
    btn_recheck = new QPushButton(QStringLiteral("Revisar de nuevo"));
    btn_recheck->setObjectName(QStringLiteral("btn_recheck"));
    btn_recheck->setFont(helvetica(12));
    btn_recheck->setEnabled(false);
    connect(btn_recheck, &QPushButton::clicked, this, &MainWindow::check_again);
    check_row->addWidget(btn_recheck, 0, Qt::AlignRight);
    column->addLayout(check_row);

    progress_card = card("card_progreso");
    QVBoxLayout* progress = column_of(progress_card);
    stack(column, progress_card, {20, 8, 20, 5}, true);

    p_bar = bar(kRunBarHeight, "p_bar");
    p_bar->setProperty(kFractionProperty, 0.0);
    stack(progress, p_bar, {25, 15, 25, 8}, true);

    progress_label = new ElidedLabel(QStringLiteral("Listo para comenzar"));
    progress_label->setObjectName(QStringLiteral("progress_label"));
    progress_label->setFont(helvetica(12));
    progress_label->setAlignment(Qt::AlignCenter);
    // A shortened file name, or a wrapped line, stays within the bar's width.
    stack(progress, progress_label, {25, 0, 25, 8}, true);

    result_row = new QFrame;
    result_row->setObjectName(QStringLiteral("result_row"));
    auto* result = new QHBoxLayout(result_row);
    result->setContentsMargins(0, 0, 0, 0);
    result_label = new QLabel;
    result_label->setObjectName(QStringLiteral("result_label"));
    result_label->setFont(helvetica(11));
    result_label->setWordWrap(true);
    result_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->addWidget(result_label, 1);
    // Each acts on the workbook the result names.
    const auto result_button = [this, result](const char* text, const char* name, RevealFunction MainWindow::*act) {
        auto* button = new QPushButton(QString::fromUtf8(text));
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(helvetica(12));
        connect(button, &QPushButton::clicked, this, [this, act] {
            const std::string workbook = result_workbook();
            if (!workbook.empty() && this->*act) (this->*act)(workbook);
        });
        result->addWidget(button);
        return button;
    };
    btn_open_workbook = result_button("Abrir Excel", "btn_open_workbook", &MainWindow::open_workbook_);
    btn_show_in_folder = result_button("Mostrar en carpeta", "btn_show_in_folder", &MainWindow::show_in_folder_);
    result_row->setVisible(false);
    stack(progress, result_row, {25, 0, 25, 10}, true);

    btn_run = new QPushButton(QStringLiteral("INICIAR PROCESAMIENTO"));
    btn_run->setObjectName(QStringLiteral("btn_run"));
    btn_run->setFont(helvetica(16, true));
    btn_run->setFixedHeight(56);
    btn_run->setEnabled(false);
    connect(btn_run, &QPushButton::clicked, this, &MainWindow::start_processing);
    stack(column, btn_run, {20, 12, 20, 12}, true);

    setCentralWidget(main_container);
    apply_colours();
}

void MainWindow::choose_folder() {
    QString initial;
    if (last_folder_cache) {
        std::error_code ec;
        if (fs::is_directory(text::path_from_utf8(*last_folder_cache), ec))
            initial = QString::fromStdString(*last_folder_cache);
    }
    const QString chosen = folder_dialog_(this, initial);
    if (chosen.isEmpty()) return;  // cancelled: nothing changes
    std::vector<QString> folders;
    for (const std::string& folder : run::client_folders(chosen.toStdString()))
        folders.push_back(QString::fromStdString(folder));
    choose_folders(folders);
}

void MainWindow::choose_folders(const std::vector<QString>& folders) {
    if (running_ || folders.empty() || !main_container) return;
    chosen_folders.clear();
    for (const QString& folder : folders) {
        // Qt's dialog and drops give "C:/Users/…" on Windows: shown and kept with backslashes.
        const std::string path = QDir::toNativeSeparators(folder).toStdString();
        if (std::find(chosen_folders.begin(), chosen_folders.end(), path) == chosen_folders.end())
            chosen_folders.push_back(path);
    }
    last_folder_cache = chosen_folders.front();
    if (!current_state_path().empty())
        save_last_folder(current_state_path(), chosen_folders.front());  // failures stay silent
    QString shown = QString::fromStdString(chosen_folders.front());
    if (chosen_folders.size() > 1) {
        shown = QStringLiteral("✅ %1 CARPETAS CARGADAS ").arg(chosen_folders.size());
        for (const std::string& folder : chosen_folders)
            shown += QLatin1Char('\n') + QString::fromStdString(text::utf8_file_name(folder));
    } else {
        shown = QStringLiteral("✅ CARPETA CARGADA ") + QLatin1Char('\n') + shown;
    }
    label_folder->setText(shown);
    label_folder->setFont(helvetica(12, true));
    folder_ready_ = true;
    amendment_box->blockSignals(true);
    amendment_box->setChecked(false);
    amendment_box->setVisible(false);
    amendment_box->blockSignals(false);
    start_check();
}

void MainWindow::check_again() {
    if (running_ || chosen_folders.empty()) return;
    start_check();
}

void MainWindow::start_check() {
    // The last run's ending goes: the line and the bar speak of this folder now.
    last_run_.clear();
    result_row->setVisible(false);
    p_bar->setProperty(kFractionProperty, 0.0);
    p_bar->setValue(0);
    set_status(QStringLiteral("Revisando los PDF…"));
    set_run_button(QStringLiteral("INICIAR PROCESAMIENTO"), false);
    btn_recheck->setEnabled(false);
    checking_ = true;
    const unsigned generation = ++check_generation_;
    checks_.assign(chosen_folders.size(), run::FolderCheck{});
    check_table->reset(chosen_folders);

    const std::vector<std::string> folders = chosen_folders;
    const bool latest_amendment = amendment_box->isChecked();
    const QPointer<MainWindow> window = self_;
    // Assigning stops the previous check, if any, and waits for it.
    check_thread_ = std::jthread([folders, latest_amendment, window, generation](std::stop_token stop) {
        for (std::size_t i = 0; i < folders.size() && !stop.stop_requested(); ++i) {
            CheckProgress progress(window, generation, i);
            run::FolderCheck check =
                run::check_folder(folders[i], progress, {.latest_amendment = latest_amendment, .stop = stop});
            if (stop.stop_requested()) return;
            post_to(window, [generation, i, check = std::move(check)](MainWindow& app) mutable {
                app.folder_checked(generation, i, std::move(check));
            });
        }
        if (!stop.stop_requested()) post_to(window, [generation](MainWindow& app) { app.check_finished(generation); });
    });
}

void MainWindow::file_read(unsigned generation, std::size_t folder, const std::string& file) {
    if (generation == check_generation_) check_table->add_reading(folder, file);
}

void MainWindow::folder_checked(unsigned generation, std::size_t folder, run::FolderCheck check) {
    if (generation != check_generation_ || folder >= checks_.size()) return;
    check_table->show_check(folder, check);
    checks_[folder] = std::move(check);
}

void MainWindow::check_finished(unsigned generation) {
    if (generation != check_generation_) return;
    checking_ = false;
    btn_recheck->setEnabled(true);
    show_check_verdict();
    if (pending_start_) {
        pending_start_ = false;
        if (btn_run->isEnabled()) start_processing();
    }
}

void MainWindow::show_check_verdict() {
    std::size_t problems = 0, pdfs = 0;
    bool pairs = false;
    QString folder_error, empty_folder;
    for (const run::FolderCheck& check : checks_) {
        problems += check.problems();
        pdfs += check.pdfs;
        pairs = pairs || has_amendment_pairs(check);
        if (check.folder_failure && folder_error.isEmpty())
            folder_error = QString::fromStdString(run::describe(*check.folder_failure));
        if (check.no_pdf() && empty_folder.isEmpty()) empty_folder = QString::fromStdString(check.folder);
    }
    amendment_box->setVisible(pairs || amendment_box->isChecked());
    if (!folder_error.isEmpty()) {
        set_status(QStringLiteral("❌ ") + folder_error);
        return;
    }
    if (!empty_folder.isEmpty()) {
        set_status(checks_.size() == 1
                       ? QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.")
                       : QStringLiteral("⚠️ No se encontraron archivos PDF en %1.").arg(empty_folder));
        return;
    }
    if (problems > 0) {
        set_run_button(problems == 1 ? QStringLiteral("Hay 1 problema: corríjalo y vuelva a revisar")
                                     : QStringLiteral("Hay %1 problemas: corríjalos y vuelva a revisar").arg(problems),
                       false);
        set_status(QStringLiteral("❌ Corrija los archivos marcados y pulse «Revisar de nuevo»."));
        return;
    }
    set_run_button(QStringLiteral("INICIAR PROCESAMIENTO"), true);
    set_status(QStringLiteral("✅ %1 PDF revisados, todo en orden. Listo para comenzar.").arg(pdfs));
}

void MainWindow::set_run_button(const QString& text, bool enabled) {
    btn_run->setText(text);
    btn_run->setEnabled(enabled);
    glow_ = enabled;
    apply_colours();
}

void MainWindow::set_status(const QString& text) { progress_label->show(text); }

void MainWindow::start_processing() {
    if (running_ || checking_ || chosen_folders.empty() || !btn_run || !btn_run->isEnabled()) return;
    // Everything the run needs is copied here; its thread never touches the window.
    const std::vector<std::string> folders = chosen_folders;
    const RunFunction run = run_function_;
    const QPointer<MainWindow> window = self_;
    const bool latest_amendment = amendment_box->isChecked();
    auto record = std::make_shared<RunRecord>();
    for (const std::string& folder : folders) record->runs.push_back(FolderRun{.folder = folder});
    try {
        run_thread_ = std::jthread([folders, run, window, latest_amendment, record](std::stop_token stop) {
            for (std::size_t i = 0; i < folders.size(); ++i) {
                WindowListener listener(window, record, i, folders.size());
                if (stop.stop_requested()) {
                    listener.on_folder_finished(
                        i, run::FolderOutcome{.folder = folders[i], .ending = run::Ending::stopped});
                    continue;
                }
                try {
                    run(folders[i], listener, {.latest_amendment = latest_amendment, .stop = stop});
                } catch (const std::exception& e) {
                    listener.on_folder_finished(
                        i, run::FolderOutcome{
                               .folder = folders[i],
                               .failure = run::Failure{.kind = run::FailureKind::unexpected, .detail = e.what()}});
                }
            }
            // The reveal's delay counts from the end of the run.
            const auto reveal_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRevealDelayMs);
            std::vector<FolderRun> runs;
            {
                const std::lock_guard lock(record->mutex);
                runs = record->runs;
            }
            post_to(window,
                    [runs = std::move(runs), reveal_at](MainWindow& app) { app.run_finished(runs, reveal_at); });
        });
    } catch (const std::system_error& e) {
        show_message(MessageKind::Error, QStringLiteral("Error"),
                     QStringLiteral("Fallo en proceso: ") + QString::fromLocal8Bit(e.what()));
        return;
    }
    run_state_ = std::move(record);
    running_ = true;
    last_run_.clear();
    result_row->setVisible(false);
    btn_run->setEnabled(false);
    btn_folder->setEnabled(false);
    btn_recheck->setEnabled(false);
    amendment_box->setEnabled(false);
    apply_colours();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_ && run_thread_.joinable()) {
        const QString question = QStringLiteral(
            "Se terminará el PDF en curso y el proceso se detendrá; lo ya escrito quedará en el Excel, sin la hoja "
            "Detalle.");
        const bool stop =
            ask_ ? ask_(QStringLiteral("¿Detener el proceso?"), question)
                 : QMessageBox::question(this, QStringLiteral("¿Detener el proceso?"), question) == QMessageBox::Yes;
        if (!stop) {
            event->ignore();
            return;
        }
        // The run stops between two PDFs: every sheet written so far stays in
        // the workbook, which is never left half-saved.
        run_thread_.request_stop();
        run_thread_.join();
        running_ = false;
        std::vector<FolderRun> runs;
        {
            const std::lock_guard lock(run_state_->mutex);
            runs = run_state_->runs;
        }
        last_run_ = runs;
        show_message(MessageKind::Information, QStringLiteral("Proceso detenido"), kept_by(runs));
    }
    check_thread_ = std::jthread();  // a check under way stops too
    QMainWindow::closeEvent(event);
}

void MainWindow::update_progress(const QString& file, double fraction) {
    progress_label->show(QStringLiteral("Procesando: "), file);
    p_bar->setProperty(kFractionProperty, fraction);
    p_bar->setValue(static_cast<int>(std::lround(fraction * kBarScale)));
}

void MainWindow::run_finished(const std::vector<FolderRun>& runs, std::chrono::steady_clock::time_point reveal_at) {
    if (!running_) return;  // stopped on closing: already told
    running_ = false;
    last_run_ = runs;
    btn_folder->setEnabled(true);
    btn_recheck->setEnabled(true);
    amendment_box->setEnabled(true);
    set_run_button(btn_run->text(), true);
    set_status(status_after(runs));
    show_result(runs);
    if (runs.size() == 1) {
        const FolderRun& run = runs.front();
        if (run.outcome == Outcome::Success && !run.workbook.empty()) {
            const auto remaining =
                std::chrono::ceil<std::chrono::milliseconds>(reveal_at - std::chrono::steady_clock::now());
            const int wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, remaining.count()));
            QTimer::singleShot(wait, Qt::PreciseTimer, this, [this, path = run.workbook] { open_explorer(path); });
        }
        switch (run.outcome) {
            case Outcome::Success: show_message(MessageKind::Information, run.title, run.text); break;
            case Outcome::NoPdf: show_message(MessageKind::Warning, run.title, run.text); break;
            case Outcome::Failure: show_message(MessageKind::Error, run.title, run.text); break;
            case Outcome::Stopped: break;
        }
        return;
    }
    const bool all =
        std::all_of(runs.begin(), runs.end(), [](const FolderRun& r) { return r.outcome == Outcome::Success; });
    show_message(all ? MessageKind::Information : MessageKind::Warning, QStringLiteral("Resumen"), summary_of(runs));
}

QString MainWindow::status_after(const std::vector<FolderRun>& runs) const {
    if (runs.size() == 1) return status_of_one(runs.front());
    const auto succeeded =
        std::count_if(runs.begin(), runs.end(), [](const FolderRun& r) { return r.outcome == Outcome::Success; });
    if (static_cast<std::size_t>(succeeded) == runs.size())
        return QStringLiteral("✅ Las %1 carpetas terminaron con éxito.").arg(runs.size());
    return QStringLiteral("❌ %1 de %2 carpetas terminaron con éxito: vea el resumen.").arg(succeeded).arg(runs.size());
}

void MainWindow::show_result(const std::vector<FolderRun>& runs) {
    QStringList written;
    for (const FolderRun& run : runs)
        if (!run.workbook.empty()) written << QString::fromStdString(run.workbook);
    if (written.isEmpty()) {
        result_row->setVisible(false);
        return;
    }
    result_label->setText((written.size() == 1 ? QStringLiteral("Excel: ") : QStringLiteral("Excel:\n")) +
                          written.join(QLatin1Char('\n')));
    result_row->setVisible(true);
}

// The workbook the result buttons act on: that of the folder selected in the
// table, else the first one written.
std::string MainWindow::result_workbook() const {
    std::size_t selected = 0;
    if (check_table && check_table->folder_count() > 1) {
        if (const QTreeWidgetItem* item = check_table->currentItem()) {
            const QTreeWidgetItem* group = item->parent() ? item->parent() : item;
            selected = static_cast<std::size_t>(check_table->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(group)));
        }
    }
    if (selected < last_run_.size() && !last_run_[selected].workbook.empty()) return last_run_[selected].workbook;
    for (const FolderRun& run : last_run_)
        if (!run.workbook.empty()) return run.workbook;
    return {};
}

void MainWindow::open_explorer(const std::string& file_path) {
    if (reveal_) reveal_(file_path);
}

double MainWindow::progress_fraction() const { return p_bar ? p_bar->property(kFractionProperty).toDouble() : 0.0; }

void MainWindow::choose_on_show(const std::vector<QString>& folders, bool start_after) {
    pending_folders_ = folders;
    pending_start_ = start_after;
}

void MainWindow::show_message(MessageKind kind, const QString& title, const QString& text) {
    if (show_message_) {
        show_message_(kind, title, text);
        return;
    }
    switch (kind) {
        case MessageKind::Warning: QMessageBox::warning(this, title, text); break;
        case MessageKind::Information: QMessageBox::information(this, title, text); break;
        case MessageKind::Error: QMessageBox::critical(this, title, text); break;
    }
}
void MainWindow::set_icon() {
#if defined(_WIN32)
    const std::string icon_path = resource_path("icon.ico");
#else
    const std::string icon_path = resource_path("icon.png");
#endif
    std::error_code ec;
    if (!fs::exists(text::path_from_utf8(icon_path), ec)) return;  // no picture, no icon, nothing to say
    const QString path = QString::fromStdString(icon_path);
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        std::cout << "Icono no cargado: " << reader.errorString().toStdString() << std::endl;
        return;
    }
#if defined(_WIN32)
    setWindowIcon(QIcon(path));  // every size the .ico holds
#else
    const QIcon icon(QPixmap::fromImage(image));
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);  // and every window opened later
#endif
}

void MainWindow::apply_colours() {
    if (applying_colours_) return;
    applying_colours_ = true;
    const bool o = dark_;
    setStyleSheet(window_style(o));
    if (logo_label_) logo_label_->setStyleSheet(label_style(colours::text, o));
    if (wait_label_) wait_label_->setStyleSheet(label_style(colours::grey, o));
    if (progressbar) progressbar->setStyleSheet(bar_style(colours::bar_theme, kLoadingBarHeight, o));
    if (heading_label_) heading_label_->setStyleSheet(label_style(colours::text, o));
    if (action_card) {
        QString style = card_style(QStringLiteral("card_accion"), o);
        if (drop_highlight_)
            style += QStringLiteral(" QFrame#card_accion { border: 3px dashed %1; }").arg(colours::focus_ring.pick(o));
        action_card->setStyleSheet(style);
    }
    if (step_label_) step_label_->setStyleSheet(label_style(colours::text, o));
    if (btn_folder) btn_folder->setStyleSheet(folder_button_style(o));
    if (label_folder)
        label_folder->setStyleSheet(label_style(folder_ready_ ? colours::loaded_folder : colours::grey, o));
    if (drop_hint) drop_hint->setStyleSheet(label_style(colours::quiet_text, o));
    if (check_table) {
        check_table->setStyleSheet(table_style(o));
        check_table->set_dark(o);
    }
    if (amendment_box) amendment_box->setStyleSheet(plain_button_style(o));
    if (btn_recheck) btn_recheck->setStyleSheet(plain_button_style(o));
    if (progress_card) progress_card->setStyleSheet(card_style(QStringLiteral("card_progreso"), o));
    if (p_bar) p_bar->setStyleSheet(bar_style(colours::run_bar, kRunBarHeight, o));
    if (progress_label) progress_label->setStyleSheet(label_style(colours::text, o));
    if (result_label) result_label->setStyleSheet(label_style(colours::text, o));
    if (btn_open_workbook) btn_open_workbook->setStyleSheet(plain_button_style(o));
    if (btn_show_in_folder) btn_show_in_folder->setStyleSheet(plain_button_style(o));
    if (btn_run) btn_run->setStyleSheet(run_button_style(glow_, o));
    applying_colours_ = false;
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange) return;
    const bool dark = dark_mode(QApplication::palette());
    if (dark == dark_) return;
    dark_ = dark;
    apply_colours();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
            button->animateClick();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

namespace {

// What a drop brings: its folders (a PDF file stands for its folder), or the
// first thing that is neither.
struct Dropped {
    std::vector<QString> folders;
    QString refused;
};

Dropped dropped_of(const QMimeData* mime) {
    Dropped dropped;
    if (mime == nullptr || !mime->hasUrls()) {
        dropped.refused = QStringLiteral("?");
        return dropped;
    }
    for (const QUrl& url : mime->urls()) {
        const QString path = url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
        const QFileInfo info(path);
        QString folder;
        if (!path.isEmpty() && info.isDir())
            folder = path;
        else if (!path.isEmpty() && info.isFile() && path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            folder = info.absolutePath();
        if (folder.isEmpty()) {
            dropped.refused = url.isLocalFile() ? info.fileName() : url.toString();
            return dropped;
        }
        if (std::find(dropped.folders.begin(), dropped.folders.end(), folder) == dropped.folders.end())
            dropped.folders.push_back(folder);
    }
    return dropped;
}

}  // namespace

void MainWindow::set_drop_highlight(bool on) {
    if (drop_highlight_ == on) return;
    drop_highlight_ = on;
    apply_colours();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only on the main screen and never during a run, like the folder button.
    if (!main_container || running_ || !event->mimeData() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    set_drop_highlight(true);
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    set_drop_highlight(false);
    QMainWindow::dragLeaveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    set_drop_highlight(false);
    if (!main_container || running_) {
        event->ignore();
        return;
    }
    const Dropped dropped = dropped_of(event->mimeData());
    if (!dropped.refused.isEmpty() || dropped.folders.empty()) {
        event->ignore();
        set_status(QStringLiteral("⚠️ Suelte aquí carpetas o archivos PDF; «%1» no es ninguna de las dos cosas.")
                       .arg(dropped.refused));
        return;
    }
    event->acceptProposedAction();
    choose_folders(dropped.folders);
}

}  // namespace dalmiro::window
