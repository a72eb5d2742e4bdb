// Opens the window, starts a run that never ends and keeps posting progress,
// then closes the window. The program must end at once and cleanly.

#include <chrono>
#include <iostream>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include "app/app_setup.hpp"
#include "app/dalmiro_app.hpp"

int main(int argc, char** argv) {
    QApplication aplicacion(argc, argv);
    dalmiro::preparar_aplicacion(aplicacion);

    dalmiro::DalmiroApp ventana(0);
    ventana.establecer_funcion_ejecucion([](const std::string&, dalmiro::RunListener& listener) {
        for (unsigned long long i = 1;; ++i) {
            listener.on_progress("lento.pdf", 0.5);
            std::this_thread::sleep_for(std::chrono::microseconds(200 + i % 100));
        }
    });
    ventana.elegir_al_mostrar(QDir::tempPath(), true);
    ventana.show();

    // Close once the run is visibly under way.
    QTimer vigilante;
    QObject::connect(&vigilante, &QTimer::timeout, &ventana, [&ventana, &vigilante] {
        if (ventana.en_ejecucion() && ventana.fraccion_progreso() == 0.5) {
            vigilante.stop();
            std::cout << "ventana cerrada durante la corrida" << std::endl;
            ventana.close();
        }
    });
    vigilante.start(10);

    return dalmiro::terminar_programa(QApplication::exec());
}
