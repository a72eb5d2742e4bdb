// Opens the window on a folder with one clean declaration, starts a run that
// keeps posting progress until it is asked to stop, then closes the window
// and answers yes to "¿Detener el proceso?". The program must end promptly
// and cleanly: the run is stopped and joined, never left running, and the
// window says what was kept.

#include "support/declarations.hpp"
#include "text/utf8_path.hpp"
#include "window/main_window.hpp"
#include "window/startup.hpp"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    dalmiro::window::prepare_application(application);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("dalmiro-cerrar-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder);
    dalmiro::testing::write_declaration(folder / "F29_202301.pdf", "202301");

    dalmiro::window::MainWindow window(0);
    window.set_run_function(
        [](const std::string& chosen, dalmiro::run::JobListener& listener, const dalmiro::run::JobOptions& options) {
            for (unsigned long long i = 1; !options.stop.stop_requested(); ++i) {
                listener.on_progress(0, "lento.pdf", 0.5);
                std::this_thread::sleep_for(std::chrono::microseconds(200 + i % 100));
            }
            const dalmiro::run::FolderOutcome stopped{.folder = chosen, .ending = dalmiro::run::Ending::stopped};
            listener.on_folder_finished(0, stopped);
            return stopped;
        });
    window.set_question_function([](const QString& title, const QString&) {
        std::cout << title.toStdString() << std::endl;
        return true;
    });
    window.set_message_function([](dalmiro::window::MessageKind, const QString& title, const QString& text) {
        std::cout << title.toStdString() << ": " << text.toStdString() << std::endl;
    });
    window.choose_on_show({QString::fromStdString(dalmiro::text::utf8_from_path(folder))}, true);
    window.show();

    // Close once the run is visibly under way.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&window, &watch] {
        if (window.running() && window.progress_fraction() == 0.5) {
            watch.stop();
            std::cout << "ventana cerrada durante la corrida" << std::endl;
            window.close();
        }
    });
    watch.start(10);

    const int status = QApplication::exec();
    std::filesystem::remove_all(folder);
    return status;
}
