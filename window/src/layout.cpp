/*
 * Supplies the small building blocks the window's cards are laid out with, and the arithmetic that
 * sizes and centres the window. column_of makes a column without spacing, and stack then puts each
 * widget in a row of its own whose margins set the distances.
 */
#include "window/layout.hpp"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace dalmiro::window {
namespace {

// Rounds towards minus infinity where C++ division rounds towards zero: -3 / 2 gives -1 in C++ and
// -2 here.
int floor_division(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

QVBoxLayout* column_of(QWidget* parent, int margin) {
    auto* column = new QVBoxLayout(parent);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    return column;
}

// Adding the row to a column that is installed on a widget makes that widget the parent, and so
// the owner, of `widget`. Without fill_width the widget keeps its preferred width and is centred.
void stack(QVBoxLayout* column, QWidget* widget, Margins m, bool fill_width) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(m.left, m.above, m.right, m.below);
    row->setSpacing(0);
    if (fill_width)
        row->addWidget(widget);
    else
        row->addWidget(widget, 0, Qt::AlignHCenter);
    column->addLayout(row);
}

QLabel* label(const QString& text, const QFont& font, const char* name) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QProgressBar* bar(int height, const char* name) {
    auto* bar = new QProgressBar;
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, kBarScale);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    return bar;
}

QFrame* card(const char* name) {
    auto* card = new QFrame;
    card->setObjectName(QString::fromLatin1(name));
    card->setAttribute(Qt::WA_StyledBackground, true);
    return card;
}

// Each half is rounded on its own: a width of 51 on a screen of 100 gives 50 - 25 = 25. A window
// larger than the screen gets a negative position.
Geometry centred_geometry(int screen_width, int screen_height, int width, int height) {
    return {width, height, floor_division(screen_width, 2) - floor_division(width, 2),
            floor_division(screen_height, 2) - floor_division(height, 2)};
}

QSize fitted_size(QSize wanted, QSize available, QSize frame) {
    if (available.isEmpty()) return wanted;
    return {std::max(1, std::min(wanted.width(), available.width() - frame.width())),
            std::max(1, std::min(wanted.height(), available.height() - frame.height()))};
}

}  // namespace dalmiro::window
