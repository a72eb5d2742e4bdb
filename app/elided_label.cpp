/*
 * Paints a label made of a fixed start and a part that can be shortened. The full text stays in
 * QLabel, and the shortened form is computed at each paint from the current width, so resizing
 * needs no stored state.
 */
#include "elided_label.hpp"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace dalmiro {

EtiquetaRecortada::EtiquetaRecortada(const QString& texto, QWidget* padre) : QLabel(padre) { mostrar(texto); }

void EtiquetaRecortada::mostrar(const QString& fijo, const QString& recortable) {
    fijo_ = fijo;
    recortable_ = recortable;
    setToolTip(recortable);
    setText(fijo + recortable);  // repaints and updates the geometry
}

// If setText replaced the text, the stored parts no longer add up to it; the whole text then
// counts as fixed and is not shortened.
QString EtiquetaRecortada::fijo() const { return text() == fijo_ + recortable_ ? fijo_ : text(); }

QString EtiquetaRecortada::recortable() const { return text() == fijo_ + recortable_ ? recortable_ : QString(); }

QString EtiquetaRecortada::texto_visible() const {
    const QFontMetrics medidas(font());
    const int ancho = contentsRect().width();
    if (medidas.horizontalAdvance(text()) <= ancho || recortable().isEmpty()) return text();
    // With 300 pixels and a fixed start of 90, the name gets 210; a label narrower than the start
    // gives 0, not a negative width.
    const int resto = std::max(0, ancho - medidas.horizontalAdvance(fijo()));
    return fijo() + medidas.elidedText(recortable(), Qt::ElideMiddle, resto);
}

// As narrow as the fixed start and an ellipsis: the label takes what the
// layout gives it and never widens the window.
QSize EtiquetaRecortada::minimumSizeHint() const {
    const QFontMetrics medidas(font());
    QString minimo = fijo();
    if (!recortable().isEmpty()) minimo += QStringLiteral("…");
    const QMargins margenes = contentsMargins();
    return {medidas.horizontalAdvance(minimo) + margenes.left() + margenes.right(), QLabel::minimumSizeHint().height()};
}

void EtiquetaRecortada::paintEvent(QPaintEvent*) {
    QPainter pintor(this);
    style()->drawItemText(&pintor, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          texto_visible(), foregroundRole());
}

}  // namespace dalmiro
