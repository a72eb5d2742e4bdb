// Processing runs started from the window: button states, what the worker
// posts and in which order, the end-of-run boxes, and closing during a run.

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractButton>
#include <QLayout>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include "window_test_support.hpp"

namespace dalmiro::testing {
namespace {

using Reloj = std::chrono::steady_clock;

// Seventeen significant digits tell any two doubles apart, so a fraction that is slightly off
// shows in the text; 0.25 still prints as 0.25 and 1.0 as 1.
QString fraccion(double valor) { return QString::number(valor, 'g', 17); }

const QString kExito = QStringLiteral("✅ Proceso finalizado con éxito.");
const QString kFallo = QStringLiteral("❌ Proceso detenido. Lo procesado antes del error quedó en el Excel.");
const QString kSinPdf = QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.");

// Everything the UI thread shows during a run, in the order it shows it.
struct Registro {
    // Bar changes are noted as label and fraction, boxes as kind, title and text, and reveals as
    // path, label and button state, so one comparison checks both content and order.
    std::vector<QString> eventos;
    bool revelado = false;
    // Taken when the reveal function is called, to measure the delay since the worker asked for
    // it.
    Reloj::time_point revelado_en;

    // Call before the run starts. The functions keep this and the window's address, so the
    // Registro must stay in place while a run can still post.
    void conectar(DalmiroApp& ventana) {
        // Fires only when the bar's value changes, so a step that leaves the bar where it was adds
        // no event. The label is read at that moment and must already name the new file.
        QObject::connect(ventana.p_bar, &QProgressBar::valueChanged, ventana.p_bar, [this, v = &ventana](int) {
            eventos.push_back(v->progress_label->text() + QStringLiteral(" | ") + fraccion(v->fraccion_progreso()));
        });
        // Replaces the real message box, so a run gets to its end without anyone having to close a
        // modal window.
        ventana.establecer_mostrar_mensaje([this](TipoMensaje tipo, const QString& titulo, const QString& texto) {
            const char* nombre = tipo == TipoMensaje::Aviso         ? "aviso"
                                 : tipo == TipoMensaje::Informacion ? "informacion"
                                                                    : "error";
            eventos.push_back(QString::fromLatin1(nombre) + QStringLiteral(" | ") + titulo + QStringLiteral(" | ") +
                              texto);
        });
        ventana.establecer_revelar([this, v = &ventana](const std::string& ruta) {
            // The reset has run by now: both buttons back and the end text shown.
            eventos.push_back(QStringLiteral("revelar | ") + QString::fromStdString(ruta) + QStringLiteral(" | ") +
                              v->progress_label->text() + QStringLiteral(" | ") +
                              QString::number(v->btn_run->isEnabled() && v->btn_folder->isEnabled()));
            revelado = true;
            revelado_en = Reloj::now();
        });
    }
};

TEST_F(PruebaVentana, FourPdfRunShowsEachStepThenTheMessageTheResetAndTheDelayedReveal) {
    const fs::path carpeta = crear_carpeta("cuatro");
    const std::string salida = utf8_from_path(carpeta / "Kestrova.xlsx");
    auto ventana = pantalla_principal();
    elegir(*ventana, carpeta);

    // Written by the worker and read by the test's thread, hence atomic; it holds the clock's raw
    // count because that is a plain number.
    std::atomic<Reloj::rep> revelar_publicado{0};
    std::string carpeta_vista;
    ventana->establecer_funcion_ejecucion([&](const std::string& c, RunListener& listener) {
        carpeta_vista = c;
        const char* nombres[] = {"a.pdf", "b.PDF", "c.Pdf", "d.pdf"};
        for (int i = 0; i < 4; ++i) listener.on_progress(nombres[i], (i + 1) / 4.0);
        listener.on_information("Éxito", "Archivo generado: Kestrova.xlsx");
        // Read before the reveal is posted, so the measured gap can only be longer than the
        // window's own delay and never falsely short.
        revelar_publicado = Reloj::now().time_since_epoch().count();
        // Posted before the reset, yet the recorded reveal must show the end text and enabled
        // buttons: the delay lets the reset run first.
        listener.on_reveal(salida);
        listener.on_reset();
    });
    Registro registro;
    registro.conectar(*ventana);
    const QString glow = ventana->btn_run->styleSheet();
    ventana->btn_run->click();
    // Both buttons are off from the press on; the run button keeps its glow colours.
    EXPECT_FALSE(ventana->btn_run->isEnabled());
    EXPECT_FALSE(ventana->btn_folder->isEnabled());
    EXPECT_EQ(ventana->btn_run->styleSheet(), glow);
    ventana->btn_run->click();  // disabled: no second run

    // The reveal is the last event of a successful run, so waiting for it leaves the list
    // complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return registro.revelado; }, 5000));
    EXPECT_EQ(carpeta_vista, utf8_from_path(carpeta));
    const std::vector<QString> esperados = {
        QStringLiteral("Procesando: a.pdf | 0.25"),
        QStringLiteral("Procesando: b.PDF | 0.5"),
        QStringLiteral("Procesando: c.Pdf | 0.75"),
        QStringLiteral("Procesando: d.pdf | 1"),
        QStringLiteral("informacion | Éxito | Archivo generado: Kestrova.xlsx"),
        QStringLiteral("revelar | ") + QString::fromStdString(salida) +
            QStringLiteral(" | ✅ Proceso finalizado con éxito. | 1"),
    };
    EXPECT_EQ(registro.eventos, esperados);
    EXPECT_GE(registro.revelado_en.time_since_epoch().count() - revelar_publicado.load(),
              std::chrono::duration_cast<Reloj::duration>(std::chrono::milliseconds(500)).count());
    EXPECT_EQ(ventana->p_bar->value(), ventana->p_bar->maximum());
    EXPECT_EQ(ventana->btn_run->styleSheet(), glow);
    EXPECT_EQ(hilos_en_curso(), 0);
}

TEST_F(PruebaVentana, FailedRunKeepsTheBarWhereItStoodAndANewRunMovesIt) {
    auto ventana = pantalla_principal();
    elegir(*ventana, crear_carpeta("falla"));
    // Tells the runs apart: the first posts three of five steps and fails, the second finds no
    // PDF.
    int corrida = 0;
    ventana->establecer_funcion_ejecucion([&](const std::string&, RunListener& listener) {
        if (++corrida == 1) {
            for (int i = 0; i < 3; ++i) listener.on_progress("p" + std::to_string(i) + ".pdf", (i + 1) / 5.0);
            listener.on_error("Error", "Fallo en proceso: Fallo en p2.pdf: sin texto");
        } else {
            listener.on_warning("Aviso", "No hay archivos PDF en la carpeta.");
        }
        listener.on_reset();
    });
    Registro registro;
    registro.conectar(*ventana);

    ventana->btn_run->click();
    // The click disables the button before it returns, so this wait cannot pass before the run has
    // been reset.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ventana->btn_run->isEnabled(); }, 5000));
    EXPECT_EQ(registro.eventos.back(), QStringLiteral("error | Error | Fallo en proceso: Fallo en p2.pdf: sin texto"));
    // Three of five steps, (2 + 1) / 5.0, and neither the error nor the reset moves the bar.
    EXPECT_EQ(ventana->fraccion_progreso(), 0.6);
    EXPECT_EQ(ventana->progress_label->text(), kFallo);
    EXPECT_TRUE(ventana->btn_folder->isEnabled());

    ventana->btn_run->click();  // the same folder again
    ASSERT_TRUE(QTest::qWaitFor([&] { return ventana->btn_run->isEnabled(); }, 5000));
    EXPECT_EQ(registro.eventos.back(), QStringLiteral("aviso | Aviso | No hay archivos PDF en la carpeta."));
    EXPECT_EQ(ventana->progress_label->text(), kSinPdf);
    EXPECT_EQ(ventana->fraccion_progreso(), 0.6);  // no progress: the bar stays
    // Three steps, one error and one warning. A bar set back to zero at the start of the second
    // run would have added a sixth event.
    EXPECT_EQ(registro.eventos.size(), 5u);
}

// Posts the first hasta steps of total: 2 of 4 gives p1.pdf at 0.25 and p2.pdf at 0.5. The cast is
// needed, as integer division would give 0 for each step before the last.
void progreso(RunListener& listener, int hasta, int total) {
    for (int i = 1; i <= hasta; ++i) listener.on_progress("p" + std::to_string(i) + ".pdf", double(i) / total);
}

// Runs one after the other on one window, each ending its own way: the label
// says how each ended, in full, and the bar stays where the run left it.
TEST_F(PruebaVentana, TheLabelAfterEachEndingSaysHowTheRunEnded) {
    struct Corrida {
        const char* nombre;
        std::function<void(RunListener&)> cuerpo;
        QString etiqueta;
        double barra;
    };
    // The order of the rows matters. A run that posts no progress keeps the bar of the row before
    // it: the folder without PDF expects 1.0 from the success, and the unreadable folder 0.5 from
    // the exception. Moving a row changes what its neighbour should expect.
    const Corrida corridas[] = {
        {"falla en el PDF 2 de 4",
         [](RunListener& l) {
             progreso(l, 2, 4);
             l.on_error("Error", "Fallo en proceso: Fallo en p2.pdf: sin texto");
             l.on_reset();
         },
         kFallo, 0.5},
        {"éxito con 4 PDF",
         [](RunListener& l) {
             progreso(l, 4, 4);
             l.on_information("Éxito", "Archivo generado: Kestrova.xlsx");
             l.on_reset();
         },
         kExito, 1.0},
        {"carpeta sin PDF",
         [](RunListener& l) {
             l.on_warning("Aviso", "No hay archivos PDF en la carpeta.");
             l.on_reset();
         },
         kSinPdf, 1.0},
        {"falla en la hoja Detalle, tras el último PDF",
         [](RunListener& l) {
             // The bar is full and the run still failed, so the end text cannot be derived from
             // the bar.
             progreso(l, 3, 3);
             l.on_error("Error", "Fallo en proceso: disco lleno");
             l.on_reset();
         },
         kFallo, 1.0},
        {"la corrida lanza una excepción",
         [](RunListener& l) {
             progreso(l, 1, 2);
             // Leaves without on_error or on_reset, so the window itself must end the run: the
             // button has to come back and the label has to show the failure.
             throw std::runtime_error("sin memoria");
         },
         kFallo, 0.5},
        {"la carpeta no se puede leer",
         [](RunListener& l) {
             l.on_error("Error", "Fallo en proceso: No se puede leer la carpeta");
             l.on_reset();
         },
         kFallo, 0.5},
    };
    auto ventana = pantalla_principal();
    elegir(*ventana, crear_carpeta("finales"));
    // An empty function, since a real modal box would wait for a click that nobody makes.
    ventana->establecer_mostrar_mensaje([](TipoMensaje, const QString&, const QString&) {});
    for (const Corrida& corrida : corridas) {
        SCOPED_TRACE(corrida.nombre);
        // Holds the row by reference, which is fine because the loop waits for the run to end
        // before going on to the next row.
        ventana->establecer_funcion_ejecucion([&](const std::string&, RunListener& l) { corrida.cuerpo(l); });
        ventana->btn_run->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ventana->btn_run->isEnabled(); }, 5000));
        // Applies the pending layout now; otherwise the width checked below could still be the one
        // given for the previous text.
        ventana->centralWidget()->layout()->activate();
        QCoreApplication::processEvents();  // the cards lay out their rows
        EXPECT_EQ(ventana->progress_label->text(), corrida.etiqueta);
        // text() is what was set and texto_visible() what is drawn, so the two checks together
        // rule out a shortened label.
        EXPECT_EQ(ventana->progress_label->texto_visible(), corrida.etiqueta);  // never shortened
        EXPECT_GE(ventana->progress_label->contentsRect().width(),
                  ventana->progress_label->fontMetrics().horizontalAdvance(corrida.etiqueta));
        EXPECT_TRUE(ventana->progress_label->toolTip().isEmpty());
        EXPECT_EQ(ventana->fraccion_progreso(), corrida.barra);
        // A long end text must not make the window grow.
        EXPECT_EQ(ventana->size(), QSize(600, 720));
    }
}

// Watches for the modal box of a run, notes it and closes it once `listo` holds.
struct CuadroObservado {
    QString titulo, texto;
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    QStringList botones;
    // What listo() said while the box was still open.
    bool trabajador_libre = false;
};

// Call it before the click that leads to the box: the modal box runs its own event loop, and only
// a timer already running there can close it. The visto object must outlive the timer, which
// writes to it by reference.
void observar_cuadro(CuadroObservado& visto, const std::function<bool()>& listo) {
    auto* temporizador = new QTimer(qApp);
    int vueltas = 0;
    // The counter is captured by value in a mutable lambda, so it lives on from one timeout to the
    // next.
    QObject::connect(temporizador, &QTimer::timeout, temporizador, [&visto, listo, temporizador, vueltas]() mutable {
        auto* cuadro = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (cuadro == nullptr) return;
        // Ticks count only while a box is open, 200 of them at 20 ms. After that the box is noted
        // with listo() false and closed, so a blocked worker gives a failed check and not a test
        // that hangs.
        if (!listo() && ++vueltas < 200) return;  // give the worker up to four seconds
        QStringList botones;
        for (QAbstractButton* boton : cuadro->buttons()) botones << boton->text();
        visto = {cuadro->windowTitle(), cuadro->text(), cuadro->icon(), botones, listo()};
        cuadro->accept();
        // Deleted later because the timer is still inside its own signal here.
        temporizador->deleteLater();
    });
    temporizador->start(20);
}

TEST_F(PruebaVentana, MessageBoxesNeverHoldTheWorker) {
    auto ventana = pantalla_principal();
    elegir(*ventana, crear_carpeta("libre"));
    std::atomic<bool> trabajador_termino{false};
    ventana->establecer_funcion_ejecucion([&](const std::string&, RunListener& listener) {
        listener.on_information("Éxito", "Archivo generado: Kestrova.xlsx");
        listener.on_reset();
        // Reached only once both posts have returned. If showing the box held the worker, this
        // would stay false while the box is open.
        trabajador_termino = true;
    });
    CuadroObservado visto;
    observar_cuadro(visto, [&] { return trabajador_termino.load(); });
    ventana->btn_run->click();
    // The title shows that the box was seen and closed, the button that the reset has run; the
    // button alone could not tell whether a box had appeared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visto.titulo.isEmpty() && ventana->btn_run->isEnabled(); }, 8000));
    EXPECT_EQ(visto.titulo, QStringLiteral("Éxito"));
    EXPECT_EQ(visto.texto, QStringLiteral("Archivo generado: Kestrova.xlsx"));
    EXPECT_EQ(visto.icono, QMessageBox::Information);
    EXPECT_EQ(visto.botones, QStringList{QStringLiteral("Aceptar")});
    EXPECT_TRUE(visto.trabajador_libre);  // the worker had ended while the box was still open
}

TEST_F(PruebaVentana, RealRunOnAFolderWithoutPdfShowsTheWarningBox) {
    const fs::path carpeta = crear_carpeta("vacía");
    // Neither a name that merely contains .pdf nor a subfolder counts as a PDF. No run function is
    // set, so the window's own processing runs.
    escribir_bytes(carpeta / "informe.pdf.bak", "x");
    fs::create_directory(carpeta / "sub");
    auto ventana = pantalla_principal();
    elegir(*ventana, carpeta);
    CuadroObservado visto;
    // There is no worker to wait for here, so the box is closed at the first tick that finds it.
    observar_cuadro(visto, [] { return true; });
    ventana->btn_run->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visto.titulo.isEmpty() && ventana->btn_run->isEnabled(); }, 8000));
    EXPECT_EQ(visto.titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(visto.texto, QStringLiteral("No hay archivos PDF en la carpeta."));
    EXPECT_EQ(visto.icono, QMessageBox::Warning);
    EXPECT_EQ(visto.botones, QStringList{QStringLiteral("Aceptar")});
    EXPECT_EQ(ventana->progress_label->text(), kSinPdf);
    EXPECT_TRUE(ventana->btn_folder->isEnabled());
    EXPECT_FALSE(fs::exists(carpeta / "Kestrova.xlsx"));
}

TEST_F(PruebaVentana, RealRunOnAFileThatIsNotAPdfShowsTheErrorBox) {
    const fs::path carpeta = crear_carpeta("rota");
    escribir_bytes(carpeta / "x.pdf", "esto no es un PDF");
    auto ventana = pantalla_principal();
    elegir(*ventana, carpeta);
    Registro registro;
    registro.conectar(*ventana);
    ventana->btn_run->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ventana->btn_run->isEnabled(); }, 8000));
    ASSERT_EQ(registro.eventos.size(), 2u);
    // The step is shown even for a file that then fails, and one file of one fills the bar.
    EXPECT_EQ(registro.eventos[0], QStringLiteral("Procesando: x.pdf | 1"));
    // Only the start is compared, because what follows is the reader's own reason.
    EXPECT_TRUE(registro.eventos[1].startsWith(QStringLiteral("error | Error | Fallo en proceso: Fallo en x.pdf: ")))
        << registro.eventos[1].toStdString();
    EXPECT_FALSE(fs::exists(carpeta / "Kestrova.xlsx"));
    EXPECT_EQ(ventana->progress_label->text(), kFallo);
    EXPECT_EQ(ventana->fraccion_progreso(), 1.0);  // where it stopped: the one PDF
}

// Runs as a separate program because the end of a whole process is under test. The helper's run
// loops for ever, so a close that waited for the worker would never exit and would use up the 30
// seconds.
TEST(CerrarVentana, DuringARunEndsTheProgramAtOnce) {
    QProcess programa;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    programa.setProcessEnvironment(entorno);
    programa.start(QStringLiteral(DALMIRO_CLOSE_HELPER), {});
    ASSERT_TRUE(programa.waitForFinished(30000));
    // A crash on the way out would show as CrashExit, even with the line already printed.
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
    // The helper prints this line just before it closes the window with a run at 0.5, so an exit
    // before that point fails here.
    EXPECT_EQ(programa.readAllStandardOutput(), QByteArray("ventana cerrada durante la corrida\n"));
}

}  // namespace
}  // namespace dalmiro::testing
