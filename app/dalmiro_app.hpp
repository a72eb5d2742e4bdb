#pragma once
// DalmiroApp: the one main window. It shows the start-up screen for five
// seconds, then the main screen where the user chooses the folder of F29 PDFs
// and starts a processing run on a worker thread.

#include <functional>
#include <optional>
#include <string>

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include "app/elided_label.hpp"
#include "app/engine.hpp"

class QTimer;

namespace dalmiro {

// A window of `ancho` x `alto` centred on a screen of `ancho_pantalla` x
// `alto_pantalla`, at (x, y); an offset may fall below zero.
struct Geometria {
    int ancho, alto, x, y;
};
Geometria geometria_centrada(int ancho_pantalla, int alto_pantalla, int ancho, int alto);

// Runs still under way in this process (the program ends at once on closing
// the window, even while a run works).
int hilos_en_curso();

// What the program does once its event loop has returned: with a run still
// working it ends the process at once (the run is not waited for, and no static
// object is torn down under its feet); otherwise it gives `estado` back.
int terminar_programa(int estado);

enum class TipoMensaje { Aviso, Informacion, Error };

// How a run ended, as the window learns it from the message the run posted
// before its reset: the error box, the no-PDF warning or the success box.
enum class Desenlace { Exito, Fallo, SinPdf };

class DalmiroApp : public QMainWindow {
    Q_OBJECT
public:
    using FuncionEjecucion = std::function<void(const std::string& carpeta, RunListener& listener)>;
    using FuncionDialogo = std::function<QString(QWidget* padre, const QString& carpeta_inicial)>;
    using FuncionMensaje = std::function<void(TipoMensaje tipo, const QString& titulo, const QString& texto)>;
    using FuncionRevelar = std::function<void(const std::string& ruta)>;

    // The main screen follows the start-up screen after `retardo_ms`
    // milliseconds (always 5000 in the program).
    explicit DalmiroApp(int retardo_ms = 5000);
    ~DalmiroApp() override;

    void centrar_ventana(int ancho, int alto);
    void mostrar_pantalla_carga();
    void limpiar_ventana();
    void iniciar_interfaz_principal();
    void renderizar_ui_procesamiento();
    void seleccionar_carpeta();
    void aplicar_estilo_carpeta_lista(const QString& folder_path);
    void iniciar_hilo();
    void ejecutar_logica();  // worker thread
    void actualizar_ui(const QString& archivo, double valor);
    void resetear_ui(Desenlace desenlace);
    void abrir_explorador(const std::string& ruta_archivo);

    int ancho_app = 0;
    int alto_app = 0;
    QPointer<QFrame> loading_frame;
    QPointer<QProgressBar> progressbar;
    QPointer<QFrame> main_container;
    QPointer<QFrame> card_accion;
    QPointer<QPushButton> btn_folder;
    QPointer<QLabel> label_folder;
    QPointer<QFrame> card_progreso;
    QPointer<QProgressBar> p_bar;
    QPointer<EtiquetaRecortada> progress_label;
    QPointer<QPushButton> btn_run;
    std::optional<std::string> ultima_ruta_cache;
    std::optional<std::string> carpeta_seleccionada;

    // The exact fraction shown by p_bar (the bar itself counts in thousandths).
    double fraccion_progreso() const;
    // The timer that switches to the main screen.
    QTimer* temporizador_pantalla_principal() const { return temporizador_principal_; }
    bool pantalla_principal_visible() const { return main_container != nullptr; }
    bool en_ejecucion() const { return en_ejecucion_; }
    bool modo_oscuro_activo() const { return oscuro_; }

    // A folder to choose as soon as the main screen appears (command line),
    // and whether to start a run right after it.
    void elegir_al_mostrar(const QString& carpeta, bool iniciar_despues);

    // Replaceable pieces, for tests: the body of a run, the folder chooser,
    // the message boxes and the reveal.
    void establecer_funcion_ejecucion(FuncionEjecucion funcion) { funcion_ejecucion_ = std::move(funcion); }
    void establecer_dialogo_carpeta(FuncionDialogo funcion) { dialogo_carpeta_ = std::move(funcion); }
    void establecer_mostrar_mensaje(FuncionMensaje funcion) { mostrar_mensaje_ = std::move(funcion); }
    void establecer_revelar(FuncionRevelar funcion) { revelar_ = std::move(funcion); }

    // A message box (or the replacement set for tests); always on the UI thread.
    void mostrar_mensaje(TipoMensaje tipo, const QString& titulo, const QString& texto);

    // The delay of the reveal after the success message, counted from posting.
    static constexpr int kRetardoRevelarMs = 500;

protected:
    void changeEvent(QEvent* evento) override;
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;

private:
    void establecer_icono();
    void aplicar_colores();
    void aplicar_eleccion(const QString& carpeta);
    QString carpeta_soltada(const QDropEvent& evento) const;

    QTimer* temporizador_principal_ = nullptr;
    QPointer<QLabel> logo_label_;
    QPointer<QLabel> wait_label_;
    QPointer<QLabel> heading_label_;
    QPointer<QLabel> step_label_;
    bool oscuro_ = false;
    bool carpeta_lista_ = false;
    bool glow_ = false;
    bool en_ejecucion_ = false;
    bool aplicando_colores_ = false;
    QString carpeta_pendiente_;
    bool iniciar_pendiente_ = false;
    // Copied by each worker when it starts: posted closures reach the window
    // only while it exists.
    QPointer<DalmiroApp> yo_;

    FuncionEjecucion funcion_ejecucion_;
    FuncionDialogo dialogo_carpeta_;
    FuncionMensaje mostrar_mensaje_;
    FuncionRevelar revelar_;
};

}  // namespace dalmiro
