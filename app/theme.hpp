#pragma once
// Colours and fonts of the window. A colour is a (light, dark) pair; the mode
// follows the system's palette. The "blue" theme values fill in whatever the
// screens do not set themselves.

#include <QFont>
#include <QString>

class QApplication;
class QPalette;

namespace dalmiro {

struct ParColor {
    const char* claro;
    const char* oscuro;
    QString para(bool oscuro_activo) const { return QString::fromLatin1(oscuro_activo ? oscuro : claro); }
};

namespace colores {
// Set by the screens.
inline constexpr ParColor tarjeta{"#F2F2F7", "#2C2C2E"};
inline constexpr ParColor boton_carpeta{"#007AFF", "#0A84FF"};
inline constexpr ParColor barra_proceso{"#34C759", "#30D158"};
inline constexpr ParColor carpeta_cargada{"#248A3D", "#30D158"};
inline constexpr ParColor gris{"gray", "gray"};
inline constexpr ParColor run_gris{"#555555", "#555555"};
inline constexpr ParColor run_texto_deshabilitado{"#999999", "#999999"};
inline constexpr ParColor glow{"#28A745", "#2ECC71"};
inline constexpr ParColor glow_hover{"#218838", "#27AE60"};
inline constexpr ParColor glow_borde{"#A2FFB2", "#A2FFB2"};
inline constexpr ParColor glow_texto{"white", "white"};
// Supplied by the "blue" theme.
inline constexpr ParColor fondo_ventana{"#EBEBEB", "#242424"};
inline constexpr ParColor texto{"#1A1A1A", "#DCE4EE"};
inline constexpr ParColor boton_texto{"#DCE4EE", "#DCE4EE"};
inline constexpr ParColor boton_texto_deshabilitado{"#BDBDBD", "#999999"};
inline constexpr ParColor boton_hover{"#36719F", "#144870"};
inline constexpr ParColor barra_tema{"#3B8ED0", "#1F6AA5"};
inline constexpr ParColor barra_fondo{"#939BA2", "#4A4D50"};
}  // namespace colores

// The "blue" theme's corner radius of buttons and its button font size.
inline constexpr int kRadioBotonTema = 6;
inline constexpr int kTamanoFuenteTema = 13;

// Dark when the palette's window colour is dark.
bool modo_oscuro(const QPalette& paleta);

// "Helvetica" at `pixeles` pixels (the platform's substitute where missing).
QFont helvetica(int pixeles, bool negrita = false);
// The theme's font size where the screens set none, in the one family of
// every text of the window.
QFont fuente_tema();

// Style sheets for the current mode.
QString estilo_ventana(bool oscuro);
QString estilo_etiqueta(const ParColor& color, bool oscuro);
QString estilo_tarjeta(const QString& nombre_objeto, bool oscuro);
QString estilo_boton_carpeta(bool oscuro);
QString estilo_boton_run(bool glow, bool oscuro);
QString estilo_barra(const ParColor& progreso, int alto, bool oscuro);

// A Fusion palette for the forced appearance used by the screenshot script.
QPalette paleta_forzada(bool oscuro);

}  // namespace dalmiro
