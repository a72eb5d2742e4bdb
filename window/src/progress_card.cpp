/*
 * Shows how work is going and what it produced: a bar, a status line and a row with the finished
 * workbook. The row, with its path and two buttons, is one frame, so show_workbook reveals or
 * hides it as a whole. The card does not act on the buttons itself; the window connects them.
 */
#include "window/progress_card.hpp"

#include "window/elided_label.hpp"
#include "window/layout.hpp"
#include "window/theme.hpp"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace dalmiro::window {
namespace {

constexpr int kBarHeight = 10;

QPushButton* plain_button(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("class", QStringLiteral("plain"));
    button->setFont(helvetica(12));
    return button;
}

}  // namespace

ProgressCard::ProgressCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("progress_card"));
    setAttribute(Qt::WA_StyledBackground, true);
    QVBoxLayout* column = column_of(this);

    bar_ = window::bar(kBarHeight, "run_bar");
    stack(column, bar_, {25, 15, 25, 8}, true);

    line_ = new ElidedLabel(QStringLiteral("Listo para comenzar"));
    line_->setObjectName(QStringLiteral("progress_label"));
    // The font has to be set before the minimum height, which is measured from it: with a line
    // spacing of 18 pixels the height is 2 * 18 + 2 = 38.
    line_->setFont(helvetica(12));
    line_->setAlignment(Qt::AlignCenter);
    // Room for a line that wraps once, whatever the layout last measured.
    line_->setMinimumHeight(2 * line_->fontMetrics().lineSpacing() + 2);
    // A shortened file name, or a wrapped line, stays within the bar's width.
    stack(column, line_, {25, 0, 25, 8}, true);

    result_row_ = new QFrame;
    result_row_->setObjectName(QStringLiteral("result_row"));
    auto* result = new QHBoxLayout(result_row_);
    // No margins of its own: the 25 pixels that stack adds line the row up with the bar and the
    // status line.
    result->setContentsMargins(0, 0, 0, 0);
    result_label_ = new ElidedLabel(QString());
    result_label_->setObjectName(QStringLiteral("result_label"));
    result_label_->setFont(helvetica(11));
    result_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The stretch gives the label the free width, while the buttons keep theirs.
    result->addWidget(result_label_, 1);
    open_button_ = plain_button(QStringLiteral("Abrir Excel"), "btn_open_workbook");
    show_button_ = plain_button(QStringLiteral("Mostrar en carpeta"), "btn_show_in_folder");
    result->addWidget(open_button_);
    result->addWidget(show_button_);
    // Hidden until show_workbook is given a path.
    result_row_->setVisible(false);
    stack(column, result_row_, {25, 0, 25, 10}, true);
}

void ProgressCard::set_fraction(double fraction) {
    // Expects 0 to 1. Rounding to the nearest step keeps a fraction just under 1 from stopping
    // short of a full bar; QProgressBar ignores a value outside the range set when the bar was
    // made.
    bar_->setValue(static_cast<int>(std::lround(fraction * kBarScale)));
}

void ProgressCard::show_line(const QString& text) { line_->show(text); }

void ProgressCard::show_file(const QString& before, const QString& file, const QString& after) {
    line_->show(before, file, after);
}

void ProgressCard::show_workbook(const QString& path) {
    if (path.isEmpty()) {
        // The label keeps its old text, which goes unseen with the row hidden.
        result_row_->setVisible(false);
        return;
    }
    // One line whatever the path's length: it is shortened in the middle.
    result_label_->show(QStringLiteral("Excel: "), path);
    result_row_->setVisible(true);
}

}  // namespace dalmiro::window
