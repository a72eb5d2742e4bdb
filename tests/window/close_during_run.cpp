// Opens the window, starts a run that keeps posting progress until it is
// asked to stop, then closes the window. The program must end promptly and
// cleanly: the run is stopped and joined, never left running.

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
    window.set_run_function([](const std::string&, dalmiro::RunListener& listener, std::stop_token stop) {
        for (unsigned long long i = 1; !stop.stop_requested(); ++i) {
            listener.on_progress("lento.pdf", 0.5);
            std::this_thread::sleep_for(std::chrono::microseconds(200 + i % 100));
        }
        listener.on_stopped();
        listener.on_reset();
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

    return QApplication::exec();
}
