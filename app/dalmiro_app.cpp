/*
 * Builds and drives the main window: a start-up screen gives way, when a single-shot timer fires,
 * to the screen where a folder is chosen and a run is started. A choice made by dialog, by drop or
 * on the command line ends in the same step, which stores the folder and enables the run button. A
 * run works on a detached thread; its events come back through a listener that queues closures for
 * the UI thread, and the final reset re-enables the buttons. Widgets are held in QPointers, so
 * code shared by both screens can test which ones exist.
 */
#include "dalmiro_app.hpp"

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

#include "app/resources.hpp"
#include "app/reveal.hpp"
#include "app/state_file.hpp"
#include "app/theme.hpp"
#include "app/wrap_label.hpp"
#include "text/utf8_path.hpp"

namespace fs = std::filesystem;

namespace dalmiro {
namespace {

// Atomic because the UI thread raises it in iniciar_hilo while each worker lowers its own share at
// the end. Being a global, it can be lowered without reaching into the window.
std::atomic<int> g_hilos_en_curso{0};

constexpr int kEscalaBarra = 1000;  // QProgressBar counts in whole steps
constexpr int kAltoBarraCarga = 8;
constexpr int kAltoBarraProceso = 10;
constexpr int kDuracionAnimacionMs = 1000;
const char* const kPropiedadFraccion = "fraccion";

// C++ division truncates towards zero, so one is subtracted when there is a remainder and the
// signs differ: -7 / 2 gives -3 with remainder -1, hence -4. b must not be zero.
int division_entera_hacia_abajo(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Outer margins kept free around one widget, added to those of its neighbours
// (widgets are stacked top to bottom, each in a row of its own).
struct Margenes {
    int izquierda = 0, arriba = 0, derecha = 0, abajo = 0;
};

QVBoxLayout* columna_de(QWidget* padre, int margen = 0) {
    auto* columna = new QVBoxLayout(padre);
    columna->setContentsMargins(margen, margen, margen, margen);
    columna->setSpacing(0);
    return columna;
}

// The row carries the margins, since columns made by columna_de have no spacing. Adding it to a
// column already installed on a widget also makes that widget the parent, and so the owner, of the
// new one. With llenar_ancho false the widget is centred at its own width instead of stretched.
void apilar(QVBoxLayout* columna, QWidget* widget, Margenes m, bool llenar_ancho) {
    auto* fila = new QHBoxLayout;
    fila->setContentsMargins(m.izquierda, m.arriba, m.derecha, m.abajo);
    fila->setSpacing(0);
    if (llenar_ancho)
        fila->addWidget(widget);
    else
        fila->addWidget(widget, 0, Qt::AlignHCenter);
    columna->addLayout(fila);
}

QLabel* etiqueta(const QString& texto, const QFont& fuente, const char* nombre) {
    auto* label = new QLabel(texto);
    label->setFont(fuente);
    label->setObjectName(QString::fromLatin1(nombre));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QProgressBar* barra(int alto, const char* nombre) {
    auto* bar = new QProgressBar;
    bar->setObjectName(QString::fromLatin1(nombre));
    bar->setRange(0, kEscalaBarra);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(alto);
    return bar;
}

QFrame* tarjeta(const char* nombre) {
    auto* card = new QFrame;
    card->setObjectName(QString::fromLatin1(nombre));
    card->setAttribute(Qt::WA_StyledBackground, true);
    return card;
}

// The progress label's text once a run has ended.
QString texto_desenlace(Desenlace desenlace) {
    switch (desenlace) {
        case Desenlace::Exito: return QStringLiteral("✅ Proceso finalizado con éxito.");
        case Desenlace::SinPdf: return QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.");
        case Desenlace::Fallo: break;
    }
    return QStringLiteral("❌ Proceso detenido. Lo procesado antes del error quedó en el Excel.");
}

// Turns the run's events into closures posted to the UI thread, copying
// every value they show. The worker never touches a widget. The reset carries
// how the run ended, learnt from the messages posted before it.
class ListenerVentana final : public RunListener {
public:
    explicit ListenerVentana(QPointer<DalmiroApp> ventana) : ventana_(std::move(ventana)) {}

    void on_progress(const std::string& archivo, double valor) override {
        publicar(
            [archivo = QString::fromStdString(archivo), valor](DalmiroApp& app) { app.actualizar_ui(archivo, valor); });
    }
    void on_warning(const std::string& titulo, const std::string& texto) override {
        aviso_ = true;
        publicar_mensaje(TipoMensaje::Aviso, titulo, texto);
    }
    void on_line(const std::string&) override {}  // the window keeps no log
    void on_information(const std::string& titulo, const std::string& texto) override {
        exito_ = true;
        publicar_mensaje(TipoMensaje::Informacion, titulo, texto);
    }
    void on_error(const std::string& titulo, const std::string& texto) override {
        error_ = true;
        publicar_mensaje(TipoMensaje::Error, titulo, texto);
    }
    void on_reveal(const std::string& ruta) override {
        // The delay counts from now; the timer itself must live on the UI thread.
        const auto vence = std::chrono::steady_clock::now() + std::chrono::milliseconds(DalmiroApp::kRetardoRevelarMs);
        // The wait is what remains of the delay when the closure runs: with 500 ms, a closure
        // handled after 120 ms waits 380, and one handled after 700 ms waits 0. Rounding up keeps
        // the timer from firing early. Passing the window as context cancels the timer if the
        // window is destroyed first.
        publicar([ruta, vence](DalmiroApp& app) {
            const auto restante =
                std::chrono::ceil<std::chrono::milliseconds>(vence - std::chrono::steady_clock::now());
            const int espera = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, restante.count()));
            QTimer::singleShot(espera, Qt::PreciseTimer, &app, [&app, ruta] { app.abrir_explorador(ruta); });
        });
    }
    void on_reset() override {
        // The outcome is worked out on the calling thread and travels as a value. The closure must
        // not read the listener, which is a local of ejecutar_logica and may be gone by the time
        // it runs.
        publicar([desenlace = desenlace()](DalmiroApp& app) { app.resetear_ui(desenlace); });
    }

private:
    template <class Accion>
    void publicar(Accion accion) const {
        // The application object is the receiver, so the closure runs on its thread, and closures
        // posted by one thread run in the order they were posted. The QPointer is looked at when
        // the closure runs; if the window is gone by then, nothing happens.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ventana = ventana_, accion = std::move(accion)]() {
                if (DalmiroApp* app = ventana.data()) accion(*app);
            },
            Qt::QueuedConnection);
    }
    void publicar_mensaje(TipoMensaje tipo, const std::string& titulo, const std::string& texto) const {
        publicar([tipo, titulo = QString::fromStdString(titulo), texto = QString::fromStdString(texto)](
                     DalmiroApp& app) { app.mostrar_mensaje(tipo, titulo, texto); });
    }

    // An error wins over anything else; success only when the run said so.
    Desenlace desenlace() const {
        if (error_) return Desenlace::Fallo;
        if (aviso_) return Desenlace::SinPdf;
        // A run that resets without having sent a message is reported as a failure.
        return exito_ ? Desenlace::Exito : Desenlace::Fallo;
    }

    QPointer<DalmiroApp> ventana_;
    // Atomic: the run may report from more than one thread.
    std::atomic<bool> error_{false}, aviso_{false}, exito_{false};
};

}  // namespace

// Each half is floored before subtracting, so an odd size can land one pixel away from half the
// difference: widths 1366 and 551 give 683 - 275 = 408, not 407. A window taller than the screen
// gets a negative y: heights 600 and 700 give -50.
Geometria geometria_centrada(int ancho_pantalla, int alto_pantalla, int ancho, int alto) {
    return {ancho, alto, division_entera_hacia_abajo(ancho_pantalla, 2) - division_entera_hacia_abajo(ancho, 2),
            division_entera_hacia_abajo(alto_pantalla, 2) - division_entera_hacia_abajo(alto, 2)};
}

int hilos_en_curso() { return g_hilos_en_curso.load(); }

int terminar_programa(int estado) {
    if (hilos_en_curso() == 0) return estado;
    // Workbook saves replace the file whole, so a run cut short here never
    // leaves a half-written workbook behind.
    std::cout.flush();
    // _Exit skips destructors, exit handlers and the flushing of C streams, so buffered output has
    // to be written out before it.
    std::fflush(nullptr);
    std::_Exit(estado);
}

// The default functions are called with a leading ::dalmiro because members of the same name would
// hide them. mostrar_mensaje_ is left empty, which makes mostrar_mensaje use the real message
// boxes.
DalmiroApp::DalmiroApp(int retardo_ms)
    : QMainWindow(nullptr),
      yo_(this),
      funcion_ejecucion_(
          [](const std::string& carpeta, RunListener& listener) { ::dalmiro::ejecutar_logica(carpeta, listener); }),
      dialogo_carpeta_([](QWidget* padre, const QString& inicial) {
          return QFileDialog::getExistingDirectory(padre, QString(), inicial);
      }),
      revelar_([](const std::string& ruta) { ::dalmiro::abrir_explorador(ruta); }) {
    setWindowTitle(QStringLiteral("Tolvena - SII"));
    ancho_app = 550;
    alto_app = 700;
    centrar_ventana(ancho_app, alto_app);
    // Appearance follows the system: the application palette says which.
    oscuro_ = modo_oscuro(QApplication::palette());
    setAcceptDrops(true);
    mostrar_pantalla_carga();

    temporizador_principal_ = new QTimer(this);
    temporizador_principal_->setSingleShot(true);
    temporizador_principal_->setTimerType(Qt::PreciseTimer);  // never earlier than asked
    temporizador_principal_->setInterval(retardo_ms);
    connect(temporizador_principal_, &QTimer::timeout, this, &DalmiroApp::iniciar_interfaz_principal);
    temporizador_principal_->start();

    establecer_icono();
}

DalmiroApp::~DalmiroApp() = default;

void DalmiroApp::centrar_ventana(int ancho, int alto) {
    QScreen* pantalla = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    // Without a screen the window's own size stands in for it, which gives the position (0, 0).
    const QSize tamano = pantalla != nullptr ? pantalla->geometry().size() : QSize(ancho, alto);
    const Geometria geometria = geometria_centrada(tamano.width(), tamano.height(), ancho, alto);
    resize(geometria.ancho, geometria.alto);
    move(geometria.x, geometria.y);
}

void DalmiroApp::mostrar_pantalla_carga() {
    limpiar_ventana();
    loading_frame = new QFrame;
    loading_frame->setObjectName(QStringLiteral("loading_frame"));
    QVBoxLayout* columna = columna_de(loading_frame);
    columna->addStretch(1);

    const QPixmap imagen(QString::fromStdString(resource_path("icon.png")));
    if (!imagen.isNull()) {
        logo_label_ = new QLabel;
        logo_label_->setObjectName(QStringLiteral("logo"));
        logo_label_->setPixmap(imagen.scaled(120, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        logo_label_->setFixedSize(120, 120);
    } else {
        logo_label_ = etiqueta(QStringLiteral("TOLVENA"), helvetica(30, true), "logo");
    }
    apilar(columna, logo_label_, {0, 20, 0, 20}, false);

    wait_label_ = etiqueta(QStringLiteral("Por favor espere un momento."), helvetica(12), "espera");
    apilar(columna, wait_label_, {}, false);

    progressbar = barra(kAltoBarraCarga, "progressbar");
    progressbar->setFixedWidth(300);
    apilar(columna, progressbar, {0, 20, 0, 20}, false);
    columna->addStretch(1);

    progressbar->setValue(0);
    // The bar measures no work: it sweeps from 0 to 1000 once a second and loops until deleted.
    // The animation is a child of the bar, so limpiar_ventana ends it by deleting the screen.
    auto* animacion = new QPropertyAnimation(progressbar, "value", progressbar);
    animacion->setStartValue(0);
    animacion->setEndValue(kEscalaBarra);
    animacion->setDuration(kDuracionAnimacionMs);
    animacion->setLoopCount(-1);
    animacion->start();

    setCentralWidget(loading_frame);
    aplicar_colores();
}

// Empties the window before either screen is built. takeCentralWidget hands ownership to the
// caller, hence the delete, and the QPointers to the deleted widgets turn null by themselves. The
// search takes direct children only, because deeper ones are destroyed with their parents and
// would leave dangling entries in the list. The timer stays, as it is not a widget.
void DalmiroApp::limpiar_ventana() {
    if (QWidget* central = takeCentralWidget()) delete central;
    for (QWidget* hijo : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!hijo->isWindow()) delete hijo;  // dialogs are windows of their own
    }
}

void DalmiroApp::iniciar_interfaz_principal() {
    if (main_container) return;  // once per program run
    limpiar_ventana();
    centrar_ventana(600, 720);
    setWindowTitle(QStringLiteral("Dalmiro - Tolvena"));
    renderizar_ui_procesamiento();
    // aplicar_eleccion writes to label_folder and btn_run, so the pending folder waits until both
    // exist. The zero timer puts the run off until the event loop is reached again.
    // elegir_al_mostrar has to be called before this point to have an effect.
    if (!carpeta_pendiente_.isEmpty()) {
        aplicar_eleccion(carpeta_pendiente_);
        if (iniciar_pendiente_) QTimer::singleShot(0, this, &DalmiroApp::iniciar_hilo);
    }
}

void DalmiroApp::renderizar_ui_procesamiento() {
    main_container = new QFrame;
    main_container->setObjectName(QStringLiteral("main_container"));
    QVBoxLayout* columna = columna_de(main_container, 10);

    heading_label_ = etiqueta(QStringLiteral("Dalmiro"), helvetica(24, true), "titulo");
    apilar(columna, heading_label_, {0, 20, 0, 15}, false);

    // The remembered folder decides where the dialog opens but selects nothing, so btn_run still
    // starts disabled. With an empty ruta_estado() nothing is read here, nor written in
    // aplicar_eleccion.
    ultima_ruta_cache.reset();
    if (!ruta_estado().empty()) ultima_ruta_cache = leer_ultima_ruta(ruta_estado());

    card_accion = tarjeta("card_accion");
    QVBoxLayout* accion = columna_de(card_accion);
    apilar(columna, card_accion, {20, 10, 20, 10}, true);

    step_label_ = etiqueta(QStringLiteral("PASO 1: DIRECTORIO DE PDF"), helvetica(11, true), "paso");
    apilar(accion, step_label_, {0, 15, 0, 5}, false);

    btn_folder = new QPushButton(QStringLiteral("Seleccionar Carpeta"));
    btn_folder->setObjectName(QStringLiteral("btn_folder"));
    btn_folder->setFont(fuente_tema());
    btn_folder->setFixedHeight(40);
    btn_folder->setMinimumWidth(140);
    btn_folder->setCursor(Qt::PointingHandCursor);
    connect(btn_folder, &QPushButton::clicked, this, &DalmiroApp::seleccionar_carpeta);
    apilar(accion, btn_folder, {40, 10, 40, 10}, false);

    label_folder = new EtiquetaAjustada(QStringLiteral("Esperando selección de archivos..."), 400);
    label_folder->setObjectName(QStringLiteral("label_folder"));
    label_folder->setFont(helvetica(11));
    apilar(accion, label_folder, {10, 0, 10, 15}, false);

    card_progreso = tarjeta("card_progreso");
    QVBoxLayout* progreso = columna_de(card_progreso);
    apilar(columna, card_progreso, {20, 10, 20, 10}, true);

    p_bar = barra(kAltoBarraProceso, "p_bar");
    p_bar->setProperty(kPropiedadFraccion, 0.0);
    apilar(progreso, p_bar, {25, 20, 25, 10}, true);

    progress_label = new EtiquetaRecortada(QStringLiteral("Listo para comenzar"));
    progress_label->setObjectName(QStringLiteral("progress_label"));
    progress_label->setFont(helvetica(12));
    progress_label->setAlignment(Qt::AlignCenter);
    // A shortened file name stays within the bar's width.
    apilar(progreso, progress_label, {25, 0, 25, 15}, false);

    btn_run = new QPushButton(QStringLiteral("INICIAR PROCESAMIENTO"));
    btn_run->setObjectName(QStringLiteral("btn_run"));
    btn_run->setFont(helvetica(16, true));
    btn_run->setFixedHeight(60);
    btn_run->setEnabled(false);
    connect(btn_run, &QPushButton::clicked, this, &DalmiroApp::iniciar_hilo);
    apilar(columna, btn_run, {20, 30, 20, 30}, true);
    columna->addStretch(1);

    setCentralWidget(main_container);
    aplicar_colores();
}

void DalmiroApp::seleccionar_carpeta() {
    QString inicial;
    if (ultima_ruta_cache) {
        std::error_code ec;
        // The error_code overload gives false for a folder that has disappeared instead of
        // throwing; the dialog then gets an empty start folder.
        if (fs::is_directory(path_from_utf8(*ultima_ruta_cache), ec))
            inicial = QString::fromStdString(*ultima_ruta_cache);
    }
    const QString elegida = dialogo_carpeta_(this, inicial);
    if (elegida.isEmpty()) return;  // cancelled: nothing changes
    aplicar_eleccion(elegida);
}

// Shared end of the dialog, the drop and the command-line folder. The choice becomes both the
// folder of the next run and the start of the next dialog. The main screen must already exist,
// because the last call writes to its widgets.
void DalmiroApp::aplicar_eleccion(const QString& carpeta) {
    const std::string ruta = carpeta.toStdString();
    carpeta_seleccionada = ruta;
    ultima_ruta_cache = ruta;
    if (!ruta_estado().empty()) guardar_ultima_ruta(ruta_estado(), ruta);  // failures stay silent
    aplicar_estilo_carpeta_lista(carpeta);
}

void DalmiroApp::aplicar_estilo_carpeta_lista(const QString& folder_path) {
    label_folder->setText(QStringLiteral("✅ CARPETA CARGADA ") + QLatin1Char('\n') + folder_path);
    label_folder->setFont(helvetica(12, true));
    // aplicar_colores reads these two flags on each call, so the look of a loaded folder survives
    // a later switch between light and dark.
    carpeta_lista_ = true;
    glow_ = true;
    btn_run->setEnabled(true);
    aplicar_colores();
}

void DalmiroApp::iniciar_hilo() {
    // The disabled button is not enough of a guard, because the zero timer in
    // iniciar_interfaz_principal calls this function directly.
    if (en_ejecucion_ || !carpeta_seleccionada || !btn_run) return;
    btn_run->setEnabled(false);
    btn_folder->setEnabled(false);
    en_ejecucion_ = true;
    // Raised before the thread exists, so closing the window right after the start already finds
    // the run counted. If the thread cannot be created, the catch takes the count back and resets
    // the window as after a failed run.
    ++g_hilos_en_curso;
    try {
        std::thread([this] {
            ejecutar_logica();
            --g_hilos_en_curso;
        }).detach();
    } catch (const std::system_error& e) {
        --g_hilos_en_curso;
        mostrar_mensaje(TipoMensaje::Error, QStringLiteral("Error"),
                        QStringLiteral("Fallo en proceso: ") + QString::fromLocal8Bit(e.what()));
        resetear_ui(Desenlace::Fallo);
    }
}

// Nothing is posted here on a normal return, so the run function must call on_reset itself;
// otherwise the buttons stay disabled and en_ejecucion_ stays true.
void DalmiroApp::ejecutar_logica() {
    // Everything the run needs is copied first; the window stays untouched.
    const std::string carpeta = carpeta_seleccionada.value_or(std::string());
    const FuncionEjecucion ejecutar = funcion_ejecucion_;
    ListenerVentana listener(yo_);
    try {
        ejecutar(carpeta, listener);
    } catch (const std::exception& e) {
        // The error has to come first: on_reset reads the flag it sets, and the message is queued
        // ahead of the reset.
        listener.on_error("Error", std::string("Fallo en proceso: ") + e.what());
        listener.on_reset();
    }
}

void DalmiroApp::actualizar_ui(const QString& archivo, double valor) {
    progress_label->mostrar(QStringLiteral("Procesando: "), archivo);
    p_bar->setProperty(kPropiedadFraccion, valor);
    // Rounds to the nearest thousandth: two files of three, about 0.6667, show as 667. The
    // property above keeps the exact value for fraccion_progreso.
    p_bar->setValue(static_cast<int>(std::lround(valor * kEscalaBarra)));
}

// carpeta_seleccionada is left alone, so the button can start another run on the same folder at
// once.
void DalmiroApp::resetear_ui(Desenlace desenlace) {
    btn_run->setEnabled(true);
    btn_folder->setEnabled(true);
    // The bar stays where the run left it: k/n after a failure at PDF k.
    progress_label->mostrar(texto_desenlace(desenlace));
    en_ejecucion_ = false;
}

void DalmiroApp::abrir_explorador(const std::string& ruta_archivo) {
    if (revelar_) revelar_(ruta_archivo);
}

double DalmiroApp::fraccion_progreso() const { return p_bar ? p_bar->property(kPropiedadFraccion).toDouble() : 0.0; }

void DalmiroApp::elegir_al_mostrar(const QString& carpeta, bool iniciar_despues) {
    carpeta_pendiente_ = carpeta;
    iniciar_pendiente_ = iniciar_despues;
}

void DalmiroApp::mostrar_mensaje(TipoMensaje tipo, const QString& titulo, const QString& texto) {
    if (mostrar_mensaje_) {
        mostrar_mensaje_(tipo, titulo, texto);
        return;
    }
    // These boxes block their caller but run an event loop of their own, so closures queued behind
    // the message, such as the reset, are still delivered while the box is open.
    switch (tipo) {
        case TipoMensaje::Aviso: QMessageBox::warning(this, titulo, texto); break;
        case TipoMensaje::Informacion: QMessageBox::information(this, titulo, texto); break;
        case TipoMensaje::Error: QMessageBox::critical(this, titulo, texto); break;
    }
}

void DalmiroApp::establecer_icono() {
#if defined(_WIN32)
    const QString ruta = QString::fromStdString(resource_path("icon.ico"));
#else
    const std::string ruta_png = resource_path("icon.png");
    std::error_code ec;
    if (!fs::exists(path_from_utf8(ruta_png), ec)) return;  // no picture, no icon, nothing to say
    const QString ruta = QString::fromStdString(ruta_png);
#endif
    QImageReader lector(ruta);
    // Decoding the picture tests that it can be read; on Windows the decoded image is then dropped
    // and QIcon opens the file itself.
    const QImage imagen = lector.read();
    if (imagen.isNull()) {
        std::cout << "Icono no cargado: " << lector.errorString().toStdString() << std::endl;
        return;
    }
#if defined(_WIN32)
    setWindowIcon(QIcon(ruta));  // every size the .ico holds
#else
    const QIcon icono(QPixmap::fromImage(imagen));
    setWindowIcon(icono);
    QApplication::setWindowIcon(icono);  // and every window opened later
#endif
}

// Serves both screens: widgets that do not exist at the moment are null and skipped. The flag
// turns away a nested call, which changeEvent could make if setting a style sheet brings a palette
// change.
void DalmiroApp::aplicar_colores() {
    if (aplicando_colores_) return;
    aplicando_colores_ = true;
    const bool o = oscuro_;
    setStyleSheet(estilo_ventana(o));
    if (logo_label_) logo_label_->setStyleSheet(estilo_etiqueta(colores::texto, o));
    if (wait_label_) wait_label_->setStyleSheet(estilo_etiqueta(colores::gris, o));
    if (progressbar) progressbar->setStyleSheet(estilo_barra(colores::barra_tema, kAltoBarraCarga, o));
    if (heading_label_) heading_label_->setStyleSheet(estilo_etiqueta(colores::texto, o));
    if (card_accion) card_accion->setStyleSheet(estilo_tarjeta(QStringLiteral("card_accion"), o));
    if (step_label_) step_label_->setStyleSheet(estilo_etiqueta(colores::texto, o));
    if (btn_folder) btn_folder->setStyleSheet(estilo_boton_carpeta(o));
    if (label_folder)
        label_folder->setStyleSheet(estilo_etiqueta(carpeta_lista_ ? colores::carpeta_cargada : colores::gris, o));
    if (card_progreso) card_progreso->setStyleSheet(estilo_tarjeta(QStringLiteral("card_progreso"), o));
    if (p_bar) p_bar->setStyleSheet(estilo_barra(colores::barra_proceso, kAltoBarraProceso, o));
    if (progress_label) progress_label->setStyleSheet(estilo_etiqueta(colores::texto, o));
    if (btn_run) btn_run->setStyleSheet(estilo_boton_run(glow_, o));
    aplicando_colores_ = false;
}

// One change of theme can bring several palette events. Comparing with oscuro_ restyles the window
// when light and dark really swap and ignores the rest.
void DalmiroApp::changeEvent(QEvent* evento) {
    QMainWindow::changeEvent(evento);
    if (evento->type() != QEvent::PaletteChange && evento->type() != QEvent::ApplicationPaletteChange) return;
    const bool oscuro = modo_oscuro(QApplication::palette());
    if (oscuro == oscuro_) return;
    oscuro_ = oscuro;
    aplicar_colores();
}

// Gives the folder a drop would select, or an empty string to refuse it: no URL or several, one
// that is not a local path, or something other than a directory. cleanPath removes a trailing
// slash, so /datos/pdf/ becomes /datos/pdf.
QString DalmiroApp::carpeta_soltada(const QDropEvent& evento) const {
    // Only on the main screen and never during a run, like the folder button.
    if (!main_container || en_ejecucion_) return {};
    const QMimeData* datos = evento.mimeData();
    if (datos == nullptr || !datos->hasUrls() || datos->urls().size() != 1) return {};
    const QUrl url = datos->urls().front();
    if (!url.isLocalFile()) return {};
    const QString ruta = QDir::cleanPath(url.toLocalFile());
    return QFileInfo(ruta).isDir() ? ruta : QString();
}

void DalmiroApp::dragEnterEvent(QDragEnterEvent* evento) {
    if (carpeta_soltada(*evento).isEmpty())
        evento->ignore();
    else
        evento->acceptProposedAction();
}

void DalmiroApp::dropEvent(QDropEvent* evento) {
    // Worked out again instead of kept from dragEnterEvent, because a run may have started or the
    // folder may have gone in between.
    const QString carpeta = carpeta_soltada(*evento);
    if (carpeta.isEmpty()) {
        evento->ignore();
        return;
    }
    evento->acceptProposedAction();
    aplicar_eleccion(carpeta);
}

}  // namespace dalmiro
