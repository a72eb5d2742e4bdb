#pragma once
// A one-line label that never asks for more width than a fixed start of its
// text: when the whole text does not fit, the rest (a file name) is shortened
// in the middle with "…", so the name keeps its beginning and its extension
// and the window never grows because of it.

#include <QLabel>
#include <QString>

namespace dalmiro {

class EtiquetaRecortada : public QLabel {
    Q_OBJECT
public:
    explicit EtiquetaRecortada(const QString& texto, QWidget* padre = nullptr);

    // Shows `fijo` followed by `recortable`. Only `recortable` is ever
    // shortened; while it is shown it is also the tooltip. text() is the
    // whole text.
    void mostrar(const QString& fijo, const QString& recortable = QString());

    // What the label paints at its current width.
    QString texto_visible() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    // The fixed start; the whole text when it was set by QLabel::setText.
    QString fijo() const;
    QString recortable() const;

    QString fijo_;
    QString recortable_;
};

}  // namespace dalmiro
