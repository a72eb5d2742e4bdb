#pragma once
// Colours and fonts of the window. A colour is a (light, dark) pair; the mode
// follows the system's palette. The "blue" theme values fill in whatever the
// screens do not set themselves.

#include <QFont>
#include <QString>
#include <QStringList>

class QApplication;
class QPalette;

namespace dalmiro::window {

struct ColourPair {
    const char* light;
    const char* dark;
    QString pick(bool dark_active) const { return QString::fromLatin1(dark_active ? dark : light); }
};

namespace colours {
// Set by the screens.
inline constexpr ColourPair card{"#F2F2F7", "#2C2C2E"};
// Button colours keep white or light text at 4.5:1 contrast or more (WCAG AA).
inline constexpr ColourPair folder_button{"#0058B8", "#0058B8"};
inline constexpr ColourPair run_bar{"#34C759", "#30D158"};
inline constexpr ColourPair loaded_folder{"#248A3D", "#30D158"};
inline constexpr ColourPair grey{"gray", "gray"};
inline constexpr ColourPair run_grey{"#555555", "#555555"};
inline constexpr ColourPair run_text_disabled{"#999999", "#999999"};
// A disabled start button: grey on grey, plainly not pressable.
inline constexpr ColourPair disabled_button{"#C8C8CC", "#3A3A3C"};
inline constexpr ColourPair disabled_button_text{"#6B6B70", "#9A9A9A"};
// The ring around the control that has the keyboard focus.
inline constexpr ColourPair focus_ring{"#E8A200", "#FFC53D"};
// Texts of the folder check: a problem, and a file set aside or still being read.
inline constexpr ColourPair problem_text{"#B3261E", "#FF8A80"};
inline constexpr ColourPair quiet_text{"#636366", "#AEAEB2"};
inline constexpr ColourPair ok_text{"#1D7A35", "#30D158"};
inline constexpr ColourPair glow{"#1E7B34", "#1A7431"};
inline constexpr ColourPair glow_hover{"#186A2E", "#186A2E"};
inline constexpr ColourPair glow_border{"#A2FFB2", "#A2FFB2"};
inline constexpr ColourPair glow_text{"white", "white"};
// Supplied by the "blue" theme.
inline constexpr ColourPair window_background{"#EBEBEB", "#242424"};
inline constexpr ColourPair text{"#1A1A1A", "#DCE4EE"};
inline constexpr ColourPair button_text{"#DCE4EE", "#DCE4EE"};
inline constexpr ColourPair button_text_disabled{"#BDBDBD", "#999999"};
inline constexpr ColourPair button_hover{"#00509E", "#144870"};
inline constexpr ColourPair bar_theme{"#3B8ED0", "#1F6AA5"};
inline constexpr ColourPair bar_background{"#939BA2", "#4A4D50"};
}  // namespace colours

// The "blue" theme's corner radius of buttons and its button font size.
inline constexpr int kThemeButtonRadius = 6;
inline constexpr int kThemeFontSize = 13;
// The family of the symbols font the window carries.
inline constexpr const char* kSymbolsFamily = "Symbola";

// Dark when the palette's window colour is dark.
bool dark_mode(const QPalette& palette);

// `family`, then on Windows the symbols font the window carries (✅, ❌, ⚠):
// Qt's GDI font engine draws emoji in one colour anyway, and a system whose only
// emoji font is a bitmap one (Wine's Noto Color Emoji) gives them unusable
// widths. Elsewhere the system's colour emoji stay.
QStringList families_with_symbols(const QString& family);

// "Helvetica" at `pixels` pixels (Liberation Sans, which the window carries,
// where the system has no Helvetica).
QFont helvetica(int pixels, bool bold = false);
// The theme's font size where the screens set none, in the one family of
// every text of the window.
QFont theme_font();

// Style sheets for the current mode.
QString window_style(bool dark);
QString label_style(const ColourPair& color, bool dark);
QString card_style(const QString& object_name, bool dark);
QString folder_button_style(bool dark);
QString run_button_style(bool glow, bool dark);
QString bar_style(const ColourPair& progress, int height, bool dark);
// The secondary buttons and the check box of the main screen.
QString plain_button_style(bool dark);
// The table of the folder check.
QString table_style(bool dark);

// A Fusion palette for the forced appearance used by the screenshot script.
QPalette forced_palette(bool dark);

}  // namespace dalmiro::window
