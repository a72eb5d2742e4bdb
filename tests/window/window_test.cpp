// The window's two screens: texts, fonts, sizes, placement, colours, the
// switch after five seconds, the folder choice with its state file, drops.

#include "window/folder_card.hpp"
#include "window/startup_screen.hpp"
#include "window/theme.hpp"
#include "window/wrap_label.hpp"
#include "window_test_support.hpp"

#include <QAbstractButton>
#include <QBrush>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dalmiro::testing {
namespace {

const QString kLoadedFolder = QStringLiteral("✅ CARPETA CARGADA \n");

// The colour a label paints its text in, once its style applies.
QColor text_colour(QWidget& widget) {
    widget.ensurePolished();
    return widget.palette().color(QPalette::WindowText);
}

// Qt postpones layout work until events are processed. Tests call this after showing, resizing or
// changing texts, so that the positions and sizes they read next are the final ones.
void activate_layout(QMainWindow& window) {
    window.centralWidget()->layout()->activate();
    QCoreApplication::processEvents();
}

// Gives the free pixels between two widgets, negative when they overlap: one at y 10 with height
// 30 and another at y 60 are 20 apart. y() counts from the parent, so both must share one.
int space_between(const QWidget* above, const QWidget* below) { return below->y() - (above->y() + above->height()); }

// The window, frame and all, in the middle of the screen's free area.
void expect_centred(const QWidget& window) {
    const QRect screen = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_NEAR(frame.center().x(), screen.center().x(), 3);
    if (frame.height() < screen.height()) {
        EXPECT_NEAR(frame.center().y(), screen.center().y(), 3);
    }
    EXPECT_TRUE(screen.contains(frame) || frame.height() <= screen.height());
}

// A path as a JSON string's inside: Windows' backslashes escaped.
std::string json_inside(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// family() returns the name that was asked for, not the font the system found, so this holds on
// machines without Helvetica. The font must be sized in pixels, since pixelSize() is -1 for one
// sized in points.
bool is_helvetica(const QFont& f, int pixels, bool bold) {
    return f.family() == QStringLiteral("Helvetica") && f.pixelSize() == pixels && f.bold() == bold;
}

// Sends a drag-and-drop of `urls` onto the window; true when it was taken.
bool drop(window::MainWindow& window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent entry(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &entry);
    if (!entry.isAccepted()) return false;
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &dropped);
    return dropped.isAccepted();
}

TEST_F(WindowTest, StartupScreenShowsLogoWaitLineAndAnimatedBar) {
    window::MainWindow window(services_);
    window.show();
    activate_layout(window);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tolvena - SII"));
    EXPECT_EQ(window.size(), window::MainWindow::kStartupSize);  // the test's screen has room for it
    expect_centred(window);
    auto* startup = qobject_cast<window::StartupScreen*>(window.centralWidget());
    ASSERT_NE(startup, nullptr);
    EXPECT_FALSE(window.main_screen_visible());

    // The icon travels inside the program: it shows whatever folder the
    // program runs from (this one holds no picture).
    ASSERT_FALSE(fs::exists(work_ / "icon.png"));
    QLabel* logo = startup->logo();
    EXPECT_TRUE(logo->text().isEmpty());
    EXPECT_FALSE(logo->pixmap().isNull());
    EXPECT_EQ(logo->pixmap().size(), QSize(120, 120));
    EXPECT_FALSE(window.windowIcon().isNull());
    auto& wait = part<QLabel>(window, "wait");
    EXPECT_EQ(wait.text(), QStringLiteral("Por favor espere un momento."));
    EXPECT_TRUE(is_helvetica(wait.font(), 12, false));
    EXPECT_EQ(text_colour(wait), QColor(QStringLiteral("gray")));

    // Logo, wait line and bar stacked in the middle with 20 pixels around the
    // logo and the bar.
    QProgressBar* bar = startup->bar();
    EXPECT_EQ(bar->width(), 300);
    EXPECT_EQ(space_between(logo, &wait), 20);
    EXPECT_EQ(space_between(&wait, bar), 20);
    for (const QWidget* w :
         {static_cast<const QWidget*>(logo), static_cast<const QWidget*>(&wait), static_cast<const QWidget*>(bar)})
        EXPECT_NEAR(w->x() + w->width() / 2, startup->width() / 2, 1);
    const int above = logo->y() - 20, below = startup->height() - (bar->y() + bar->height() + 20);
    EXPECT_NEAR(above, below, 1);

    // The bar fills on its own, over and over; it shows no real progress.
    auto* animation = bar->findChild<QPropertyAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->loopCount(), -1);
    EXPECT_EQ(animation->propertyName(), QByteArray("value"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 2000));

    // The switch to the main screen, scheduled at construction.
    QTimer* timer = window.main_screen_timer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
}

TEST_F(WindowTest, MainScreenFollowsFiveSecondsAfterTheStartupScreen) {
    QElapsedTimer clock;
    clock.start();
    window::MainWindow window(services_);
    window.show();
    QPointer<QWidget> startup = window.centralWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.main_screen_visible(); }, 10000));
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return startup.isNull(); }, 2000));  // destroyed with the start-up screen
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dalmiro - Tolvena"));
    EXPECT_EQ(window.size(), fitted(window, window::MainWindow::kMainSize));
}

TEST_F(WindowTest, MainScreenTextsFontsPlacementAndStartingStates) {
    auto window = main_screen();
    activate_layout(*window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dalmiro - Tolvena"));
    const QSize size = fitted(*window, window::MainWindow::kMainSize);
    EXPECT_EQ(window->size(), size);
    expect_centred(*window);
    const QRect screen = window->screen()->availableGeometry();
    // Never larger than the screen, whatever it holds.
    EXPECT_LE(window->maximumHeight(), screen.height());
    EXPECT_LE(window->maximumWidth(), screen.width());

    struct Text {
        const char* object;
        QString text;
        int pixels;
        bool bold;
    };
    const Text texts[] = {
        {"title", QStringLiteral("Dalmiro"), 24, true},
        {"step", QStringLiteral("PASO 1: DIRECTORIO DE PDF"), 11, true},
        {"label_folder", QStringLiteral("Esperando selección de archivos..."), 11, false},
        {"drop_hint", QStringLiteral("También puede arrastrar aquí una o varias carpetas, o archivos PDF."), 11, false},
        {"progress_label", QStringLiteral("Listo para comenzar"), 12, false},
    };
    for (const Text& t : texts) {
        auto* label = window->findChild<QLabel*>(QString::fromLatin1(t.object));
        ASSERT_NE(label, nullptr) << t.object;
        EXPECT_EQ(label->text(), t.text) << t.object;
        EXPECT_TRUE(is_helvetica(label->font(), t.pixels, t.bold)) << t.object;
    }
    EXPECT_EQ(text_colour(folder_header(*window)), QColor(QStringLiteral("gray")));
    auto* wrapped = qobject_cast<window::WrapLabel*>(&folder_header(*window));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->wrap_width(), 480);

    EXPECT_EQ(folder_button(*window).text(), QStringLiteral("Seleccionar Carpeta"));
    EXPECT_EQ(folder_button(*window).height(), 40);
    EXPECT_TRUE(folder_button(*window).isEnabled());
    // Something has the focus from the start: the folder button, so that Enter chooses a folder.
    EXPECT_EQ(window->focusWidget(), &folder_button(*window));
    EXPECT_EQ(recheck_button(*window).text(), QStringLiteral("Revisar de nuevo"));
    EXPECT_FALSE(recheck_button(*window).isEnabled());  // nothing to check yet
    EXPECT_FALSE(amendment_box(*window).isVisible());
    EXPECT_FALSE(result_row(*window).isVisible());
    EXPECT_EQ(window->check_model().rowCount(), 0);

    EXPECT_EQ(run_button(*window).text(), QStringLiteral("INICIAR PROCESAMIENTO"));
    EXPECT_TRUE(is_helvetica(run_button(*window).font(), 16, true));
    EXPECT_EQ(run_button(*window).height(), 56);
    EXPECT_FALSE(run_button(*window).isEnabled());
    EXPECT_FALSE(run_button(*window).property(window::kGlowProperty).toBool());
    // Disabled, the start button is grey on grey.
    const QImage grey = run_button(*window).grab().toImage();
    EXPECT_EQ(grey.pixelColor(8, grey.height() / 2), QColor(window::kDisabledButtonColour.pick(false)));

    EXPECT_EQ(run_bar(*window).value(), 0);
    EXPECT_EQ(run_bar(*window).height(), 10);
    EXPECT_FALSE(window->dark_mode_active());
    EXPECT_TRUE(window->styleSheet().contains(window::kWindowBackgroundColour.pick(false)));
    for (const char* card : {"folder_card", "progress_card"}) {
        const QImage picture = part<QWidget>(*window, card).grab().toImage();
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, 3), QColor(window::kCardColour.pick(false))) << card;
    }

    // Top to bottom: title, the folder card, the check list, the progress
    // card, the start button; the list takes the height left over.
    QWidget* title = &part<QLabel>(*window, "title");
    QWidget* list = &part<QWidget>(*window, "check_view");
    const std::vector<QWidget*> column = {title, &part<QWidget>(*window, "folder_card"), list,
                                          &part<QWidget>(*window, "progress_card"), &run_button(*window)};
    for (std::size_t i = 1; i < column.size(); ++i)
        EXPECT_GE(space_between(column[i - 1], column[i]), 0) << column[i]->objectName().toStdString();
    EXPECT_LE(run_button(*window).geometry().bottom(), window->height());
    EXPECT_EQ(column[1]->width(), size.width() - 2 * (10 + 20));
    const int list_height = list->height();
    window->resize(size.width() - 100, size.height() - 100);
    activate_layout(*window);
    EXPECT_EQ(list->height(), list_height - 100);
    EXPECT_EQ(column[1]->width(), size.width() - 100 - 2 * (10 + 20));

    // Every text of the window, the folder button's included, in one family.
    const QString family = QFontInfo(run_button(*window).font()).family();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) == nullptr && qobject_cast<QPushButton*>(w) == nullptr) continue;
        EXPECT_EQ(QFontInfo(w->font()).family(), family) << w->objectName().toStdString();
    }
    EXPECT_TRUE(window->controller().folders().empty());

    // The switch happens once: asking again changes nothing.
    QWidget* screen_widget = window->centralWidget();
    window->show_main_screen();
    EXPECT_EQ(window->centralWidget(), screen_widget);
}

TEST_F(WindowTest, ChoosingAFolderShowsItRemembersItAndLightsTheRunButton) {
    const fs::path folder = make_clean_folder("Declaración 2023");
    {
        auto window = main_screen();
        choose(*window, folder);

        EXPECT_EQ(services_.dialog_start, QString());  // no remembered folder: the chooser's own default place
        EXPECT_EQ(window->controller().folders(), std::vector<std::string>{text::utf8_from_path(folder)});
        EXPECT_EQ(folder_header(*window).text(), kLoadedFolder + q(folder));
        EXPECT_TRUE(is_helvetica(folder_header(*window).font(), 12, true));
        EXPECT_EQ(text_colour(folder_header(*window)), QColor(window::kLoadedFolderColour.pick(false)));
        EXPECT_TRUE(run_button(*window).isEnabled());
        EXPECT_TRUE(run_button(*window).property(window::kGlowProperty).toBool());
        const QImage glow = run_button(*window).grab().toImage();
        EXPECT_EQ(glow.pixelColor(8, glow.height() / 2), QColor(window::kGlowColour.pick(false)));
        // Only the first state file is created, holding the single member; ó as \u00f3.
        std::string written = json_inside(text::utf8_from_path(folder));
        written.replace(written.find("ó"), std::string("ó").size(), "\\u00f3");
        EXPECT_EQ(file_bytes(state_), "{\"ultima_ruta\": \"" + written + "\"}");
    }

    // The next start offers the remembered folder to the chooser and shows
    // nothing of it; cancelling changes nothing at all.
    auto window = main_screen();
    EXPECT_TRUE(window->controller().folders().empty());
    EXPECT_FALSE(run_button(*window).isEnabled());
    EXPECT_EQ(folder_header(*window).text(), QStringLiteral("Esperando selección de archivos..."));
    const fs::path other = make_clean_folder("otra");
    choose(*window, other);
    EXPECT_EQ(services_.dialog_start, q(folder));

    const std::string original = file_bytes(state_);
    services_.dialog_answer.clear();
    folder_button(*window).click();
    EXPECT_EQ(services_.dialog_start, q(other));
    EXPECT_FALSE(window->controller().checking());
    EXPECT_EQ(window->controller().folders(), std::vector<std::string>{text::utf8_from_path(other)});
    EXPECT_EQ(folder_header(*window).text(), kLoadedFolder + q(other));
    EXPECT_TRUE(run_button(*window).isEnabled());
    EXPECT_EQ(file_bytes(state_), original);
}

TEST_F(WindowTest, StateFileCasesAtAFolderChoice) {
    const fs::path folder = make_clean_folder("nueva");
    const std::string removed = text::utf8_from_path(root_ / "borrada");
    const std::string chosen = json_inside(text::utf8_from_path(folder));
    struct Case {
        const char* name;
        std::string original;
        std::optional<std::string> after;  // no value: unchanged, byte for byte
    };
    const Case cases[] = {
        {"carpeta recordada que ya no existe", "{\"ultima_ruta\": \"" + json_inside(removed) + "\"}",
         "{\"ultima_ruta\": \"" + chosen + "\"}"},
        {"otros miembros en su orden", "{\n \"a\": [1, {\"b\": null}],\n \"ultima_ruta\": \"\",\n \"z\": \"ñ\"\n}",
         "{\"a\": [1, {\"b\": null}], \"ultima_ruta\": \"" + chosen + "\", \"z\": \"\\u00f1\"}"},
        {"no es JSON", "ultima_ruta = /x", std::nullopt},
        {"arreglo JSON", "[\"/a\", \"/b\"]\n", std::nullopt},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        write_file(state_, test_case.original);
        auto window = main_screen();
        services_.dialog_start = QStringLiteral("sin llamar");
        choose(*window, folder);
        EXPECT_EQ(services_.dialog_start, QString());  // a folder that is gone is not offered
        EXPECT_EQ(file_bytes(state_), test_case.after.value_or(test_case.original));
        // The choice takes full effect on screen whatever became of the file.
        EXPECT_EQ(window->controller().folders(), std::vector<std::string>{text::utf8_from_path(folder)});
        EXPECT_EQ(folder_header(*window).text(), kLoadedFolder + q(folder));
        EXPECT_TRUE(run_button(*window).isEnabled());
    }
}

TEST_F(WindowTest, LongFolderPathWrapsWithin480Pixels) {
    std::string name = "F29";
    for (int i = 0; i < 8; ++i) name += "/subcarpeta_de_declaraciones_numero_" + std::to_string(i);
    const fs::path folder = make_clean_folder(name);
    auto window = main_screen();
    const QSize size = window->size();
    const int one_line_height = folder_header(*window).sizeHint().height();
    choose(*window, folder);
    activate_layout(*window);
    EXPECT_LE(folder_header(*window).width(), 480);
    EXPECT_GE(folder_header(*window).width(), 420);
    EXPECT_GT(folder_header(*window).height(), 3 * one_line_height);
    EXPECT_EQ(window->size(), size);
    EXPECT_LE(run_button(*window).geometry().bottom(), window->height());
}

// The symbols that begin the window's lines measure as a letter does, from
// fonts with outlines: a bitmap-only emoji font measured through Qt's GDI
// engine gave widths in the millions and a window wider than any screen.
TEST_F(WindowTest, SymbolsOfTheTextsMeasureAsLettersAndTheCarriedFontsAreThere) {
    // The families of the fonts the program registered (their ids count from 0).
    QStringList carried;
    for (int id = 0; id < 8; ++id) carried << QFontDatabase::applicationFontFamilies(id);
    EXPECT_TRUE(carried.contains(QStringLiteral("Liberation Sans"))) << carried.join(u',').toStdString();
#ifdef _WIN32
    EXPECT_TRUE(carried.contains(QString::fromLatin1(window::kSymbolsFamily))) << carried.join(u',').toStdString();
#else
    // Elsewhere the system's colour emoji draw the symbols.
    EXPECT_FALSE(carried.contains(QString::fromLatin1(window::kSymbolsFamily))) << carried.join(u',').toStdString();
#endif
    for (const int pixels : {11, 12, 16}) {
        const QFontMetricsF metrics(window::helvetica(pixels, pixels == 16));
        for (const QString& symbol : {QStringLiteral("✅"), QStringLiteral("❌"), QStringLiteral("⚠️")}) {
            const qreal width = metrics.horizontalAdvance(symbol);
            EXPECT_GT(width, 0.0) << symbol.toStdString() << " at " << pixels;
            EXPECT_LT(width, 3.0 * pixels) << symbol.toStdString() << " at " << pixels;
        }
    }
    auto window = main_screen();
    const QSize size = window->size();
    choose(*window, make_clean_folder("F29"));
    activate_layout(*window);
    EXPECT_TRUE(folder_header(*window).text().startsWith(QStringLiteral("✅")))
        << folder_header(*window).text().toStdString();
    EXPECT_EQ(window->size(), size);
}

// The progress line: a long file name is shortened in the middle, and what
// follows it (the period) stays in view.
TEST_F(WindowTest, LongPdfNameIsShortenedInTheMiddleAndThePeriodStaysInView) {
    QString name = QStringLiteral("Declaración F29 ");
    while (name.size() < 190) name += QStringLiteral("periodo marzo ");
    name = name.left(190) + QStringLiteral(" final.pdf");
    ASSERT_EQ(name.size(), 200);
    auto window = main_screen();
    const QSize size = window->size();
    window::ElidedLabel& label = status_line(*window);

    label.show(QStringLiteral("Procesando: "), name, QStringLiteral(" (Marzo 2023)"));
    activate_layout(*window);
    EXPECT_EQ(window->size(), size);
    EXPECT_LE(label.geometry().right(), part<QWidget>(*window, "progress_card").width());
    const QString visible = label.visible_text();
    EXPECT_TRUE(visible.startsWith(QStringLiteral("Procesando: Declaración F29"))) << visible.toStdString();
    EXPECT_TRUE(visible.endsWith(QStringLiteral(" final.pdf (Marzo 2023)"))) << visible.toStdString();
    EXPECT_TRUE(visible.contains(QStringLiteral("…")));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(visible), label.contentsRect().width());
    EXPECT_EQ(label.text(), QStringLiteral("Procesando: ") + name + QStringLiteral(" (Marzo 2023)"));
    EXPECT_EQ(label.toolTip(), name);

    // A short name is shown whole; a new line drops the tooltip.
    label.show(QStringLiteral("Procesando: "), QStringLiteral("enero.pdf"));
    activate_layout(*window);
    EXPECT_EQ(label.visible_text(), QStringLiteral("Procesando: enero.pdf"));
    EXPECT_EQ(label.toolTip(), QStringLiteral("enero.pdf"));
    choose(*window, make_folder("vacía"));
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_EQ(window->size(), size);
}

// Calls `watch` with the first modal dialog of type T that opens, then closes it.
template <class T>
void close_when_open(const std::function<void(T&)>& watch) {
    // A modal dialog blocks its caller in an event loop of its own, so code after the click could
    // not reach it. The timer fires inside that loop, which is why this must be called before the
    // dialog is opened.
    auto* timer = new QTimer(qApp);
    // The function is copied into the connection because this one returns long before the dialog
    // opens. What the function captures by reference must outlive the dialog, as the callers'
    // locals do.
    QObject::connect(timer, &QTimer::timeout, timer, [watch, timer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // Null means that no modal window is open yet or that it is of another type; the timer
        // then tries again 20 milliseconds later.
        if (dialog == nullptr) return;
        // Stopped before watch runs, so that one dialog is seen once even if watch lets events
        // through.
        timer->stop();
        timer->deleteLater();
        watch(*dialog);
        // Ends the dialog's loop as a cancel would, and the blocked click or show_message returns
        // to the test.
        dialog->reject();
    });
    timer->start(20);
}

QStringList button_texts(const QWidget& dialog) {
    QStringList texts;
    for (const QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        for (const QAbstractButton* button : box->buttons()) texts << button->text();
    // The order of buttons in a box depends on the platform, so they are sorted. "&Seleccionar"
    // comes before "Cancelar" because the ampersand sorts ahead of letters.
    texts.sort();
    return texts;
}

TEST_F(WindowTest, QtsOwnDialogsSpeakSpanish) {
    // The program carries Qt's Spanish texts itself.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/traducciones/qtbase_es.qm")));

    window::Services system;  // the program's own folder chooser and message boxes
    window::MainWindow window(system, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.main_screen_visible(); }, 5000));
    QString title;
    QStringList buttons;
    close_when_open<QFileDialog>([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        buttons = button_texts(dialog);
    });
    folder_button(window).click();
    EXPECT_EQ(title, QStringLiteral("Buscar directorio"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Seleccionar"), QStringLiteral("Cancelar")}));
    EXPECT_TRUE(window.controller().folders().empty());  // closed without a choice

    close_when_open<QMessageBox>([&](QMessageBox& box) { buttons = button_texts(box); });
    system.show_message(&window, window::MessageKind::error, QStringLiteral("Error"),
                        QStringLiteral("Fallo en proceso: x"));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Aceptar")});
}

#if !defined(_WIN32) && !defined(__APPLE__)
// Where the desktop has an icon theme, the message boxes show its icons.
TEST_F(WindowTest, MessageBoxesTakeTheDesktopsIcons) {
    const fs::path themes = root_ / "iconos";
    fs::create_directories(themes / "prueba" / "48x48" / "status");
    write_file(themes / "prueba" / "index.theme",
               "[Icon Theme]\nName=prueba\nDirectories=48x48/status\n\n[48x48/status]\nSize=48\nType=Fixed\n");
    struct Icon {
        window::MessageKind kind;
        const char* name;
        QColor color;
    };
    const Icon icons[] = {{window::MessageKind::warning, "dialog-warning", Qt::yellow},
                          {window::MessageKind::information, "dialog-information", Qt::blue},
                          {window::MessageKind::error, "dialog-error", Qt::red}};
    for (const Icon& icon : icons) {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(icon.color);
        ASSERT_TRUE(image.save(q(themes / "prueba" / "48x48" / "status" / (std::string(icon.name) + ".png"))));
    }
    const QStringList paths_before = QIcon::themeSearchPaths();
    const QString theme_before = QIcon::themeName();
    QIcon::setThemeSearchPaths({q(themes)});
    QIcon::setThemeName(QStringLiteral("prueba"));

    window::Services system;
    for (const Icon& icon : icons) {
        SCOPED_TRACE(icon.name);
        QColor seen;
        close_when_open<QMessageBox>([&](QMessageBox& box) {
            const QImage image = box.iconPixmap().toImage();
            seen = image.pixelColor(image.width() / 2, image.height() / 2);
        });
        system.show_message(nullptr, icon.kind, QStringLiteral("T"), QStringLiteral("texto"));
        EXPECT_EQ(seen, icon.color);
    }
    QIcon::setThemeName(theme_before);
    QIcon::setThemeSearchPaths(paths_before);
}
#endif

// A firm's folder (one without PDFs of its own, whose subfolders hold some)
// stands for its clients whether it is chosen, dropped or named on the
// command line; a PDF file stands for its folder.
TEST_F(WindowTest, DropsAndTheCommandLineTakeFoldersTheWayTheChooserDoes) {
    const fs::path folder = make_clean_folder("soltada");
    const fs::path second = make_clean_folder("segunda");
    const fs::path firm = make_folder("estudio");
    const fs::path quillay = make_clean_folder("estudio/quillay").lexically_normal();
    const fs::path tolten = make_clean_folder("estudio/tolten").lexically_normal();
    write_file(root_ / "nota.txt", "x");
    {
        window::MainWindow start(services_, 60000);  // still on the start-up screen
        EXPECT_FALSE(drop(start, {QUrl::fromLocalFile(q(folder))}));
        EXPECT_TRUE(start.controller().folders().empty());
    }
    const std::string one = text::utf8_from_path(folder), two = text::utf8_from_path(second);
    const std::vector<std::string> clients{text::utf8_from_path(quillay), text::utf8_from_path(tolten)};
    auto window = main_screen();
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool taken;
        std::vector<std::string> folders;  // what is chosen after the drop
    };
    const Case cases[] = {
        {"un archivo que no es PDF", {QUrl::fromLocalFile(q(root_ / "nota.txt"))}, false, {}},
        {"una dirección web", {QUrl(QStringLiteral("https://example.com/carpeta"))}, false, {}},
        {"una carpeta", {QUrl::fromLocalFile(q(folder) + QStringLiteral("/"))}, true, {one}},
        {"dos carpetas", {QUrl::fromLocalFile(q(folder)), QUrl::fromLocalFile(q(second))}, true, {one, two}},
        {"archivos PDF: su carpeta, una vez",
         {QUrl::fromLocalFile(q(second / "F29_202301.pdf")), QUrl::fromLocalFile(q(second / "F29_202301.pdf"))},
         true,
         {two}},
        {"la carpeta de un estudio: sus clientes", {QUrl::fromLocalFile(q(firm))}, true, clients},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        const std::vector<std::string> before = window->controller().folders();
        EXPECT_EQ(drop(*window, test_case.urls), test_case.taken);
        wait_for_check(*window);
        if (test_case.taken) {
            EXPECT_EQ(window->controller().folders(), test_case.folders);
            EXPECT_TRUE(run_button(*window).isEnabled());
        } else {
            EXPECT_EQ(window->controller().folders(), before);
            // The line says what the window takes.
            EXPECT_TRUE(status(*window).startsWith(QStringLiteral("⚠️ Suelte aquí carpetas o archivos PDF; «")))
                << status(*window).toStdString();
        }
    }
    EXPECT_EQ(file_bytes(state_), "{\"ultima_ruta\": \"" + json_inside(clients.front()) + "\"}");

    // --folder, as the command line gives it to the window.
    for (const auto& [given, expected] : std::vector<std::pair<fs::path, std::vector<std::string>>>{
             {firm, clients}, {second / "F29_202301.pdf", {two}}}) {
        window::MainWindow shown(services_, 0);
        shown.choose_on_show({q(given)}, false);
        shown.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.main_screen_visible(); }, 5000));
        wait_for_check(shown);
        EXPECT_EQ(shown.controller().folders(), expected);
    }
}

TEST_F(WindowTest, ColoursFollowTheSystemAppearanceWhileRunning) {
    auto window = main_screen();
    choose(*window, make_clean_folder("colores"));
    const QPalette original = QApplication::palette();
    // Every colour of the appearance is in the one style sheet.
    const window::ColourPair pairs[] = {
        window::kWindowBackgroundColour, window::kCardColour,   window::kFolderButtonColour,
        window::kLoadedFolderColour,     window::kRunBarColour, window::kGlowColour,
        window::kGlowHoverColour,        window::kTextColour,   window::kFocusRingColour,
        window::kQuietTextColour,
    };
    for (const bool dark : {true, false}) {
        QApplication::setPalette(dark ? window::forced_palette(true) : original);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->dark_mode_active(), dark);
        const QString sheet = window->styleSheet();
        for (const window::ColourPair& pair : pairs) {
            EXPECT_TRUE(sheet.contains(pair.pick(dark))) << pair.pick(dark).toStdString();
        }
        // As painted: the label's text, the start button, the list's rows.
        EXPECT_EQ(text_colour(folder_header(*window)), QColor(window::kLoadedFolderColour.pick(dark)));
        EXPECT_EQ(text_colour(status_line(*window)), QColor(window::kTextColour.pick(dark)));
        const QImage glow = run_button(*window).grab().toImage();
        EXPECT_EQ(glow.pixelColor(8, glow.height() / 2), QColor(window::kGlowColour.pick(dark)));
        const window::CheckModel& model = window->check_model();
        const QModelIndex status_cell = model.index(0, window::CheckModel::kStatus, model.folder_index(0));
        EXPECT_EQ(model.data(status_cell, Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(window::kOkTextColour.pick(dark)));
    }
}

}  // namespace
}  // namespace dalmiro::testing
