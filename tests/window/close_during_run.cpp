// Opens the window on a folder with one clean declaration, starts a run that
// keeps posting progress until it is asked to stop, then closes the window
// and answers yes to "¿Detener el proceso?". The program must end promptly
// and cleanly: the run is stopped and joined, never left running, and the
// window says what was kept.

#include "support/declarations.hpp"
#include "text/utf8_path.hpp"
#include "window/controller.hpp"
#include "window/main_window.hpp"
#include "window/services.hpp"
#include "window/startup.hpp"

#include <QApplication>
#include <QDir>
#include <QProgressBar>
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

    // Runs until asked to stop; answers yes to the question; prints the boxes.
    class Scripted final : public dalmiro::window::Services {
    public:
        std::vector<dalmiro::run::FolderOutcome> run_job(const dalmiro::run::JobOptions& options,
                                                         dalmiro::run::JobListener& listener) override {
            for (unsigned long long i = 1; !options.stop.stop_requested(); ++i) {
                listener.on_progress(0, "lento.pdf", 0.5);
                std::this_thread::sleep_for(std::chrono::microseconds(200 + i % 100));
            }
            const dalmiro::run::FolderOutcome stopped{.folder = options.folders.at(0),
                                                      .ending = dalmiro::run::Ending::stopped};
            listener.on_folder_finished(0, stopped);
            return {stopped};
        }
        QPointer<QWidget> ask(QWidget*, const QString& title, const QString&,
                              std::function<void(bool)> answered) override {
            std::cout << title.toStdString() << std::endl;
            answered(true);
            return nullptr;
        }
        void show_message(QWidget*, dalmiro::window::MessageKind, const QString& title, const QString& text,
                          const QString&) override {
            std::cout << title.toStdString() << ": " << text.toStdString() << std::endl;
        }
    } services;
    dalmiro::window::MainWindow window(services, 0);
    window.choose_on_show({QString::fromStdString(dalmiro::text::utf8_from_path(folder))}, true);
    window.show();

    // Close once the run is visibly under way.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&window, &watch] {
        if (window.controller().running() &&
            window.findChild<QProgressBar*>(QStringLiteral("run_bar"))->value() == 500) {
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
