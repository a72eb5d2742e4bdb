#pragma once
// What the window asks of the world around it: the folder chooser, message
// boxes, the question on closing during a run, the file manager, the
// workbook's program, and the job's run itself. The program uses these as
// they are; a test overrides the ones it needs to answer or to watch.

#include "run/job.hpp"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace dalmiro::window {

enum class MessageKind { warning, information, error };

class Services {
public:
    virtual ~Services() = default;

    // A folder, or an empty text when the user cancels.
    virtual QString choose_folder(QWidget* parent, const QString& start_folder);

    // A message box; `details` (a long text, say a summary of many folders)
    // goes into its scrollable details, so that the box never outgrows the
    // screen.
    virtual void show_message(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                              const QString& details = {});

    // Opens a yes-or-no question without waiting for it and returns it; the
    // answer comes later through `answered` (true for yes). The window may
    // withdraw the question by deleting what was returned; `answered` is then
    // never called.
    virtual QPointer<QWidget> ask(QWidget* parent, const QString& title, const QString& text,
                                  std::function<void(bool yes)> answered);

    // The file manager shows the finished workbook by itself (macOS, Windows).
    virtual void reveal(const std::string& path);
    // "Mostrar en carpeta" and "Abrir Excel".
    virtual void show_in_folder(const std::string& path);
    virtual void open_workbook(const std::string& path);

    // The job's run, on the run's own thread: run::run_job.
    virtual std::vector<run::FolderOutcome> run_job(const run::JobOptions& options, run::JobListener& listener);
};

}  // namespace dalmiro::window
