#pragma once
// A label whose lines wrap at a fixed width in pixels: at blanks, and inside a
// word when the word alone is wider (a long folder path has no blanks).
// Lines are centred; the label is as wide as its widest line.

#include <QLabel>
#include <QStringList>

namespace dalmiro::window {

class WrapLabel : public QLabel {
    Q_OBJECT
public:
    WrapLabel(const QString& text, int wrap_width, QWidget* padre = nullptr);

    int wrap_width() const { return wrap_width_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines() const;

    int wrap_width_;
};

}  // namespace dalmiro::window
