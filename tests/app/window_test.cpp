// The window's two screens: texts, fonts, sizes, placement, colours, the
// switch after five seconds, the folder choice with its state file, drops.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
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

#include "app/theme.hpp"
#include "app/wrap_label.hpp"
#include "window_test_support.hpp"

namespace dalmiro::testing {
namespace {

// The blank and the line break at the end belong to the label's text; the folder's path follows on
// the second line.
const QString kCarpetaCargada = QStringLiteral("✅ CARPETA CARGADA \n");

// Layouts are worked out lazily, so positions read right after a change could be stale. This
// forces the calculation and then delivers the events it queued.
void activar_disposicion(QMainWindow& ventana) {
    ventana.centralWidget()->layout()->activate();
    QCoreApplication::processEvents();
}

// Both y values are relative to a widget's own parent, so the result has a meaning just for
// siblings. With the upper one at y 10 and 120 high, and the lower one at y 150, the gap is 20.
int espacio_entre(const QWidget* arriba, const QWidget* abajo) { return abajo->y() - (arriba->y() + arriba->height()); }

// family() returns the name that was asked for, not the font found for it, so this also holds on a
// machine without Helvetica. The size must have been set in pixels: pixelSize() gives -1 for a
// font sized in points.
bool es_helvetica(const QFont& f, int pixeles, bool negrita) {
    return f.family() == QStringLiteral("Helvetica") && f.pixelSize() == pixeles && f.bold() == negrita;
}

// Sends a drag-and-drop of `urls` onto the window; true when it was taken.
bool soltar(DalmiroApp& ventana, const QList<QUrl>& urls) {
    // Both events point to this one object without owning it. It can live on the stack because
    // sendEvent returns after the event has been handled.
    QMimeData datos;
    datos.setUrls(urls);
    QDragEnterEvent entrada(QPoint(20, 20), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&ventana, &entrada);
    // A real drag delivers no drop to a widget that refused the entry, so the helper stops here in
    // the same way.
    if (!entrada.isAccepted()) return false;
    QDropEvent suelta(QPointF(20, 20), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&ventana, &suelta);
    return suelta.isAccepted();
}

TEST_F(PruebaVentana, StartupScreenShowsLogoWaitLineAndAnimatedBar) {
    // The icon has to be in place before the window is constructed, because the constructor
    // already builds the logo.
    copiar_icono();
    DalmiroApp ventana;
    ventana.show();
    activar_disposicion(ventana);

    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Tolvena - SII"));
    EXPECT_EQ(ventana.ancho_app, 550);
    EXPECT_EQ(ventana.alto_app, 700);
    EXPECT_EQ(ventana.size(), QSize(550, 700));
    const QSize pantalla = ventana.screen()->geometry().size();
    // The expected position comes from the whole screen's size, not from the area left free by
    // panels.
    const Geometria g = geometria_centrada(pantalla.width(), pantalla.height(), 550, 700);
    EXPECT_EQ(ventana.pos(), QPoint(g.x, g.y));
    ASSERT_TRUE(ventana.loading_frame);
    // The start-up frame is the central widget itself, and the main screen's container does not
    // exist until the switch.
    EXPECT_EQ(ventana.centralWidget(), ventana.loading_frame.data());
    EXPECT_FALSE(ventana.main_container);

    auto* logo = ventana.findChild<QLabel*>(QStringLiteral("logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->text().isEmpty());
    EXPECT_EQ(logo->pixmap().size(), QSize(120, 120));
    auto* espera = ventana.findChild<QLabel*>(QStringLiteral("espera"));
    ASSERT_NE(espera, nullptr);
    EXPECT_EQ(espera->text(), QStringLiteral("Por favor espere un momento."));
    EXPECT_TRUE(es_helvetica(espera->font(), 12, false));
    EXPECT_TRUE(espera->styleSheet().contains(QStringLiteral("color: gray")));

    // Logo, wait line and bar stacked in the middle with 20 pixels around the
    // logo and the bar.
    ASSERT_TRUE(ventana.progressbar);
    EXPECT_EQ(ventana.progressbar->width(), 300);
    EXPECT_EQ(espacio_entre(logo, espera), 20);
    EXPECT_EQ(espacio_entre(espera, ventana.progressbar), 20);
    // Compares each widget's middle with the frame's. The bar, 300 wide in a frame of 550, belongs
    // at x 125, and 125 + 150 = 275 is half of 550. One pixel of tolerance covers halves lost in
    // integer division.
    for (const QWidget* w : {static_cast<const QWidget*>(logo), static_cast<const QWidget*>(espera),
                             static_cast<const QWidget*>(ventana.progressbar.data())})
        EXPECT_NEAR(w->x() + w->width() / 2, ventana.loading_frame->width() / 2, 1);
    // The space left above and below the group, once the 20-pixel margins of the logo and the bar
    // are taken off. Equal values mean the group is centred vertically.
    const int arriba = logo->y() - 20,
              abajo = ventana.loading_frame->height() - (ventana.progressbar->y() + ventana.progressbar->height() + 20);
    EXPECT_NEAR(arriba, abajo, 1);

    // The bar fills on its own, over and over; it shows no real progress.
    auto* animacion = ventana.progressbar->findChild<QPropertyAnimation*>();
    // The animation is found as a child of the bar, so it is destroyed together with it. A loop
    // count of -1 repeats without end.
    ASSERT_NE(animacion, nullptr);
    EXPECT_EQ(animacion->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animacion->loopCount(), -1);
    EXPECT_EQ(animacion->propertyName(), QByteArray("value"));
    // qWaitFor keeps the event loop running, which the animation needs to advance; a plain sleep
    // would leave the value at 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ventana.progressbar->value() > 0; }, 2000));

    // The switch to the main screen, scheduled at construction.
    QTimer* temporizador = ventana.temporizador_pantalla_principal();
    EXPECT_TRUE(temporizador->isActive());
    EXPECT_TRUE(temporizador->isSingleShot());
    EXPECT_EQ(temporizador->interval(), 5000);
    // Qt lets a coarse timer be off by up to 5 percent, here 250 ms, so it could fire before the
    // five seconds are over.
    EXPECT_EQ(temporizador->timerType(), Qt::PreciseTimer);

    EXPECT_FALSE(ventana.windowIcon().isNull());
}

TEST_F(PruebaVentana, LogoFallsBackToTolvenaAndOnlyABrokenIconIsReported) {
    // An icono without a value means that no icon.png is written. That case must print nothing,
    // while a file that is there but unreadable as an image must be reported.
    struct Caso {
        const char* nombre;
        std::optional<std::string> icono;
        bool reporta;
    };
    const Caso casos[] = {{"sin icon.png", std::nullopt, false}, {"icon.png que no es imagen", "no es un PNG", true}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Makes each case start without an icon, whatever the fixture or the case before left
        // there.
        fs::remove(trabajo_ / "icon.png");
        if (caso.icono) escribir_bytes(trabajo_ / "icon.png", *caso.icono);
        ::testing::internal::CaptureStdout();
        {
            // The block destroys the window before the captured output is read, so whatever it
            // prints while closing counts too.
            DalmiroApp ventana;
            auto* logo = ventana.findChild<QLabel*>(QStringLiteral("logo"));
            ASSERT_NE(logo, nullptr);
            EXPECT_EQ(logo->text(), QStringLiteral("TOLVENA"));
            EXPECT_TRUE(es_helvetica(logo->font(), 30, true));
            EXPECT_TRUE(logo->pixmap().isNull());
        }
        const std::string salida = ::testing::internal::GetCapturedStdout();
        if (caso.reporta) {
            // rfind with position 0 tests for a prefix. The next two checks require some reason
            // after it, and a first line break that is also the last character, so exactly one
            // line.
            EXPECT_EQ(salida.rfind("Icono no cargado: ", 0), 0u) << salida;
            EXPECT_GT(salida.size(), std::string("Icono no cargado: \n").size());
            EXPECT_EQ(salida.find('\n'), salida.size() - 1);
        } else {
            EXPECT_EQ(salida, "");
        }
    }
}

TEST_F(PruebaVentana, MainScreenFollowsFiveSecondsAfterTheStartupScreen) {
    // The clock starts before the constructor, which is where the timer is armed, so the measured
    // time cannot be shorter than the timer's own. The 10000 below is just the limit for giving
    // up.
    QElapsedTimer reloj;
    reloj.start();
    DalmiroApp ventana;
    ventana.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ventana.pantalla_principal_visible(); }, 10000));
    EXPECT_GE(reloj.elapsed(), 5000);
    EXPECT_FALSE(ventana.loading_frame);  // destroyed with the start-up screen
    EXPECT_FALSE(ventana.progressbar);
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Dalmiro - Tolvena"));
    EXPECT_EQ(ventana.size(), QSize(600, 720));
}

TEST_F(PruebaVentana, MainScreenTextsFontsPlacementAndStartingStates) {
    auto ventana = pantalla_principal();
    activar_disposicion(*ventana);
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Dalmiro - Tolvena"));
    EXPECT_EQ(ventana->size(), QSize(600, 720));
    const QSize pantalla = ventana->screen()->geometry().size();
    const Geometria g = geometria_centrada(pantalla.width(), pantalla.height(), 600, 720);
    EXPECT_EQ(ventana->pos(), QPoint(g.x, g.y));

    // The objeto field is the Qt object name by which findChild looks up the label, so renaming a
    // label in the window breaks this lookup.
    struct Texto {
        const char* objeto;
        QString texto;
        int pixeles;
        bool negrita;
    };
    const Texto textos[] = {
        {"titulo", QStringLiteral("Dalmiro"), 24, true},
        {"paso", QStringLiteral("PASO 1: DIRECTORIO DE PDF"), 11, true},
        {"label_folder", QStringLiteral("Esperando selección de archivos..."), 11, false},
        {"progress_label", QStringLiteral("Listo para comenzar"), 12, false},
    };
    for (const Texto& t : textos) {
        auto* label = ventana->findChild<QLabel*>(QString::fromLatin1(t.objeto));
        ASSERT_NE(label, nullptr) << t.objeto;
        EXPECT_EQ(label->text(), t.texto) << t.objeto;
        EXPECT_TRUE(es_helvetica(label->font(), t.pixeles, t.negrita)) << t.objeto;
    }
    EXPECT_EQ(ventana->progress_label, ventana->findChild<QLabel*>(QStringLiteral("progress_label")));
    EXPECT_TRUE(ventana->label_folder->styleSheet().contains(QStringLiteral("color: gray")));
    // The wrap width belongs to the derived class, so the cast must succeed before it can be read.
    auto* ajustada = qobject_cast<EtiquetaAjustada*>(ventana->label_folder.data());
    ASSERT_NE(ajustada, nullptr);
    EXPECT_EQ(ajustada->ancho_ajuste(), 400);

    EXPECT_EQ(ventana->btn_folder->text(), QStringLiteral("Seleccionar Carpeta"));
    EXPECT_EQ(ventana->btn_folder->height(), 40);
    EXPECT_TRUE(ventana->btn_folder->isEnabled());
    EXPECT_TRUE(ventana->btn_folder->styleSheet().contains(QStringLiteral("#007AFF")));

    EXPECT_EQ(ventana->btn_run->text(), QStringLiteral("INICIAR PROCESAMIENTO"));
    EXPECT_TRUE(es_helvetica(ventana->btn_run->font(), 16, true));
    EXPECT_EQ(ventana->btn_run->height(), 60);
    // Without a chosen folder there is nothing to process, so the button starts disabled and grey.
    EXPECT_FALSE(ventana->btn_run->isEnabled());
    for (const char* parte : {"background-color: #555555", "border: 0px", "QPushButton:disabled { color: #999999; }"})
        EXPECT_TRUE(ventana->btn_run->styleSheet().contains(QString::fromLatin1(parte))) << parte;

    EXPECT_EQ(ventana->p_bar->value(), 0);
    EXPECT_EQ(ventana->fraccion_progreso(), 0.0);
    EXPECT_EQ(ventana->p_bar->height(), 10);
    EXPECT_TRUE(ventana->p_bar->styleSheet().contains(QStringLiteral("#34C759")));
    for (QFrame* card : {ventana->card_accion.data(), ventana->card_progreso.data()}) {
        EXPECT_TRUE(card->styleSheet().contains(QStringLiteral("background-color: #F2F2F7; border-radius: 12px")));
    }
    // The colours expected in this test are those of the light appearance and hold only while this
    // is false.
    EXPECT_FALSE(ventana->modo_oscuro_activo());
    EXPECT_TRUE(ventana->styleSheet().contains(QStringLiteral("#EBEBEB")));

    // Outer margins add up between neighbours, as when widgets are packed.
    QWidget* titulo = ventana->findChild<QLabel*>(QStringLiteral("titulo"));
    QWidget* paso = ventana->findChild<QLabel*>(QStringLiteral("paso"));
    // The expected distances are written as sums to show both margins that meet there: 10 from the
    // container and 20 from the title. The same 30 on both sides gives the card a width of 600 -
    // 60 = 540.
    EXPECT_EQ(titulo->y(), 10 + 20);
    EXPECT_EQ(espacio_entre(titulo, ventana->card_accion), 15 + 10);
    EXPECT_EQ(ventana->card_accion->x(), 10 + 20);
    EXPECT_EQ(ventana->card_accion->width(), 600 - 2 * (10 + 20));
    EXPECT_EQ(espacio_entre(ventana->card_accion, ventana->card_progreso), 10 + 10);
    EXPECT_EQ(espacio_entre(ventana->card_progreso, ventana->btn_run), 10 + 30);
    EXPECT_EQ(ventana->btn_run->width(), 600 - 2 * (10 + 20));
    // From here to the label's bottom margin, y is measured inside card_accion, not in the window.
    EXPECT_EQ(paso->y(), 15);
    EXPECT_EQ(espacio_entre(paso, ventana->btn_folder), 5 + 10);
    EXPECT_EQ(espacio_entre(ventana->btn_folder, ventana->label_folder), 10);
    EXPECT_EQ(ventana->card_accion->height() - (ventana->label_folder->y() + ventana->label_folder->height()), 15);
    EXPECT_EQ(ventana->p_bar->y(), 20);
    EXPECT_EQ(ventana->p_bar->x(), 25);
    // The 25 pixels to the left of the bar are repeated on its right, which makes the 50 taken off
    // the card's width.
    EXPECT_EQ(ventana->p_bar->width(), ventana->card_progreso->width() - 50);
    EXPECT_EQ(espacio_entre(ventana->p_bar, ventana->progress_label), 10);

    // Every text of the window, the folder button's included, in one family.
    const QString familia = QFontInfo(ventana->btn_run->font()).family();
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) == nullptr && qobject_cast<QPushButton*>(w) == nullptr) continue;
        EXPECT_EQ(QFontInfo(w->font()).family(), familia) << w->objectName().toStdString();
    }

    EXPECT_FALSE(ventana->carpeta_seleccionada.has_value());
    EXPECT_FALSE(ventana->ultima_ruta_cache.has_value());

    // The switch happens once: asking again changes nothing.
    QFrame* contenedor = ventana->main_container;
    ventana->iniciar_interfaz_principal();
    EXPECT_EQ(ventana->main_container.data(), contenedor);
}

TEST_F(PruebaVentana, ChoosingAFolderShowsItRemembersItAndLightsTheRunButton) {
    const fs::path carpeta = crear_carpeta("Declaración 2023");
    {
        // The block ends the first window, so what the second one knows of the folder must have
        // come from the state file.
        auto ventana = pantalla_principal();
        // A starting value that the chooser would not be given. If it were not called at all, the
        // text would stay and the comparison with an empty string would fail.
        QString inicial = QStringLiteral("sin llamar");
        responder_dialogo(*ventana, q(carpeta), &inicial);
        ventana->btn_folder->click();

        EXPECT_EQ(inicial, QString());  // no remembered folder: the chooser's own default place
        EXPECT_EQ(ventana->carpeta_seleccionada, utf8_from_path(carpeta));
        EXPECT_EQ(ventana->ultima_ruta_cache, utf8_from_path(carpeta));
        EXPECT_EQ(ventana->label_folder->text(), kCarpetaCargada + q(carpeta));
        EXPECT_TRUE(es_helvetica(ventana->label_folder->font(), 12, true));
        EXPECT_TRUE(ventana->label_folder->styleSheet().contains(QStringLiteral("color: #248A3D")));
        EXPECT_TRUE(ventana->btn_run->isEnabled());
        for (const char* parte : {"background-color: #28A745", "color: white", "border: 2px solid #A2FFB2",
                                  ":hover:enabled { background-color: #218838; }", ":disabled { color: #999999; }"})
            EXPECT_TRUE(ventana->btn_run->styleSheet().contains(QString::fromLatin1(parte))) << parte;
        EXPECT_TRUE(es_helvetica(ventana->btn_run->font(), 16, true));
        EXPECT_EQ(ventana->btn_run->height(), 60);
        // Only the first state file is created, holding the single member; ó as \u00f3.
        std::string escrita = utf8_from_path(carpeta);
        // The two UTF-8 bytes of ó give way to the six ASCII characters of its escape, as the file
        // holds them.
        escrita.replace(escrita.find("ó"), std::string("ó").size(), "\\u00f3");
        EXPECT_EQ(leer_bytes(estado_), "{\"ultima_ruta\": \"" + escrita + "\"}");
    }

    // The next start remembers the folder, shows nothing of it, and offers it
    // to the chooser; cancelling changes nothing at all.
    auto ventana = pantalla_principal();
    // The two members are separate on purpose: the cache tells the chooser where to open, while
    // the selection is what enables the run button. A restart fills just the first.
    EXPECT_EQ(ventana->ultima_ruta_cache, utf8_from_path(carpeta));
    EXPECT_FALSE(ventana->carpeta_seleccionada.has_value());
    EXPECT_FALSE(ventana->btn_run->isEnabled());
    EXPECT_EQ(ventana->label_folder->text(), QStringLiteral("Esperando selección de archivos..."));
    const fs::path otra = crear_carpeta("otra");
    QString inicial;
    // A real choice comes first, so that the cancellation below has a selection, a style and a
    // file that it could wrongly change.
    responder_dialogo(*ventana, q(otra), &inicial);
    ventana->btn_folder->click();
    EXPECT_EQ(inicial, q(carpeta));

    const std::string antes = leer_bytes(estado_);
    const QString hoja_de_estilo = ventana->btn_run->styleSheet();
    // An empty string is what a cancelled chooser returns.
    responder_dialogo(*ventana, QString(), &inicial);
    ventana->btn_folder->click();
    // The chooser opens at the folder picked a moment ago, with no restart in between.
    EXPECT_EQ(inicial, q(otra));
    EXPECT_EQ(ventana->carpeta_seleccionada, utf8_from_path(otra));
    EXPECT_EQ(ventana->ultima_ruta_cache, utf8_from_path(otra));
    EXPECT_EQ(ventana->label_folder->text(), kCarpetaCargada + q(otra));
    EXPECT_EQ(ventana->btn_run->styleSheet(), hoja_de_estilo);
    EXPECT_TRUE(ventana->btn_run->isEnabled());
    EXPECT_EQ(leer_bytes(estado_), antes);
}

TEST_F(PruebaVentana, StateFileCasesAtAFolderChoice) {
    const fs::path carpeta = crear_carpeta("nueva");
    // This path is named but not created, so it stands for a folder deleted since the last run.
    const std::string borrada = utf8_from_path(raiz_ / "borrada");
    // recordada is what the cache must hold after the start, before any choice is made.
    struct Caso {
        const char* nombre;
        std::string antes;
        std::optional<std::string> despues;  // no value: unchanged, byte for byte
        std::optional<std::string> recordada;
    };
    // In the first case the vanished folder is still cached, yet the chooser gets no starting
    // folder. In the second, the empty ultima_ruta counts as nothing remembered, and the new path
    // takes its place between a and z. The last two files are not JSON objects, so they stay as
    // they were.
    const Caso casos[] = {
        {"carpeta recordada que ya no existe", "{\"ultima_ruta\": \"" + borrada + "\"}",
         "{\"ultima_ruta\": \"" + utf8_from_path(carpeta) + "\"}", borrada},
        {"otros miembros en su orden", "{\n \"a\": [1, {\"b\": null}],\n \"ultima_ruta\": \"\",\n \"z\": \"ñ\"\n}",
         "{\"a\": [1, {\"b\": null}], \"ultima_ruta\": \"" + utf8_from_path(carpeta) + "\", \"z\": \"\\u00f1\"}",
         std::nullopt},
        {"no es JSON", "ultima_ruta = /x", std::nullopt, std::nullopt},
        {"arreglo JSON", "[\"/a\", \"/b\"]\n", std::nullopt, std::nullopt},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Written before the window is made, because the remembered folder is read on the way to
        // the main screen.
        escribir_bytes(estado_, caso.antes);
        auto ventana = pantalla_principal();
        EXPECT_EQ(ventana->ultima_ruta_cache, caso.recordada);
        QString inicial = QStringLiteral("sin llamar");
        responder_dialogo(*ventana, q(carpeta), &inicial);
        ventana->btn_folder->click();
        EXPECT_EQ(inicial, QString());  // a folder that is gone is not offered
        EXPECT_EQ(leer_bytes(estado_), caso.despues.value_or(caso.antes));
        // The choice takes full effect on screen whatever became of the file.
        EXPECT_EQ(ventana->carpeta_seleccionada, utf8_from_path(carpeta));
        EXPECT_EQ(ventana->label_folder->text(), kCarpetaCargada + q(carpeta));
        EXPECT_TRUE(ventana->btn_run->isEnabled());
    }
}

TEST_F(PruebaVentana, LongFolderPathWrapsWithin400Pixels) {
    std::string nombre = "F29";
    // Eight nested names of 37 characters, slash included, plus F29 make 299 characters without a
    // blank, so the label has to break the path where there is no space.
    for (int i = 0; i < 8; ++i) nombre += "/subcarpeta_de_declaraciones_numero_" + std::to_string(i);
    const fs::path carpeta = crear_carpeta(nombre);
    auto ventana = pantalla_principal();
    // Taken while the label still shows its one-line waiting text, as a measure for the wrapped
    // height.
    const int alto_una_linea = ventana->label_folder->sizeHint().height();
    elegir(*ventana, carpeta);
    activar_disposicion(*ventana);
    EXPECT_LE(ventana->label_folder->width(), 400);
    // The lower limit rules out a label that wraps early into a narrow column instead of using the
    // width it has.
    EXPECT_GE(ventana->label_folder->width(), 350);
    EXPECT_GT(ventana->label_folder->height(), 4 * alto_una_linea);
    EXPECT_EQ(ventana->size(), QSize(600, 720));
}

TEST_F(PruebaVentana, LongPdfNameIsShortenedInTheMiddleAndTheWindowKeepsItsSize) {
    QString nombre = QStringLiteral("Declaración F29 ");
    while (nombre.size() < 190) nombre += QStringLiteral("periodo marzo ");
    // The loop may overshoot, so the name is cut back to 190; the ending adds 10, which makes 200.
    nombre = nombre.left(190) + QStringLiteral(" final.pdf");
    ASSERT_EQ(nombre.size(), 200);
    auto ventana = pantalla_principal();
    EtiquetaRecortada& etiqueta = *ventana->progress_label;

    ventana->actualizar_ui(nombre, 0.5);
    activar_disposicion(*ventana);
    EXPECT_EQ(ventana->size(), QSize(600, 720));
    EXPECT_LE(etiqueta.geometry().right(), ventana->card_progreso->width());
    // text() keeps the full string, while texto_visible() is what fits on screen. Both ends must
    // survive the cut, so the start of the name and its extension stay readable.
    const QString visible = etiqueta.texto_visible();
    EXPECT_TRUE(visible.startsWith(QStringLiteral("Procesando: Declaración F29"))) << visible.toStdString();
    EXPECT_TRUE(visible.endsWith(QStringLiteral(" final.pdf"))) << visible.toStdString();
    EXPECT_TRUE(visible.contains(QStringLiteral("…")));
    EXPECT_LE(etiqueta.fontMetrics().horizontalAdvance(visible), etiqueta.contentsRect().width());
    EXPECT_EQ(etiqueta.text(), QStringLiteral("Procesando: ") + nombre);
    // The tooltip carries the file name alone, without the prefix shown in the label.
    EXPECT_EQ(etiqueta.toolTip(), nombre);

    // A short name is shown whole; the end of the run drops the tooltip.
    ventana->actualizar_ui(QStringLiteral("enero.pdf"), 1.0);
    activar_disposicion(*ventana);
    EXPECT_EQ(etiqueta.texto_visible(), QStringLiteral("Procesando: enero.pdf"));
    EXPECT_EQ(etiqueta.toolTip(), QStringLiteral("enero.pdf"));
    ventana->resetear_ui(Desenlace::Exito);
    EXPECT_TRUE(etiqueta.toolTip().isEmpty());
    EXPECT_EQ(ventana->size(), QSize(600, 720));
}

// Calls `mirar` with the first modal dialog of type T that opens, then closes it.
template <class T>
void cerrar_al_abrirse(const std::function<void(T&)>& mirar) {
    // A modal dialog blocks its caller in an event loop of its own, so the test cannot act on it
    // afterwards. A timer set beforehand fires inside that loop. Call this before the action that
    // opens the dialog.
    auto* temporizador = new QTimer(qApp);
    // mirar is captured by copy because this function returns before the timer first fires.
    QObject::connect(temporizador, &QTimer::timeout, temporizador, [mirar, temporizador] {
        auto* dialogo = qobject_cast<T*>(QApplication::activeModalWidget());
        // With no dialog yet, or one of another type, the timer goes on and looks again 20 ms
        // later.
        if (dialogo == nullptr) return;
        // Stopped first, so that it cannot fire again if mirar or the closing runs events.
        // deleteLater is needed because the timer owns the lambda that is still running.
        temporizador->stop();
        temporizador->deleteLater();
        mirar(*dialogo);
        // Closes the dialog as if cancelled, which lets the blocked call in the test return.
        dialogo->reject();
    });
    temporizador->start(20);
}

QStringList textos_de_botones(const QWidget& dialogo) {
    QStringList textos;
    for (const QDialogButtonBox* caja : dialogo.findChildren<QDialogButtonBox*>())
        for (const QAbstractButton* boton : caja->buttons()) textos << boton->text();
    // The order of buttons depends on the platform's style, so sorting makes the comparison
    // independent of it.
    textos.sort();
    return textos;
}

TEST_F(PruebaVentana, QtsOwnDialogsSpeakSpanish) {
    // The program carries Qt's Spanish texts itself.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/traducciones/qtbase_es.qm")));

    auto ventana = pantalla_principal();  // with the program's own folder chooser
    QString titulo;
    QStringList botones;
    // Capturing by reference works here because click() does not return until the dialog is
    // closed.
    cerrar_al_abrirse<QFileDialog>([&](QFileDialog& dialogo) {
        titulo = dialogo.windowTitle();
        botones = textos_de_botones(dialogo);
    });
    ventana->btn_folder->click();
    EXPECT_EQ(titulo, QStringLiteral("Buscar directorio"));
    // The ampersand marks the shortcut letter and is part of the text; it sorts ahead of C.
    EXPECT_EQ(botones, (QStringList{QStringLiteral("&Seleccionar"), QStringLiteral("Cancelar")}));
    EXPECT_FALSE(ventana->carpeta_seleccionada.has_value());  // closed without a choice

    // botones still holds the chooser's two texts, so a message box that did not open would fail
    // the comparison.
    cerrar_al_abrirse<QMessageBox>([&](QMessageBox& caja) { botones = textos_de_botones(caja); });
    ventana->mostrar_mensaje(TipoMensaje::Error, QStringLiteral("Error"), QStringLiteral("Fallo en proceso: x"));
    EXPECT_EQ(botones, QStringList{QStringLiteral("Aceptar")});
}

#if !defined(_WIN32) && !defined(__APPLE__)
// Where the desktop has an icon theme, the message boxes show its icons.
TEST_F(PruebaVentana, MessageBoxesTakeTheDesktopsIcons) {
    // A minimal icon theme on disk: the index names one directory of fixed 48-pixel icons, and
    // each image is a single plain colour, which tells which icon was shown.
    const fs::path temas = raiz_ / "iconos";
    fs::create_directories(temas / "prueba" / "48x48" / "status");
    escribir_bytes(temas / "prueba" / "index.theme",
                   "[Icon Theme]\nName=prueba\nDirectories=48x48/status\n\n[48x48/status]\nSize=48\nType=Fixed\n");
    struct Icono {
        TipoMensaje tipo;
        const char* nombre;
        QColor color;
    };
    const Icono iconos[] = {{TipoMensaje::Aviso, "dialog-warning", Qt::yellow},
                            {TipoMensaje::Informacion, "dialog-information", Qt::blue},
                            {TipoMensaje::Error, "dialog-error", Qt::red}};
    for (const Icono& icono : iconos) {
        QImage imagen(48, 48, QImage::Format_ARGB32);
        imagen.fill(icono.color);
        ASSERT_TRUE(imagen.save(q(temas / "prueba" / "48x48" / "status" / (std::string(icono.nombre) + ".png"))));
    }
    // The theme settings belong to the whole application, so they are saved here and put back at
    // the end for the tests that follow.
    const QStringList rutas_antes = QIcon::themeSearchPaths();
    const QString tema_antes = QIcon::themeName();
    QIcon::setThemeSearchPaths({q(temas)});
    QIcon::setThemeName(QStringLiteral("prueba"));

    auto ventana = pantalla_principal();
    for (const Icono& icono : iconos) {
        SCOPED_TRACE(icono.nombre);
        // A default QColor is invalid and equals none of the three colours, so a box that did not
        // open is noticed.
        QColor visto;
        cerrar_al_abrirse<QMessageBox>([&](QMessageBox& caja) {
            const QImage imagen = caja.iconPixmap().toImage();
            visto = imagen.pixelColor(imagen.width() / 2, imagen.height() / 2);
        });
        ventana->mostrar_mensaje(icono.tipo, QStringLiteral("T"), QStringLiteral("texto"));
        EXPECT_EQ(visto, icono.color);
    }
    QIcon::setThemeName(tema_antes);
    QIcon::setThemeSearchPaths(rutas_antes);
}
#endif

TEST_F(PruebaVentana, DroppingAFolderChoosesItLikeTheButton) {
    const fs::path carpeta = crear_carpeta("soltada");
    escribir_bytes(raiz_ / "archivo.pdf", "x");
    {
        // The argument delays the switch to 60000 ms, far longer than this block takes.
        DalmiroApp inicio(60000);  // still on the start-up screen
        EXPECT_FALSE(soltar(inicio, {QUrl::fromLocalFile(q(carpeta))}));
        EXPECT_FALSE(inicio.carpeta_seleccionada.has_value());
    }
    auto ventana = pantalla_principal();
    // Three refusals: a file, two folders at once, and an address that is not local. None of them
    // may select anything or create the state file.
    EXPECT_FALSE(soltar(*ventana, {QUrl::fromLocalFile(q(raiz_ / "archivo.pdf"))}));
    EXPECT_FALSE(soltar(*ventana, {QUrl::fromLocalFile(q(carpeta)), QUrl::fromLocalFile(q(raiz_))}));
    EXPECT_FALSE(soltar(*ventana, {QUrl(QStringLiteral("https://example.com/carpeta"))}));
    EXPECT_FALSE(ventana->carpeta_seleccionada.has_value());
    EXPECT_FALSE(fs::exists(estado_));

    // The URL ends in a slash, but the stored path must not, so that a dropped folder and the same
    // one picked with the button give equal text.
    ASSERT_TRUE(soltar(*ventana, {QUrl::fromLocalFile(q(carpeta) + QStringLiteral("/"))}));
    EXPECT_EQ(ventana->carpeta_seleccionada, utf8_from_path(carpeta));
    EXPECT_EQ(ventana->ultima_ruta_cache, utf8_from_path(carpeta));
    EXPECT_EQ(ventana->label_folder->text(), kCarpetaCargada + q(carpeta));
    EXPECT_TRUE(ventana->btn_run->isEnabled());
    EXPECT_TRUE(ventana->btn_run->styleSheet().contains(QStringLiteral("#28A745")));
    EXPECT_EQ(leer_bytes(estado_), "{\"ultima_ruta\": \"" + utf8_from_path(carpeta) + "\"}");
}

TEST_F(PruebaVentana, ColoursFollowTheSystemAppearanceWhileRunning) {
    auto ventana = pantalla_principal();
    // With a folder chosen, the label and the run button have their active colours; before that
    // they are grey and would not match the pairs below.
    elegir(*ventana, crear_carpeta("colores"));
    const QPalette original = QApplication::palette();

    struct Par {
        QWidget* widget;
        const char* claro;
        const char* oscuro;
    };
    // btn_run appears twice because its style holds two colours, the normal background and the one
    // under the pointer.
    const std::vector<Par> pares = {
        {ventana.get(), "#EBEBEB", "#242424"},           {ventana->card_accion, "#F2F2F7", "#2C2C2E"},
        {ventana->card_progreso, "#F2F2F7", "#2C2C2E"},  {ventana->btn_folder, "#007AFF", "#0A84FF"},
        {ventana->label_folder, "#248A3D", "#30D158"},   {ventana->p_bar, "#34C759", "#30D158"},
        {ventana->btn_run, "#28A745", "#2ECC71"},        {ventana->btn_run, "#218838", "#27AE60"},
        {ventana->progress_label, "#1A1A1A", "#DCE4EE"},
    };
    // Dark comes first and light second, so the change is seen in both directions, and the last
    // pass puts the original palette back for later tests.
    for (const bool oscuro : {true, false}) {
        QApplication::setPalette(oscuro ? paleta_forzada(true) : original);
        QCoreApplication::processEvents();
        EXPECT_EQ(ventana->modo_oscuro_activo(), oscuro);
        for (const Par& par : pares) {
            const QString hoja = par.widget->styleSheet();
            EXPECT_TRUE(hoja.contains(QString::fromLatin1(oscuro ? par.oscuro : par.claro))) << hoja.toStdString();
            // The other appearance's colour must be gone, which shows that the style was replaced
            // and not added to.
            EXPECT_FALSE(hoja.contains(QString::fromLatin1(oscuro ? par.claro : par.oscuro))) << hoja.toStdString();
        }
    }
    // Qt applies a style sheet to the palette when the widget is polished, so this is forced
    // before the colour is read.
    ventana->label_folder->ensurePolished();
    EXPECT_EQ(ventana->label_folder->palette().color(QPalette::WindowText), QColor(QStringLiteral("#248A3D")));
}

}  // namespace
}  // namespace dalmiro::testing
