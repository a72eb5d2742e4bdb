#pragma once
// Colours and fonts of the window, and its one style sheet. A colour is a
// (light, dark) pair; the appearance follows the system's palette. Widgets
// that change how they look carry a dynamic property (kStateProperty,
// kGlowProperty, kHighlightProperty) that the style sheet selects on, so that
// a change of appearance is one new sheet and a change of state is one
// property.

#include <QFont>
#include <QString>
#include <QStringList>

class QApplication;
class QPalette;
class QWidget;

namespace dalmiro::window {

struct ColourPair {
    const char* light;
    const char* dark;
    QString pick(bool dark_active) const { return QString::fromLatin1(dark_active ? dark : light); }
};

inline constexpr ColourPair kCardColour{"#F2F2F7", "#2C2C2E"};
// Button colours keep white or light text at 4.5:1 contrast or more (WCAG AA).
inline constexpr ColourPair kFolderButtonColour{"#0058B8", "#0058B8"};
inline constexpr ColourPair kRunBarColour{"#34C759", "#30D158"};
inline constexpr ColourPair kLoadedFolderColour{"#248A3D", "#30D158"};
inline constexpr ColourPair kGreyColour{"gray", "gray"};
inline constexpr ColourPair kRunGreyColour{"#555555", "#555555"};
// A disabled start button: grey on grey, plainly not pressable.
inline constexpr ColourPair kDisabledButtonColour{"#C8C8CC", "#3A3A3C"};
inline constexpr ColourPair kDisabledButtonTextColour{"#6B6B70", "#9A9A9A"};
// The ring around the control that has the keyboard focus.
inline constexpr ColourPair kFocusRingColour{"#E8A200", "#FFC53D"};
// Texts of the folder check: a problem, and a file set aside or still being read.
inline constexpr ColourPair kProblemTextColour{"#B3261E", "#FF8A80"};
inline constexpr ColourPair kQuietTextColour{"#636366", "#AEAEB2"};
inline constexpr ColourPair kOkTextColour{"#1D7A35", "#30D158"};
inline constexpr ColourPair kGlowColour{"#1E7B34", "#1A7431"};
inline constexpr ColourPair kGlowHoverColour{"#186A2E", "#186A2E"};
inline constexpr ColourPair kGlowBorderColour{"#A2FFB2", "#A2FFB2"};
inline constexpr ColourPair kGlowTextColour{"white", "white"};
// The frame of a check box's square: it stands out from the card (3:1 or more).
inline constexpr ColourPair kCheckBoxFrameColour{"#636366", "#AEAEB2"};
inline constexpr ColourPair kWindowBackgroundColour{"#EBEBEB", "#242424"};
inline constexpr ColourPair kTextColour{"#1A1A1A", "#DCE4EE"};
inline constexpr ColourPair kButtonTextColour{"#DCE4EE", "#DCE4EE"};
inline constexpr ColourPair kButtonTextDisabledColour{"#BDBDBD", "#999999"};
inline constexpr ColourPair kButtonHoverColour{"#00509E", "#144870"};
inline constexpr ColourPair kStartupBarColour{"#3B8ED0", "#1F6AA5"};
inline constexpr ColourPair kBarBackgroundColour{"#939BA2", "#4A4D50"};

inline constexpr int kButtonRadius = 6;
inline constexpr int kButtonFontSize = 13;
// The family of the symbols font the window carries.
inline constexpr const char* kSymbolsFamily = "Symbola";

// The dynamic properties the style sheet selects on.
inline constexpr const char* kStateProperty = "state";  // a label: "waiting", "loaded", "warning", "problem"
inline constexpr const char* kGlowProperty = "glow";  // the start button, ready to start
inline constexpr const char* kHighlightProperty = "highlight";  // the folder card, under a drag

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
// The buttons' font, in the one family of every text of the window.
QFont button_font();

// The whole window's style sheet in one appearance.
QString style_sheet(bool dark);

// Sets a dynamic property the style sheet selects on and has the widget's
// style follow it.
void set_style_property(QWidget& widget, const char* name, const QVariant& value);

// A Fusion palette for the forced appearance used by the screenshot script.
QPalette forced_palette(bool dark);

}  // namespace dalmiro::window
