/*
 * Carries out what the window asks of the world outside it: dialogs through Qt, and the opening of
 * files and the run itself through the project's free functions. The folder dialog and the message
 * box block until the user closes them. The yes/no question returns at once and hands its answer
 * to a callback later.
 */
#include "window/services.hpp"

#include "window/reveal.hpp"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace dalmiro::window {

QString Services::choose_folder(QWidget* parent, const QString& start_folder) {
    return QFileDialog::getExistingDirectory(parent, QString(), start_folder);
}

void Services::show_message(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                            const QString& details) {
    // Any kind other than warning or information falls through to the critical icon.
    const QMessageBox::Icon icon = kind == MessageKind::warning       ? QMessageBox::Warning
                                   : kind == MessageKind::information ? QMessageBox::Information
                                                                      : QMessageBox::Critical;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    if (!details.isEmpty()) box.setDetailedText(details);
    box.exec();
}

QPointer<QWidget> Services::ask(QWidget* parent, const QString& title, const QString& text,
                                std::function<void(bool yes)> answered) {
    // On the heap because open() returns at once and the box must outlive this call.
    // WA_DeleteOnClose frees it, and the QPointer handed back then turns null by itself.
    auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setObjectName(QStringLiteral("question"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, answered = std::move(answered)](QAbstractButton* b) {
        answered(box->standardButton(b) == QMessageBox::Yes);
    });
    box->open();
    return box;
}

void Services::reveal(const std::string& path) { open_explorer(path); }

// The full qualification is needed: the bare name would find this member first and call itself
// without end.
void Services::show_in_folder(const std::string& path) { ::dalmiro::window::show_in_folder(path); }

void Services::open_workbook(const std::string& path) { open_with_system(path); }

std::vector<run::FolderOutcome> Services::run_job(const run::JobOptions& options, run::JobListener& listener) {
    return ::dalmiro::run::run_job(options, listener);
}

}  // namespace dalmiro::window
