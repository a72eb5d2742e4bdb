/*
 * Breaks a label's text into lines at a fixed pixel width and paints them itself. lineas() is the
 * single source of the breaks: sizeHint measures its result and paintEvent draws it, so size and
 * drawing agree as long as both use the same font. The lines are computed anew on each call, so a
 * changed text or font needs no cache reset.
 */
#include "wrap_label.hpp"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

namespace dalmiro {
namespace {

// Longest start of `palabra` that fits in `ancho` (at least one character,
// never half of a surrogate pair).
qsizetype prefijo_que_cabe(const QString& palabra, qreal ancho, const QFontMetricsF& medidas) {
    // Taking one character even when it is too wide guarantees that the cutting loop in lineas()
    // moves forward.
    qsizetype n = 1;
    if (palabra.size() > 1 && palabra.at(0).isHighSurrogate()) n = 2;
    while (n < palabra.size()) {
        qsizetype siguiente = n + 1;
        if (palabra.at(n).isHighSurrogate() && siguiente < palabra.size()) ++siguiente;
        // Measures the whole prefix, since kerning and shaping make it differ from the sum of
        // single characters.
        if (medidas.horizontalAdvance(palabra.left(siguiente)) > ancho) break;
        n = siguiente;
    }
    return n;
}

}  // namespace

EtiquetaAjustada::EtiquetaAjustada(const QString& texto, int ancho_ajuste, QWidget* padre)
    : QLabel(texto, padre), ancho_ajuste_(ancho_ajuste) {}

// Greedy wrapping: words (split at blanks) fill a line while they fit; a word
// wider than a whole line is cut wherever the line is full.
QStringList EtiquetaAjustada::lineas() const {
    const QFontMetricsF medidas(font());
    const qreal ancho = ancho_ajuste_;
    QStringList resultado;
    for (const QString& parrafo : text().split(QLatin1Char('\n'))) {
        QString linea;
        // A separate flag, because `linea` can be empty and yet hold a word: leading or doubled
        // blanks split into empty words, and the flag keeps those blanks.
        bool linea_vacia = true;
        for (QString palabra : parrafo.split(QLatin1Char(' '))) {
            const QString candidata = linea_vacia ? palabra : linea + QLatin1Char(' ') + palabra;
            if (medidas.horizontalAdvance(candidata) <= ancho) {
                linea = candidata;
                linea_vacia = false;
                continue;
            }
            if (!linea_vacia) resultado << linea;
            while (medidas.horizontalAdvance(palabra) > ancho) {
                const qsizetype n = prefijo_que_cabe(palabra, ancho, medidas);
                resultado << palabra.left(n);
                palabra = palabra.mid(n);
            }
            // The rest of a cut word opens the next line, and following words may still join it.
            linea = palabra;
            linea_vacia = false;
        }
        // An empty paragraph also adds a line, so "a\n\nb" takes three.
        resultado << linea;
    }
    return resultado;
}

QSize EtiquetaAjustada::sizeHint() const {
    const QFontMetricsF medidas(font());
    qreal ancho = 0;
    const QStringList todas = lineas();
    for (const QString& linea : todas) ancho = std::max(ancho, medidas.horizontalAdvance(linea));
    const QMargins margenes = contentsMargins();
    // Rounded up, because a truncated fraction would leave the box narrower than its text.
    return {static_cast<int>(std::ceil(std::min<qreal>(ancho, ancho_ajuste_))) + margenes.left() + margenes.right(),
            static_cast<int>(std::ceil(medidas.height() * static_cast<qreal>(todas.size()))) + margenes.top() +
                margenes.bottom()};
}

// Lines never rewrap to the widget's actual width, so a smaller box would cut them off.
QSize EtiquetaAjustada::minimumSizeHint() const { return sizeHint(); }

void EtiquetaAjustada::paintEvent(QPaintEvent*) {
    QPainter pintor(this);
    pintor.setFont(font());
    pintor.setPen(palette().color(foregroundRole()));
    const QRectF area = contentsRect();
    const qreal alto = QFontMetricsF(font()).height();
    qreal y = area.top();
    for (const QString& linea : lineas()) {
        pintor.drawText(QRectF(area.left(), y, area.width(), alto), Qt::AlignHCenter | Qt::AlignTop, linea);
        y += alto;
    }
}

}  // namespace dalmiro
