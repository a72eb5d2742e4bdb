#pragma once
// A label that never asks for more width than the fixed parts of its text:
// when the whole text does not fit, the middle part (a file name) is
// shortened in the middle with "…", so the name keeps its beginning and its
// extension, what follows it (the period) stays in view, and the window never
// grows because of it. A text without a file name wraps.

#include <QLabel>
#include <QString>

namespace dalmiro::window {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // Shows `fixed`, then `elidable`, then `after`. Only `elidable` is ever
    // shortened; while it is shown it is also the tooltip. text() is the
    // whole text.
    void show(const QString& fixed, const QString& elidable = QString(), const QString& after = QString());

    // What the label paints at its current width.
    QString visible_text() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the text is still the one show() set (QLabel::setText replaces it).
    bool shown() const;

    QString fixed_, elidable_, after_;
};

}  // namespace dalmiro::window
