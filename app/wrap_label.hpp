#pragma once
// A label whose lines wrap at a fixed width in pixels: at blanks, and inside a
// word when the word alone is wider (a long folder path has no blanks).
// Lines are centred; the label is as wide as its widest line.

#include <QLabel>
#include <QStringList>

namespace dalmiro {

class EtiquetaAjustada : public QLabel {
    Q_OBJECT
public:
    EtiquetaAjustada(const QString& texto, int ancho_ajuste, QWidget* padre = nullptr);

    int ancho_ajuste() const { return ancho_ajuste_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QStringList lineas() const;

    int ancho_ajuste_;
};

}  // namespace dalmiro
