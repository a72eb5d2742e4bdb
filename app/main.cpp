// dalmiro: the desktop window.
//
// Options for scripted use (screenshots, demonstrations):
//   --folder CARPETA   choose CARPETA as soon as the main screen appears
//   --run              then start a processing run on it

#include <QApplication>
#include <QStringList>

#include "app/app_setup.hpp"
#include "app/dalmiro_app.hpp"
#include "app/state_file.hpp"

int main(int argc, char** argv) {
    dalmiro::preparar_proceso();
    // The per-user data directory exists before any window does.
    dalmiro::obtener_ruta_estado();

    QApplication aplicacion(argc, argv);
    dalmiro::preparar_aplicacion(aplicacion);

    dalmiro::DalmiroApp ventana;
    const QStringList argumentos = QApplication::arguments();
    const qsizetype opcion_carpeta = argumentos.indexOf(QStringLiteral("--folder"));
    if (opcion_carpeta > 0 && opcion_carpeta + 1 < argumentos.size())
        ventana.elegir_al_mostrar(argumentos.at(opcion_carpeta + 1), argumentos.contains(QStringLiteral("--run")));
    ventana.show();

    // Closing the window ends the program at once, even during a run.
    return dalmiro::terminar_programa(QApplication::exec());
}
