#pragma once
// The progress card of the main screen: the bar of the check or the run, the
// line under it that says what is happening or what happened last, and,
// once a workbook is written, its path with the buttons that open it and
// show it in its folder.

#include <QFrame>
#include <QString>

class QProgressBar;
class QPushButton;

namespace dalmiro::window {

class ElidedLabel;

class ProgressCard : public QFrame {
    Q_OBJECT
public:
    explicit ProgressCard(QWidget* parent = nullptr);

    QProgressBar* bar() const { return bar_; }
    ElidedLabel* line() const { return line_; }
    QPushButton* open_button() const { return open_button_; }
    QPushButton* show_button() const { return show_button_; }
    QFrame* result_row() const { return result_row_; }
    ElidedLabel* result_label() const { return result_label_; }

    // 0 to 1.
    void set_fraction(double fraction);
    // A line of the window's own.
    void show_line(const QString& text);
    // "Procesando: FILE (Abril 2023)": the file shortened in the middle when
    // it does not fit, what follows it always in view.
    void show_file(const QString& before, const QString& file, const QString& after);
    // The workbook the buttons act on; none hides them.
    void show_workbook(const QString& path);

private:
    QProgressBar* bar_;
    ElidedLabel* line_;
    QFrame* result_row_;
    ElidedLabel* result_label_;
    QPushButton* open_button_;
    QPushButton* show_button_;
};

}  // namespace dalmiro::window
