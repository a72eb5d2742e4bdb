#include "wrap_label.hpp"

#include <cmath>

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace dalmiro {

EtiquetaAjustada::EtiquetaAjustada(const QString& texto, int ancho_ajuste, QWidget* padre)
    : QLabel(texto, padre), ancho_ajuste_(ancho_ajuste) {}

QList<EtiquetaAjustada::Linea> EtiquetaAjustada::lineas() const {
    QList<Linea> resultado;
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& parrafo : text().split(QLatin1Char('\n'))) {
        QTextLayout disposicion(parrafo, font());
        disposicion.setTextOption(opcion);
        disposicion.beginLayout();
        for (QTextLine linea = disposicion.createLine(); linea.isValid(); linea = disposicion.createLine()) {
            linea.setLineWidth(ancho_ajuste_);
            resultado.push_back({parrafo.mid(linea.textStart(), linea.textLength()), linea.naturalTextWidth(),
                                 linea.height()});
        }
        disposicion.endLayout();
        if (parrafo.isEmpty()) resultado.push_back({QString(), 0, QFontMetricsF(font()).height()});
    }
    return resultado;
}

QSize EtiquetaAjustada::sizeHint() const {
    qreal ancho = 0, alto = 0;
    for (const Linea& linea : lineas()) {
        ancho = std::max(ancho, linea.ancho);
        alto += linea.alto;
    }
    const QMargins margenes = contentsMargins();
    return {static_cast<int>(std::ceil(std::min<qreal>(ancho, ancho_ajuste_))) + margenes.left() + margenes.right(),
            static_cast<int>(std::ceil(alto)) + margenes.top() + margenes.bottom()};
}

QSize EtiquetaAjustada::minimumSizeHint() const { return sizeHint(); }

void EtiquetaAjustada::paintEvent(QPaintEvent*) {
    QPainter pintor(this);
    pintor.setFont(font());
    pintor.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    qreal y = area.top();
    for (const Linea& linea : lineas()) {
        pintor.drawText(QRectF(area.left(), y, area.width(), linea.alto), Qt::AlignHCenter | Qt::AlignTop,
                        linea.texto);
        y += linea.alto;
    }
}

}  // namespace dalmiro
