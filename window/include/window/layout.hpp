#pragma once
// Small pieces the screens are built of: a column of rows, a row that holds
// one widget with margins, a label, a bar, a card; and the size of a screen
// that fits the screen it opens on.

#include <QSize>
#include <QString>

class QFont;
class QFrame;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

namespace dalmiro::window {

// QProgressBar counts in whole steps: a fraction is shown in thousandths.
inline constexpr int kBarScale = 1000;

// Outer margins kept free around one widget (widgets are stacked top to
// bottom, each in a row of its own).
struct Margins {
    int left = 0, above = 0, right = 0, below = 0;
};

QVBoxLayout* column_of(QWidget* parent, int margin = 0);
void stack(QVBoxLayout* column, QWidget* widget, Margins margins, bool fill_width);
QLabel* label(const QString& text, const QFont& font, const char* name);
QProgressBar* bar(int height, const char* name);
QFrame* card(const char* name);

// A window of `width` x `height` centred on a screen of `screen_width` x
// `screen_height`, at (x, y); an offset may fall below zero.
struct Geometry {
    int width, height, x, y;
};
Geometry centred_geometry(int screen_width, int screen_height, int width, int height);

// The size a window asks for, made to fit, with its frame (`frame` is what
// the frame adds in width and in height, the title bar included), within the screen's
// free area `available`.
QSize fitted_size(QSize wanted, QSize available, QSize frame);

}  // namespace dalmiro::window
