#include "window/elided_label.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace dalmiro::window {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) { show(text); }

void ElidedLabel::show(const QString& fixed, const QString& elidable, const QString& after) {
    fixed_ = fixed;
    elidable_ = elidable;
    after_ = after;
    setToolTip(elidable);
    // A line without a file name wraps rather than being shortened.
    setWordWrap(elidable.isEmpty());
    setText(fixed + elidable + after);  // repaints and updates the geometry
}

bool ElidedLabel::shown() const { return text() == fixed_ + elidable_ + after_; }

QString ElidedLabel::visible_text() const {
    const QFontMetrics sizes(font());
    const int width = contentsRect().width();
    if (wordWrap() || !shown() || elidable_.isEmpty() || sizes.horizontalAdvance(text()) <= width) return text();
    const int rest = std::max(0, width - sizes.horizontalAdvance(fixed_ + after_));
    return fixed_ + sizes.elidedText(elidable_, Qt::ElideMiddle, rest) + after_;
}

// As narrow as the fixed parts and an ellipsis: the label takes what the
// layout gives it and never widens the window.
QSize ElidedLabel::minimumSizeHint() const {
    if (wordWrap() || !shown()) return QLabel::minimumSizeHint();
    const QFontMetrics sizes(font());
    const QMargins margins = contentsMargins();
    return {sizes.horizontalAdvance(fixed_ + QStringLiteral("…") + after_) + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), visible_text(), foregroundRole());
}

}  // namespace dalmiro::window
