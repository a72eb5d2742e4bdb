#include "window/main_window.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "window/resources.hpp"
#include "window/reveal.hpp"
#include "window/state_file.hpp"
#include "window/theme.hpp"
#include "window/wrap_label.hpp"
#include "text/utf8_path.hpp"

namespace fs = std::filesystem;

namespace dalmiro {
namespace {

std::atomic<int> g_running_threads{0};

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

// The progress label's text once a run has ended.
QString outcome_text(Outcome outcome) {
    switch (outcome) {
        case Outcome::Success: return QStringLiteral("✅ Proceso finalizado con éxito.");
        case Outcome::NoPdf: return QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.");
        case Outcome::Failure: break;
    }
    return QStringLiteral("❌ Proceso detenido. Lo procesado antes del error quedó en el Excel.");
}

// Turns the run's events into closures posted to the UI thread, copying
// every value they show. The worker never touches a widget. The reset carries
// how the run ended, learnt from which events came before it (a failure, a
// warning, a success), never from their texts.
class WindowListener final : public RunListener {
public:
    explicit WindowListener(QPointer<MainWindow> window) : window_(std::move(window)) {}

    void on_progress(const std::string& file, double valor) override {
        post(
            [file = QString::fromStdString(file), valor](MainWindow& app) { app.update_progress(file, valor); });
    }
    void on_warning(const std::string& title, const std::string& text) override {
        warning_ = true;
        post_message(MessageKind::Warning, title, text);
    }
    void on_line(const std::string&) override {}  // the window keeps no log
    void on_information(const std::string& title, const std::string& text) override {
        success_ = true;
        post_message(MessageKind::Information, title, text);
    }
    void on_error(const Failure& failure) override {
        error_ = true;
        post_message(MessageKind::Error, "Error", failure.text);
    }
    void on_reveal(const std::string& path) override {
        // The delay counts from now; the timer itself must live on the UI thread.
        const auto expires = std::chrono::steady_clock::now() + std::chrono::milliseconds(MainWindow::kRevealDelayMs);
        post([path, expires](MainWindow& app) {
            const auto remaining =
                std::chrono::ceil<std::chrono::milliseconds>(expires - std::chrono::steady_clock::now());
            const int wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, remaining.count()));
            QTimer::singleShot(wait, Qt::PreciseTimer, &app, [&app, path] { app.open_explorer(path); });
        });
    }
    void on_reset() override {
        post([outcome = outcome()](MainWindow& app) { app.reset_ui(outcome); });
    }

private:
    template <class Action>
    void post(Action action) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window = window_, action = std::move(action)]() {
                if (MainWindow* app = window.data()) action(*app);
            },
            Qt::QueuedConnection);
    }
    void post_message(MessageKind kind, const std::string& title, const std::string& text) const {
        post([kind, title = QString::fromStdString(title), text = QString::fromStdString(text)](
                     MainWindow& app) { app.show_message(kind, title, text); });
    }

    // An error wins over anything else; success only when the run said so.
    Outcome outcome() const {
        if (error_) return Outcome::Failure;
        if (warning_) return Outcome::NoPdf;
        return success_ ? Outcome::Success : Outcome::Failure;
    }

    QPointer<MainWindow> window_;
    // Atomic: the run may report from more than one thread.
    std::atomic<bool> error_{false}, warning_{false}, success_{false};
};

}  // namespace

Geometry centred_geometry(int screen_width, int screen_height, int width, int height) {
    return {width, height, floor_division(screen_width, 2) - floor_division(width, 2),
            floor_division(screen_height, 2) - floor_division(height, 2)};
}

int running_threads() { return g_running_threads.load(); }

int exit_status_at_end(int state) {
    if (running_threads() == 0) return state;
    // Workbook saves replace the file whole, so a run cut short here never
    // leaves a half-written workbook behind.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(state);
}

MainWindow::MainWindow(int delay_ms)
    : QMainWindow(nullptr),
      yo_(this),
      run_function_(
          [](const std::string& folder, RunListener& listener) { ::dalmiro::run_folder(folder, listener); }),
      folder_dialog_([](QWidget* padre, const QString& initial) {
          return QFileDialog::getExistingDirectory(padre, QString(), initial);
      }),
      reveal_([](const std::string& path) { ::dalmiro::open_explorer(path); }) {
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
    centre_window(600, 720);
    setWindowTitle(QStringLiteral("Dalmiro - Tolvena"));
    show_run_screen();
    if (!pending_folder_.isEmpty()) {
        apply_choice(pending_folder_);
        if (pending_start_) QTimer::singleShot(0, this, &MainWindow::start_processing);
    }
}

void MainWindow::show_run_screen() {
    main_container = new QFrame;
    main_container->setObjectName(QStringLiteral("main_container"));
    QVBoxLayout* column = column_of(main_container, 10);

    heading_label_ = label(QStringLiteral("Dalmiro"), helvetica(24, true), "titulo");
    stack(column, heading_label_, {0, 20, 0, 15}, false);

    last_folder_cache.reset();
    if (!current_state_path().empty()) last_folder_cache = read_last_folder(current_state_path());

    action_card = card("card_accion");
    QVBoxLayout* action = column_of(action_card);
    stack(column, action_card, {20, 10, 20, 10}, true);

    step_label_ = label(QStringLiteral("PASO 1: DIRECTORIO DE PDF"), helvetica(11, true), "paso");
    stack(action, step_label_, {0, 15, 0, 5}, false);

    btn_folder = new QPushButton(QStringLiteral("Seleccionar Carpeta"));
    btn_folder->setObjectName(QStringLiteral("btn_folder"));
    btn_folder->setFont(theme_font());
    btn_folder->setFixedHeight(40);
    btn_folder->setMinimumWidth(140);
    btn_folder->setCursor(Qt::PointingHandCursor);
    connect(btn_folder, &QPushButton::clicked, this, &MainWindow::choose_folder);
    stack(action, btn_folder, {40, 10, 40, 10}, false);

    label_folder = new WrapLabel(QStringLiteral("Esperando selección de archivos..."), 400);
    label_folder->setObjectName(QStringLiteral("label_folder"));
    label_folder->setFont(helvetica(11));
    stack(action, label_folder, {10, 0, 10, 15}, false);

    progress_card = card("card_progreso");
    QVBoxLayout* progress = column_of(progress_card);
    stack(column, progress_card, {20, 10, 20, 10}, true);

    p_bar = bar(kRunBarHeight, "p_bar");
    p_bar->setProperty(kFractionProperty, 0.0);
    stack(progress, p_bar, {25, 20, 25, 10}, true);

    progress_label = new ElidedLabel(QStringLiteral("Listo para comenzar"));
    progress_label->setObjectName(QStringLiteral("progress_label"));
    progress_label->setFont(helvetica(12));
    progress_label->setAlignment(Qt::AlignCenter);
    // A shortened file name stays within the bar's width.
    stack(progress, progress_label, {25, 0, 25, 15}, false);

    btn_run = new QPushButton(QStringLiteral("INICIAR PROCESAMIENTO"));
    btn_run->setObjectName(QStringLiteral("btn_run"));
    btn_run->setFont(helvetica(16, true));
    btn_run->setFixedHeight(60);
    btn_run->setEnabled(false);
    connect(btn_run, &QPushButton::clicked, this, &MainWindow::start_processing);
    stack(column, btn_run, {20, 30, 20, 30}, true);
    column->addStretch(1);

    setCentralWidget(main_container);
    apply_colours();
}

void MainWindow::choose_folder() {
    QString initial;
    if (last_folder_cache) {
        std::error_code ec;
        if (fs::is_directory(path_from_utf8(*last_folder_cache), ec))
            initial = QString::fromStdString(*last_folder_cache);
    }
    const QString chosen = folder_dialog_(this, initial);
    if (chosen.isEmpty()) return;  // cancelled: nothing changes
    apply_choice(chosen);
}

void MainWindow::apply_choice(const QString& folder) {
    const std::string path = folder.toStdString();
    chosen_folder = path;
    last_folder_cache = path;
    if (!current_state_path().empty()) save_last_folder(current_state_path(), path);  // failures stay silent
    apply_folder_ready_style(folder);
}

void MainWindow::apply_folder_ready_style(const QString& folder_path) {
    label_folder->setText(QStringLiteral("✅ CARPETA CARGADA ") + QLatin1Char('\n') + folder_path);
    label_folder->setFont(helvetica(12, true));
    folder_ready_ = true;
    glow_ = true;
    btn_run->setEnabled(true);
    apply_colours();
}

void MainWindow::start_processing() {
    if (running_ || !chosen_folder || !btn_run) return;
    btn_run->setEnabled(false);
    btn_folder->setEnabled(false);
    running_ = true;
    ++g_running_threads;
    try {
        std::thread([this] {
            run_folder();
            --g_running_threads;
        }).detach();
    } catch (const std::system_error& e) {
        --g_running_threads;
        show_message(MessageKind::Error, QStringLiteral("Error"),
                        QStringLiteral("Fallo en proceso: ") + QString::fromLocal8Bit(e.what()));
        reset_ui(Outcome::Failure);
    }
}

void MainWindow::run_folder() {
    // Everything the run needs is copied first; the window stays untouched.
    const std::string folder = chosen_folder.value_or(std::string());
    const RunFunction run = run_function_;
    WindowListener listener(yo_);
    try {
        run(folder, listener);
    } catch (const std::exception& e) {
        listener.on_error(Failure{.text = std::string("Fallo en proceso: ") + e.what()});
        listener.on_reset();
    }
}

void MainWindow::update_progress(const QString& file, double valor) {
    progress_label->show(QStringLiteral("Procesando: "), file);
    p_bar->setProperty(kFractionProperty, valor);
    p_bar->setValue(static_cast<int>(std::lround(valor * kBarScale)));
}

void MainWindow::reset_ui(Outcome outcome) {
    btn_run->setEnabled(true);
    btn_folder->setEnabled(true);
    // The bar stays where the run left it: k/n after a failure at PDF k.
    progress_label->show(outcome_text(outcome));
    running_ = false;
}

void MainWindow::open_explorer(const std::string& file_path) {
    if (reveal_) reveal_(file_path);
}

double MainWindow::progress_fraction() const { return p_bar ? p_bar->property(kFractionProperty).toDouble() : 0.0; }

void MainWindow::choose_on_show(const QString& folder, bool start_after) {
    pending_folder_ = folder;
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
    const QString path = QString::fromStdString(resource_path("icon.ico"));
#else
    const std::string png_path = resource_path("icon.png");
    std::error_code ec;
    if (!fs::exists(path_from_utf8(png_path), ec)) return;  // no picture, no icon, nothing to say
    const QString path = QString::fromStdString(png_path);
#endif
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
    if (action_card) action_card->setStyleSheet(card_style(QStringLiteral("card_accion"), o));
    if (step_label_) step_label_->setStyleSheet(label_style(colours::text, o));
    if (btn_folder) btn_folder->setStyleSheet(folder_button_style(o));
    if (label_folder)
        label_folder->setStyleSheet(label_style(folder_ready_ ? colours::loaded_folder : colours::grey, o));
    if (progress_card) progress_card->setStyleSheet(card_style(QStringLiteral("card_progreso"), o));
    if (p_bar) p_bar->setStyleSheet(bar_style(colours::run_bar, kRunBarHeight, o));
    if (progress_label) progress_label->setStyleSheet(label_style(colours::text, o));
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

QString MainWindow::dropped_folder(const QDropEvent& event) const {
    // Only on the main screen and never during a run, like the folder button.
    if (!main_container || running_) return {};
    const QMimeData* mime = event.mimeData();
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile()) return {};
    const QString path = QDir::cleanPath(url.toLocalFile());
    return QFileInfo(path).isDir() ? path : QString();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (dropped_folder(*event).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString folder = dropped_folder(*event);
    if (folder.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    apply_choice(folder);
}

}  // namespace dalmiro
