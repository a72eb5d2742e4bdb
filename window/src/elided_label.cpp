#include "window/elided_label.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace dalmiro::window {

ElidedLabel::ElidedLabel(const QString& text, QWidget* padre) : QLabel(padre) { show(text); }

void ElidedLabel::show(const QString& fixed, const QString& elidable) {
    fixed_ = fixed;
    elidable_ = elidable;
    setToolTip(elidable);
    // A line without a file name wraps rather than being shortened.
    setWordWrap(elidable.isEmpty());
    setText(fixed + elidable);  // repaints and updates the geometry
}

QString ElidedLabel::fixed() const { return text() == fixed_ + elidable_ ? fixed_ : text(); }

QString ElidedLabel::elidable() const { return text() == fixed_ + elidable_ ? elidable_ : QString(); }

QString ElidedLabel::visible_text() const {
    const QFontMetrics sizes(font());
    const int width = contentsRect().width();
    if (wordWrap() || sizes.horizontalAdvance(text()) <= width || elidable().isEmpty()) return text();
    const int rest = std::max(0, width - sizes.horizontalAdvance(fixed()));
    return fixed() + sizes.elidedText(elidable(), Qt::ElideMiddle, rest);
}

// As narrow as the fixed start and an ellipsis: the label takes what the
// layout gives it and never widens the window.
QSize ElidedLabel::minimumSizeHint() const {
    if (wordWrap()) return QLabel::minimumSizeHint();
    const QFontMetrics sizes(font());
    QString minimum = fixed();
    if (!elidable().isEmpty()) minimum += QStringLiteral("…");
    const QMargins margins = contentsMargins();
    return {sizes.horizontalAdvance(minimum) + margins.left() + margins.right(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), visible_text(), foregroundRole());
}

}  // namespace dalmiro::window
