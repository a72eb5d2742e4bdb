/*
 * Turns the colour pairs of the theme into Qt style sheets, fonts and palettes. The style
 * functions receive the mode as `oscuro` and pick one side of each pair through ParColor::para;
 * modo_oscuro derives that flag from a palette. Nothing is stored, so after a change of mode the
 * strings have to be built and set again.
 */
#include "theme.hpp"

#include <QColor>
#include <QPalette>

namespace dalmiro {

// Lightness runs from 0 to 255. Both palettes of paleta_forzada land on their own side: #242424
// gives 36, dark, and #EFEFEF gives 239, light.
bool modo_oscuro(const QPalette& paleta) { return paleta.color(QPalette::Window).lightness() < 128; }

QFont helvetica(int pixeles, bool negrita) {
    QFont fuente(QStringLiteral("Helvetica"));
    // A size in pixels, unlike one in points, does not change with the screen's DPI.
    fuente.setPixelSize(pixeles);
    fuente.setBold(negrita);
    return fuente;
}

QFont fuente_tema() { return helvetica(kTamanoFuenteTema); }

QString estilo_ventana(bool oscuro) {
    return QStringLiteral("QMainWindow { background-color: %1; }").arg(colores::fondo_ventana.para(oscuro));
}

QString estilo_etiqueta(const ParColor& color, bool oscuro) {
    return QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.para(oscuro));
}

QString estilo_tarjeta(const QString& nombre_objeto, bool oscuro) {
    // The object name is needed because QLabel derives from QFrame: a bare QFrame rule would also
    // give labels inside the card its background and corners.
    return QStringLiteral("QFrame#%1 { background-color: %2; border-radius: 12px; }")
        .arg(nombre_objeto, colores::tarjeta.para(oscuro));
}

QString estilo_boton_carpeta(bool oscuro) {
    // The arg() call with four strings fills %1 to %4 in one pass; the number then goes to the
    // lowest marker left, %5. A new colour must therefore shift the radius marker.
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: none; border-radius: %5px;"
               " padding: 0px 16px; }"
               " QPushButton:hover:enabled { background-color: %3; }"
               " QPushButton:disabled { color: %4; }")
        .arg(colores::boton_carpeta.para(oscuro), colores::boton_texto.para(oscuro), colores::boton_hover.para(oscuro),
             colores::boton_texto_deshabilitado.para(oscuro))
        .arg(kRadioBotonTema);
}

QString estilo_boton_run(bool glow, bool oscuro) {
    if (!glow) {
        return QStringLiteral(
                   "QPushButton { background-color: %1; color: %2; border: 0px; border-radius: %5px; }"
                   " QPushButton:hover:enabled { background-color: %3; }"
                   " QPushButton:disabled { color: %4; }")
            .arg(colores::run_gris.para(oscuro), colores::boton_texto.para(oscuro), colores::boton_hover.para(oscuro),
                 colores::run_texto_deshabilitado.para(oscuro))
            .arg(kRadioBotonTema);
    }
    // The border adds a fifth colour, so the radius is %6 here and not %5 as in the plain variant.
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 2px solid %3; border-radius: %6px; }"
               " QPushButton:hover:enabled { background-color: %4; }"
               " QPushButton:disabled { color: %5; }")
        .arg(colores::glow.para(oscuro), colores::glow_texto.para(oscuro), colores::glow_borde.para(oscuro),
             colores::glow_hover.para(oscuro), colores::run_texto_deshabilitado.para(oscuro))
        .arg(kRadioBotonTema);
}

QString estilo_barra(const ParColor& progreso, int alto, bool oscuro) {
    // Half the height rounds the ends fully; integer division rounds down, so a height of 7 gives
    // 3. The single number replaces both occurrences of %3.
    const int radio = alto / 2;
    return QStringLiteral(
               "QProgressBar { background-color: %1; border: none; border-radius: %3px; }"
               " QProgressBar::chunk { background-color: %2; border-radius: %3px; }")
        .arg(colores::barra_fondo.para(oscuro), progreso.para(oscuro))
        .arg(radio);
}

QPalette paleta_forzada(bool oscuro) {
    // Qt derives the remaining colours from this one, which also becomes the window colour.
    if (!oscuro) return QPalette(QColor(0xEF, 0xEF, 0xEF));
    QPalette paleta;
    // The window and text colours repeat the dark sides of colores::fondo_ventana and
    // colores::texto, so a change there needs one here too.
    const QColor ventana(0x24, 0x24, 0x24), base(0x1E, 0x1E, 0x1E), texto(0xDC, 0xE4, 0xEE);
    paleta.setColor(QPalette::Window, ventana);
    paleta.setColor(QPalette::WindowText, texto);
    paleta.setColor(QPalette::Base, base);
    paleta.setColor(QPalette::AlternateBase, ventana);
    paleta.setColor(QPalette::ToolTipBase, ventana);
    paleta.setColor(QPalette::ToolTipText, texto);
    paleta.setColor(QPalette::Text, texto);
    paleta.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    paleta.setColor(QPalette::ButtonText, texto);
    paleta.setColor(QPalette::BrightText, Qt::red);
    paleta.setColor(QPalette::Highlight, QColor(0x1F, 0x6A, 0xA5));
    paleta.setColor(QPalette::HighlightedText, Qt::white);
    paleta.setColor(QPalette::Link, QColor(0x3B, 0x8E, 0xD0));
    // The bevel shades stay ordered around the button's 0x35: Light and Midlight above it, Mid,
    // Dark and Shadow below.
    paleta.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    paleta.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    paleta.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    paleta.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    paleta.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group writes all groups, so these disabled greys must come after the
    // general text colours or they would be overwritten.
    paleta.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    paleta.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    paleta.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return paleta;
}

}  // namespace dalmiro
