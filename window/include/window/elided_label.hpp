#pragma once
// A label that never asks for more width than a fixed start of its text:
// when the whole text does not fit, the rest (a file name) is shortened in
// the middle with "…", so the name keeps its beginning and its extension and
// the window never grows because of it. A text without a file name wraps.

#include <QLabel>
#include <QString>

namespace dalmiro::window {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* padre = nullptr);

    // Shows `fixed` followed by `elidable`. Only `elidable` is ever
    // shortened; while it is shown it is also the tooltip. text() is the
    // whole text.
    void show(const QString& fixed, const QString& elidable = QString());

    // What the label paints at its current width.
    QString visible_text() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The fixed start; the whole text when it was set by QLabel::setText.
    QString fixed() const;
    QString elidable() const;

    QString fixed_;
    QString elidable_;
};

}  // namespace dalmiro::window
