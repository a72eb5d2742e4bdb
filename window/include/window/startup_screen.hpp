#pragma once
// The start-up screen: the program's icon, a line asking to wait, and a bar
// that fills over and over (it shows no real progress).

#include <QWidget>

class QLabel;
class QProgressBar;

namespace dalmiro::window {

class StartupScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartupScreen(QWidget* parent = nullptr);

    QLabel* logo() const { return logo_; }
    QProgressBar* bar() const { return bar_; }

private:
    QLabel* logo_;
    QProgressBar* bar_;
};

}  // namespace dalmiro::window
