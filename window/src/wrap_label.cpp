/*
 * Wraps a label's text by its own measure and paints the lines centred. lines() works the wrapping
 * out afresh from the current text, font and wrap_width_; sizeHint() measures its result and
 * paintEvent() draws it, so size and picture agree while both step by the same font height.
 */
#include "window/wrap_label.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace dalmiro::window {
namespace {

// Longest start of `word` that fits in `width` (at least one character,
// never half of a surrogate pair).
qsizetype fitting_prefix(const QString& word, qreal width, const QFontMetricsF& sizes) {
    qsizetype n = 1;
    // The first character is taken unmeasured: the cutting loop in lines() needs each pass to
    // shorten the word.
    if (word.size() > 1 && word.at(0).isHighSurrogate()) n = 2;
    while (n < word.size()) {
        qsizetype next = n + 1;
        if (word.at(n).isHighSurrogate() && next < word.size()) ++next;
        if (sizes.horizontalAdvance(word.left(next)) > width) break;
        n = next;
    }
    return n;
}

}  // namespace

WrapLabel::WrapLabel(const QString& text, int wrap_width, QWidget* padre)
    : QLabel(text, padre), wrap_width_(wrap_width) {}

// Greedy wrapping: words (split at blanks) fill a line while they fit; a word
// wider than a whole line is cut wherever the line is full.
QStringList WrapLabel::lines() const {
    const QFontMetricsF sizes(font());
    const qreal width = wrap_width_;
    QStringList result;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QString line;
        // Not the same as line.isEmpty(): a leading blank splits off an empty word, which counts,
        // so " a" keeps its blank.
        bool empty_line = true;
        for (QString word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = empty_line ? word : line + QLatin1Char(' ') + word;
            if (sizes.horizontalAdvance(candidate) <= width) {
                line = candidate;
                empty_line = false;
                continue;
            }
            if (!empty_line) result << line;
            while (sizes.horizontalAdvance(word) > width) {
                const qsizetype n = fitting_prefix(word, width, sizes);
                result << word.left(n);
                word = word.mid(n);
            }
            // The rest stays open for the next word: with room for four equal characters, "abcdef
            // g" gives "abcd", then "ef g".
            line = word;
            empty_line = false;
        }
        // Also runs for an empty paragraph, so "a\n\nb" takes three lines and empty text one.
        result << line;
    }
    return result;
}

QSize WrapLabel::sizeHint() const {
    const QFontMetricsF sizes(font());
    qreal width = 0;
    const QStringList all_readings = lines();
    for (const QString& line : all_readings) width = std::max(width, sizes.horizontalAdvance(line));
    const QMargins margins = contentsMargins();
    return {static_cast<int>(std::ceil(std::min<qreal>(width, wrap_width_))) + margins.left() + margins.right(),
            static_cast<int>(std::ceil(sizes.height() * static_cast<qreal>(all_readings.size()))) + margins.top() +
                margins.bottom()};
}

// Wrapping ignores the widget's real width, so a narrower label would cut its lines off.
QSize WrapLabel::minimumSizeHint() const { return sizeHint(); }

void WrapLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRectF area = contentsRect();
    const qreal height = QFontMetricsF(font()).height();
    qreal y = area.top();
    for (const QString& line : lines()) {
        painter.drawText(QRectF(area.left(), y, area.width(), height), Qt::AlignHCenter | Qt::AlignTop, line);
        y += height;
    }
}

}  // namespace dalmiro::window
