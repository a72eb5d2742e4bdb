// Opens the window, starts a run that never ends and keeps posting progress,
// then closes the window. The program must end at once and cleanly.

#include <chrono>
#include <iostream>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include "window/startup.hpp"
#include "window/main_window.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    dalmiro::prepare_application(application);

    dalmiro::MainWindow window(0);
    window.set_run_function([](const std::string&, dalmiro::RunListener& listener) {
        for (unsigned long long i = 1;; ++i) {
            listener.on_progress("lento.pdf", 0.5);
            std::this_thread::sleep_for(std::chrono::microseconds(200 + i % 100));
        }
    });
    window.choose_on_show(QDir::tempPath(), true);
    window.show();

    // Close once the run is visibly under way.
    QTimer vigilante;
    QObject::connect(&vigilante, &QTimer::timeout, &window, [&window, &vigilante] {
        if (window.running() && window.progress_fraction() == 0.5) {
            vigilante.stop();
            std::cout << "ventana cerrada durante la corrida" << std::endl;
            window.close();
        }
    });
    vigilante.start(10);

    return dalmiro::exit_status_at_end(QApplication::exec());
}
