// dalmiro: the desktop window.
//
// Options for scripted use (screenshots, demonstrations):
//   --folder CARPETA   choose CARPETA as soon as the main screen appears
//   --run              then start a processing run on it

#include <QApplication>
#include <QStringList>

#include "window/startup.hpp"
#include "window/main_window.hpp"
#include "window/state_file.hpp"

int main(int argc, char** argv) {
    dalmiro::prepare_process();
    // The per-user data directory exists before any window does.
    dalmiro::find_state_path();

    QApplication application(argc, argv);
    dalmiro::prepare_application(application);

    dalmiro::MainWindow window;
    const QStringList arguments = QApplication::arguments();
    const qsizetype folder_option = arguments.indexOf(QStringLiteral("--folder"));
    if (folder_option > 0 && folder_option + 1 < arguments.size())
        window.choose_on_show(arguments.at(folder_option + 1), arguments.contains(QStringLiteral("--run")));
    window.show();

    // Closing the window during a run stops the run at the next PDF first.
    return QApplication::exec();
}
