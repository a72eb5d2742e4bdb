// The window's two screens: texts, fonts, sizes, placement, colours, the
// switch after five seconds, the folder choice with its state file, drops.

#include "window/theme.hpp"
#include "window/wrap_label.hpp"
#include "window_test_support.hpp"

#include <QAbstractButton>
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

void activate_layout(QMainWindow& window) {
    window.centralWidget()->layout()->activate();
    QCoreApplication::processEvents();
}

int space_between(const QWidget* above, const QWidget* below) { return below->y() - (above->y() + above->height()); }

// A path as a JSON string's inside: Windows' backslashes escaped.
std::string json_inside(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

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
    copy_icon();
    window::MainWindow window;
    window.show();
    activate_layout(window);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tolvena - SII"));
    EXPECT_EQ(window.app_width, 550);
    EXPECT_EQ(window.app_height, 700);
    EXPECT_EQ(window.size(), QSize(550, 700));
    const QSize screen = window.screen()->geometry().size();
    const window::Geometry g = window::centred_geometry(screen.width(), screen.height(), 550, 700);
    EXPECT_EQ(window.pos(), QPoint(g.x, g.y));
    ASSERT_TRUE(window.loading_frame);
    EXPECT_EQ(window.centralWidget(), window.loading_frame.data());
    EXPECT_FALSE(window.main_container);

    auto* logo = window.findChild<QLabel*>(QStringLiteral("logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->text().isEmpty());
    EXPECT_EQ(logo->pixmap().size(), QSize(120, 120));
    auto* wait = window.findChild<QLabel*>(QStringLiteral("espera"));
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->text(), QStringLiteral("Por favor espere un momento."));
    EXPECT_TRUE(is_helvetica(wait->font(), 12, false));
    EXPECT_TRUE(wait->styleSheet().contains(QStringLiteral("color: gray")));

    // Logo, wait line and bar stacked in the middle with 20 pixels around the
    // logo and the bar.
    ASSERT_TRUE(window.progressbar);
    EXPECT_EQ(window.progressbar->width(), 300);
    EXPECT_EQ(space_between(logo, wait), 20);
    EXPECT_EQ(space_between(wait, window.progressbar), 20);
    for (const QWidget* w : {static_cast<const QWidget*>(logo), static_cast<const QWidget*>(wait),
                             static_cast<const QWidget*>(window.progressbar.data())})
        EXPECT_NEAR(w->x() + w->width() / 2, window.loading_frame->width() / 2, 1);
    const int above = logo->y() - 20,
              below = window.loading_frame->height() - (window.progressbar->y() + window.progressbar->height() + 20);
    EXPECT_NEAR(above, below, 1);

    // The bar fills on its own, over and over; it shows no real progress.
    auto* animation = window.progressbar->findChild<QPropertyAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->loopCount(), -1);
    EXPECT_EQ(animation->propertyName(), QByteArray("value"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.progressbar->value() > 0; }, 2000));

    // The switch to the main screen, scheduled at construction.
    QTimer* timer = window.main_screen_timer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);

    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(WindowTest, LogoFallsBackToTolvenaAndOnlyABrokenIconIsReported) {
#ifdef _WIN32
    const char* const window_icon = "icon.ico";
#else
    const char* const window_icon = "icon.png";
#endif
    struct Case {
        const char* name;
        std::optional<std::string> icon;
        bool reports;
    };
    const Case cases[] = {{"sin icon.png", std::nullopt, false}, {"icon.png que no es imagen", "no es un PNG", true}};
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        fs::remove(work_ / window_icon);
        if (test_case.icon) write_file(work_ / window_icon, *test_case.icon);
        ::testing::internal::CaptureStdout();
        {
            window::MainWindow window;
            auto* logo = window.findChild<QLabel*>(QStringLiteral("logo"));
            ASSERT_NE(logo, nullptr);
            EXPECT_EQ(logo->text(), QStringLiteral("TOLVENA"));
            EXPECT_TRUE(is_helvetica(logo->font(), 30, true));
            EXPECT_TRUE(logo->pixmap().isNull());
        }
        const std::string output = ::testing::internal::GetCapturedStdout();
        if (test_case.reports) {
            EXPECT_EQ(output.rfind("Icono no cargado: ", 0), 0u) << output;
            EXPECT_GT(output.size(), std::string("Icono no cargado: \n").size());
            EXPECT_EQ(output.find('\n'), output.size() - 1);
        } else {
            EXPECT_EQ(output, "");
        }
    }
}

TEST_F(WindowTest, MainScreenFollowsFiveSecondsAfterTheStartupScreen) {
    QElapsedTimer clock;
    clock.start();
    window::MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.main_screen_visible(); }, 10000));
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_FALSE(window.loading_frame);  // destroyed with the start-up screen
    EXPECT_FALSE(window.progressbar);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dalmiro - Tolvena"));
    EXPECT_EQ(window.size(), QSize(640, 760));
}

TEST_F(WindowTest, MainScreenTextsFontsPlacementAndStartingStates) {
    auto window = main_screen();
    activate_layout(*window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dalmiro - Tolvena"));
    EXPECT_EQ(window->size(), QSize(640, 760));
    const QSize screen = window->screen()->geometry().size();
    const window::Geometry g = window::centred_geometry(screen.width(), screen.height(), 640, 760);
    EXPECT_EQ(window->pos(), QPoint(g.x, g.y));

    struct Text {
        const char* object;
        QString text;
        int pixels;
        bool bold;
    };
    const Text texts[] = {
        {"titulo", QStringLiteral("Dalmiro"), 24, true},
        {"paso", QStringLiteral("PASO 1: DIRECTORIO DE PDF"), 11, true},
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
    EXPECT_EQ(window->progress_label, window->findChild<QLabel*>(QStringLiteral("progress_label")));
    EXPECT_TRUE(window->label_folder->styleSheet().contains(QStringLiteral("color: gray")));
    auto* wrapped = qobject_cast<window::WrapLabel*>(window->label_folder.data());
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->wrap_width(), 480);

    EXPECT_EQ(window->btn_folder->text(), QStringLiteral("Seleccionar Carpeta"));
    EXPECT_EQ(window->btn_folder->height(), 40);
    EXPECT_TRUE(window->btn_folder->isEnabled());
    EXPECT_TRUE(window->btn_folder->styleSheet().contains(window::colours::folder_button.pick(false)));
    EXPECT_EQ(window->btn_recheck->text(), QStringLiteral("Revisar de nuevo"));
    EXPECT_FALSE(window->btn_recheck->isEnabled());  // nothing to check yet
    EXPECT_FALSE(window->amendment_box->isVisible());
    EXPECT_FALSE(window->result_row->isVisible());
    EXPECT_EQ(window->check_table->topLevelItemCount(), 0);

    EXPECT_EQ(window->btn_run->text(), QStringLiteral("INICIAR PROCESAMIENTO"));
    EXPECT_TRUE(is_helvetica(window->btn_run->font(), 16, true));
    EXPECT_EQ(window->btn_run->height(), 56);
    EXPECT_FALSE(window->btn_run->isEnabled());
    // Disabled, the start button is grey on grey.
    for (const QString& part :
         {QStringLiteral("background-color: ") + dalmiro::window::colours::run_grey.pick(false),
          QStringLiteral(":disabled { background-color: ") + dalmiro::window::colours::disabled_button.pick(false) +
              QStringLiteral("; color: ") + dalmiro::window::colours::disabled_button_text.pick(false)})
        EXPECT_TRUE(window->btn_run->styleSheet().contains(part)) << part.toStdString();

    EXPECT_EQ(window->p_bar->value(), 0);
    EXPECT_EQ(window->progress_fraction(), 0.0);
    EXPECT_EQ(window->p_bar->height(), 10);
    EXPECT_TRUE(window->p_bar->styleSheet().contains(window::colours::run_bar.pick(false)));
    for (QFrame* card : {window->action_card.data(), window->progress_card.data()}) {
        EXPECT_TRUE(card->styleSheet().contains(
            QStringLiteral("background-color: %1; border-radius: 12px").arg(window::colours::card.pick(false))));
    }
    EXPECT_FALSE(window->dark_mode_active());
    EXPECT_TRUE(window->styleSheet().contains(window::colours::window_background.pick(false)));

    // Top to bottom: title, the folder card, the check's table, the progress
    // card, the start button; the table takes the height left over.
    QWidget* title = window->findChild<QLabel*>(QStringLiteral("titulo"));
    const std::vector<QWidget*> column = {title, window->action_card, window->check_table, window->progress_card,
                                          window->btn_run};
    for (std::size_t i = 1; i < column.size(); ++i)
        EXPECT_GE(space_between(column[i - 1], column[i]), 0) << column[i]->objectName().toStdString();
    EXPECT_EQ(window->action_card->width(), 640 - 2 * (10 + 20));
    const int table_height = window->check_table->height();
    window->resize(900, 1000);  // as when maximised
    activate_layout(*window);
    EXPECT_EQ(window->check_table->height(), table_height + 240);
    EXPECT_EQ(window->action_card->width(), 900 - 2 * (10 + 20));

    // Every text of the window, the folder button's included, in one family.
    const QString family = QFontInfo(window->btn_run->font()).family();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) == nullptr && qobject_cast<QPushButton*>(w) == nullptr) continue;
        EXPECT_EQ(QFontInfo(w->font()).family(), family) << w->objectName().toStdString();
    }

    EXPECT_TRUE(window->chosen_folders.empty());
    EXPECT_FALSE(window->last_folder_cache.has_value());

    // The switch happens once: asking again changes nothing.
    QFrame* container = window->main_container;
    window->show_main_screen();
    EXPECT_EQ(window->main_container.data(), container);
}

TEST_F(WindowTest, ChoosingAFolderShowsItRemembersItAndLightsTheRunButton) {
    const fs::path folder = make_clean_folder("Declaración 2023");
    {
        auto window = main_screen();
        QString initial = QStringLiteral("sin llamar");
        answer_dialog(*window, q(folder), &initial);
        window->btn_folder->click();
        wait_for_check(*window);

        EXPECT_EQ(initial, QString());  // no remembered folder: the chooser's own default place
        EXPECT_EQ(window->chosen_folders, std::vector<std::string>{text::utf8_from_path(folder)});
        EXPECT_EQ(window->last_folder_cache, text::utf8_from_path(folder));
        EXPECT_EQ(window->label_folder->text(), kLoadedFolder + q(folder));
        EXPECT_TRUE(is_helvetica(window->label_folder->font(), 12, true));
        EXPECT_TRUE(window->label_folder->styleSheet().contains(QStringLiteral("color: ") +
                                                                window::colours::loaded_folder.pick(false)));
        EXPECT_TRUE(window->btn_run->isEnabled());
        for (const QString& part :
             {QStringLiteral("background-color: ") + dalmiro::window::colours::glow.pick(false),
              QStringLiteral("color: ") + dalmiro::window::colours::glow_text.pick(false),
              QStringLiteral("border: 2px solid ") + dalmiro::window::colours::glow_border.pick(false),
              QStringLiteral(":hover:enabled { background-color: ") + dalmiro::window::colours::glow_hover.pick(false) +
                  QStringLiteral("; }")})
            EXPECT_TRUE(window->btn_run->styleSheet().contains(part)) << part.toStdString();
        EXPECT_TRUE(is_helvetica(window->btn_run->font(), 16, true));
        EXPECT_EQ(window->btn_run->height(), 56);
        // Only the first state file is created, holding the single member; ó as \u00f3.
        std::string written = json_inside(text::utf8_from_path(folder));
        written.replace(written.find("ó"), std::string("ó").size(), "\\u00f3");
        EXPECT_EQ(file_bytes(state_), "{\"ultima_ruta\": \"" + written + "\"}");
    }

    // The next start remembers the folder, shows nothing of it, and offers it
    // to the chooser; cancelling changes nothing at all.
    auto window = main_screen();
    EXPECT_EQ(window->last_folder_cache, text::utf8_from_path(folder));
    EXPECT_TRUE(window->chosen_folders.empty());
    EXPECT_FALSE(window->btn_run->isEnabled());
    EXPECT_EQ(window->label_folder->text(), QStringLiteral("Esperando selección de archivos..."));
    const fs::path other = make_clean_folder("otra");
    QString initial;
    answer_dialog(*window, q(other), &initial);
    window->btn_folder->click();
    wait_for_check(*window);
    EXPECT_EQ(initial, q(folder));

    const std::string original = file_bytes(state_);
    const QString style_sheet = window->btn_run->styleSheet();
    answer_dialog(*window, QString(), &initial);
    window->btn_folder->click();
    EXPECT_EQ(initial, q(other));
    EXPECT_EQ(window->chosen_folders, std::vector<std::string>{text::utf8_from_path(other)});
    EXPECT_EQ(window->last_folder_cache, text::utf8_from_path(other));
    EXPECT_EQ(window->label_folder->text(), kLoadedFolder + q(other));
    EXPECT_EQ(window->btn_run->styleSheet(), style_sheet);
    EXPECT_TRUE(window->btn_run->isEnabled());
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
        std::optional<std::string> remembered;
    };
    const Case cases[] = {
        {"carpeta recordada que ya no existe", "{\"ultima_ruta\": \"" + json_inside(removed) + "\"}",
         "{\"ultima_ruta\": \"" + chosen + "\"}", removed},
        {"otros miembros en su orden", "{\n \"a\": [1, {\"b\": null}],\n \"ultima_ruta\": \"\",\n \"z\": \"ñ\"\n}",
         "{\"a\": [1, {\"b\": null}], \"ultima_ruta\": \"" + chosen + "\", \"z\": \"\\u00f1\"}", std::nullopt},
        {"no es JSON", "ultima_ruta = /x", std::nullopt, std::nullopt},
        {"arreglo JSON", "[\"/a\", \"/b\"]\n", std::nullopt, std::nullopt},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        write_file(state_, test_case.original);
        auto window = main_screen();
        EXPECT_EQ(window->last_folder_cache, test_case.remembered);
        QString initial = QStringLiteral("sin llamar");
        answer_dialog(*window, q(folder), &initial);
        window->btn_folder->click();
        wait_for_check(*window);
        EXPECT_EQ(initial, QString());  // a folder that is gone is not offered
        EXPECT_EQ(file_bytes(state_), test_case.after.value_or(test_case.original));
        // The choice takes full effect on screen whatever became of the file.
        EXPECT_EQ(window->chosen_folders, std::vector<std::string>{text::utf8_from_path(folder)});
        EXPECT_EQ(window->label_folder->text(), kLoadedFolder + q(folder));
        EXPECT_TRUE(window->btn_run->isEnabled());
    }
}

TEST_F(WindowTest, LongFolderPathWrapsWithin480Pixels) {
    std::string name = "F29";
    for (int i = 0; i < 8; ++i) name += "/subcarpeta_de_declaraciones_numero_" + std::to_string(i);
    const fs::path folder = make_folder(name);
    auto window = main_screen();
    const int one_line_height = window->label_folder->sizeHint().height();
    choose(*window, folder);
    activate_layout(*window);
    EXPECT_LE(window->label_folder->width(), 480);
    EXPECT_GE(window->label_folder->width(), 420);
    EXPECT_GT(window->label_folder->height(), 3 * one_line_height);
    EXPECT_EQ(window->size(), QSize(640, 760));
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
    choose(*window, make_folder("F29"));
    activate_layout(*window);
    EXPECT_TRUE(window->label_folder->text().startsWith(QStringLiteral("✅")))
        << window->label_folder->text().toStdString();
    EXPECT_EQ(window->size(), QSize(640, 760));
}

TEST_F(WindowTest, LongPdfNameIsShortenedInTheMiddleAndTheWindowKeepsItsSize) {
    QString name = QStringLiteral("Declaración F29 ");
    while (name.size() < 190) name += QStringLiteral("periodo marzo ");
    name = name.left(190) + QStringLiteral(" final.pdf");
    ASSERT_EQ(name.size(), 200);
    auto window = main_screen();
    window::ElidedLabel& label = *window->progress_label;

    window->update_progress(name, 0.5);
    activate_layout(*window);
    EXPECT_EQ(window->size(), QSize(640, 760));
    EXPECT_LE(label.geometry().right(), window->progress_card->width());
    const QString visible = label.visible_text();
    EXPECT_TRUE(visible.startsWith(QStringLiteral("Procesando: Declaración F29"))) << visible.toStdString();
    EXPECT_TRUE(visible.endsWith(QStringLiteral(" final.pdf"))) << visible.toStdString();
    EXPECT_TRUE(visible.contains(QStringLiteral("…")));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(visible), label.contentsRect().width());
    EXPECT_EQ(label.text(), QStringLiteral("Procesando: ") + name);
    EXPECT_EQ(label.toolTip(), name);

    // A short name is shown whole; the end of the run drops the tooltip.
    window->update_progress(QStringLiteral("enero.pdf"), 1.0);
    activate_layout(*window);
    EXPECT_EQ(label.visible_text(), QStringLiteral("Procesando: enero.pdf"));
    EXPECT_EQ(label.toolTip(), QStringLiteral("enero.pdf"));
    choose(*window, make_folder("vacía"));  // a new line replaces it
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_EQ(window->size(), QSize(640, 760));
}

// Calls `watch` with the first modal dialog of type T that opens, then closes it.
template <class T>
void close_when_open(const std::function<void(T&)>& watch) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [watch, timer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        watch(*dialog);
        dialog->reject();
    });
    timer->start(20);
}

QStringList button_texts(const QWidget& dialog) {
    QStringList texts;
    for (const QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        for (const QAbstractButton* button : box->buttons()) texts << button->text();
    texts.sort();
    return texts;
}

TEST_F(WindowTest, QtsOwnDialogsSpeakSpanish) {
    // The program carries Qt's Spanish texts itself.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/traducciones/qtbase_es.qm")));

    auto window = main_screen();  // with the program's own folder chooser
    QString title;
    QStringList buttons;
    close_when_open<QFileDialog>([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        buttons = button_texts(dialog);
    });
    window->btn_folder->click();
    EXPECT_EQ(title, QStringLiteral("Buscar directorio"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Seleccionar"), QStringLiteral("Cancelar")}));
    EXPECT_TRUE(window->chosen_folders.empty());  // closed without a choice

    close_when_open<QMessageBox>([&](QMessageBox& box) { buttons = button_texts(box); });
    window->show_message(window::MessageKind::Error, QStringLiteral("Error"), QStringLiteral("Fallo en proceso: x"));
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
    const Icon icons[] = {{window::MessageKind::Warning, "dialog-warning", Qt::yellow},
                          {window::MessageKind::Information, "dialog-information", Qt::blue},
                          {window::MessageKind::Error, "dialog-error", Qt::red}};
    for (const Icon& icon : icons) {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(icon.color);
        ASSERT_TRUE(image.save(q(themes / "prueba" / "48x48" / "status" / (std::string(icon.name) + ".png"))));
    }
    const QStringList paths_before = QIcon::themeSearchPaths();
    const QString theme_before = QIcon::themeName();
    QIcon::setThemeSearchPaths({q(themes)});
    QIcon::setThemeName(QStringLiteral("prueba"));

    auto window = main_screen();
    for (const Icon& icon : icons) {
        SCOPED_TRACE(icon.name);
        QColor seen;
        close_when_open<QMessageBox>([&](QMessageBox& box) {
            const QImage image = box.iconPixmap().toImage();
            seen = image.pixelColor(image.width() / 2, image.height() / 2);
        });
        window->show_message(icon.kind, QStringLiteral("T"), QStringLiteral("texto"));
        EXPECT_EQ(seen, icon.color);
    }
    QIcon::setThemeName(theme_before);
    QIcon::setThemeSearchPaths(paths_before);
}
#endif

TEST_F(WindowTest, DropsTakeFoldersAndTheFoldersOfPdfFiles) {
    const fs::path folder = make_clean_folder("soltada");
    const fs::path second = make_clean_folder("segunda");
    write_file(root_ / "nota.txt", "x");
    {
        window::MainWindow start(60000);  // still on the start-up screen
        EXPECT_FALSE(drop(start, {QUrl::fromLocalFile(q(folder))}));
        EXPECT_TRUE(start.chosen_folders.empty());
    }
    auto window = main_screen();
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool taken;
        std::vector<std::string> folders;  // what is chosen after the drop
    };
    const std::string one = text::utf8_from_path(folder), two = text::utf8_from_path(second);
    const Case cases[] = {
        {"un archivo que no es PDF", {QUrl::fromLocalFile(q(root_ / "nota.txt"))}, false, {}},
        {"una dirección web", {QUrl(QStringLiteral("https://example.com/carpeta"))}, false, {}},
        {"una carpeta", {QUrl::fromLocalFile(q(folder) + QStringLiteral("/"))}, true, {one}},
        {"dos carpetas", {QUrl::fromLocalFile(q(folder)), QUrl::fromLocalFile(q(second))}, true, {one, two}},
        {"archivos PDF: su carpeta, una vez",
         {QUrl::fromLocalFile(q(second / "F29_202301.pdf")), QUrl::fromLocalFile(q(second / "F29_202301.pdf"))},
         true,
         {two}},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        const std::vector<std::string> before = window->chosen_folders;
        EXPECT_EQ(drop(*window, test_case.urls), test_case.taken);
        wait_for_check(*window);
        if (test_case.taken) {
            EXPECT_EQ(window->chosen_folders, test_case.folders);
            EXPECT_TRUE(window->btn_run->isEnabled());
        } else {
            EXPECT_EQ(window->chosen_folders, before);
            // The line says what the window takes.
            EXPECT_TRUE(window->progress_label->text().startsWith(
                QStringLiteral("⚠️ Suelte aquí carpetas o archivos PDF; «")))
                << window->progress_label->text().toStdString();
        }
    }
    EXPECT_EQ(file_bytes(state_), "{\"ultima_ruta\": \"" + json_inside(two) + "\"}");
}

TEST_F(WindowTest, ColoursFollowTheSystemAppearanceWhileRunning) {
    auto window = main_screen();
    choose(*window, make_clean_folder("colores"));
    const QPalette original = QApplication::palette();

    struct Par {
        QWidget* widget;
        window::ColourPair colour;
    };
    const std::vector<Par> pares = {
        {window.get(), dalmiro::window::colours::window_background},
        {window->action_card, dalmiro::window::colours::card},
        {window->progress_card, dalmiro::window::colours::card},
        {window->btn_folder, dalmiro::window::colours::folder_button},
        {window->label_folder, dalmiro::window::colours::loaded_folder},
        {window->p_bar, dalmiro::window::colours::run_bar},
        {window->btn_run, dalmiro::window::colours::glow},
        {window->btn_run, dalmiro::window::colours::glow_hover},
        {window->progress_label, dalmiro::window::colours::text},
        {window->check_table, dalmiro::window::colours::card},
    };
    for (const bool dark : {true, false}) {
        QApplication::setPalette(dark ? window::forced_palette(true) : original);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->dark_mode_active(), dark);
        for (const Par& par : pares) {
            const QString sheet = par.widget->styleSheet();
            EXPECT_TRUE(sheet.contains(par.colour.pick(dark))) << sheet.toStdString();
            if (par.colour.pick(dark) != par.colour.pick(!dark)) {
                EXPECT_FALSE(sheet.contains(par.colour.pick(!dark))) << sheet.toStdString();
            }
        }
    }
    window->label_folder->ensurePolished();
    EXPECT_EQ(window->label_folder->palette().color(QPalette::WindowText),
              QColor(window::colours::loaded_folder.pick(false)));
}

}  // namespace
}  // namespace dalmiro::testing
