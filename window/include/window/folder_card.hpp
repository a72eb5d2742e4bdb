#pragma once
// The folder card of the main screen: the step's title, the folder button,
// the header that says which folders are chosen and what they hold, and the
// hint about dropping folders or PDF files onto the window.

#include "run/folder_check.hpp"

#include <QFrame>

#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace dalmiro::window {

class WrapLabel;

class FolderCard : public QFrame {
    Q_OBJECT
public:
    explicit FolderCard(QWidget* parent = nullptr);

    QPushButton* folder_button() const { return folder_button_; }
    QLabel* header() const;

    // The folders just chosen, while their check is under way.
    void show_chosen(const std::vector<std::string>& folders);
    // What the chosen folders hold, once checked: loaded, without PDF,
    // missing, not a folder, or not readable.
    void show_checked(const std::vector<run::FolderCheck>& checks);
    // Under a drag that the window would take.
    void set_highlight(bool on);

private:
    void show(const QString& text, const char* state);

    QPushButton* folder_button_;
    WrapLabel* header_;
    std::vector<std::string> folders_;
};

}  // namespace dalmiro::window
