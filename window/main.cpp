// dalmiro: the desktop window.
//
// Options for scripted use (screenshots, demonstrations):
//   --folder CARPETA   choose CARPETA as soon as the main screen appears (may be
//                      given several times: one workbook per folder)
//   --run              then start a processing run, when the check of the
//                      folders finds nothing that would stop it

#include "run/process.hpp"
#include "window/main_window.hpp"
#include "window/startup.hpp"
#include "window/state_file.hpp"

#include <QApplication>
#include <QStringList>

#include <vector>

int main(int argc, char** argv) {
    dalmiro::run::prepare_process();
    // The per-user data directory exists before any window does.
    dalmiro::window::find_state_path();

    QApplication application(argc, argv);
    dalmiro::window::prepare_application(application);

    dalmiro::window::MainWindow window;
    const QStringList arguments = QApplication::arguments();
    std::vector<QString> folders;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == QStringLiteral("--folder")) folders.push_back(arguments.at(++i));
    if (!folders.empty()) window.choose_on_show(folders, arguments.contains(QStringLiteral("--run")));
    window.show();

    // Closing the window during a run stops the run at the next PDF first.
    return QApplication::exec();
}
