// dalmiro: the desktop window.
//
// Options for scripted use (screenshots, demonstrations), and --help:
//   --folder CARPETA   choose CARPETA as soon as the main screen appears (may be
//                      given several times: one workbook per folder)
//   --run              then start a processing run, when the check of the
//                      folders finds nothing that would stop it

#include "run/process.hpp"
#include "window/command_line.hpp"
#include "window/main_window.hpp"
#include "window/services.hpp"
#include "window/startup.hpp"
#include "window/state_file.hpp"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace {

// A program without a console of its own (Windows) writes into the one it was
// started from, if any.
void attach_console() {
#ifdef _WIN32
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const dalmiro::window::WindowArguments arguments =
        dalmiro::window::parse_window_arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (arguments.exit_status) {
        attach_console();
        std::cout << arguments.out << std::flush;
        std::cerr << arguments.err << std::flush;
        return *arguments.exit_status;
    }
    dalmiro::run::prepare_process();
    // The per-user data directory exists before any window does.
    dalmiro::window::find_state_path();

    QApplication application(argc, argv);
    dalmiro::window::prepare_application(application);

    dalmiro::window::Services services;
    dalmiro::window::MainWindow window(services);
    // Read again from Qt's copy of the arguments: on Windows it keeps every character of a path.
    std::vector<std::string> utf8;
    for (const QString& argument : QApplication::arguments().mid(1)) utf8.push_back(argument.toStdString());
    std::vector<QString> folders;
    for (const std::string& folder : dalmiro::window::parse_window_arguments(utf8).folders)
        folders.push_back(QString::fromStdString(folder));
    if (!folders.empty()) window.choose_on_show(folders, arguments.run);
    window.show();

    // Closing the window during a run stops the run at the next PDF first.
    return QApplication::exec();
}
