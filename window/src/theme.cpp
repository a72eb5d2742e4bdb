/*
 * Supplies the window's fonts, style sheet and forced palettes. The style sheet is a template
 * whose named placeholders are filled with the light or dark colour of each pair, so a change of
 * appearance needs the sheet built and set again. dark_mode tells the two apart from a palette,
 * and the palettes of forced_palette give it the matching answer. set_style_property switches the
 * states that the sheet's attribute selectors look at.
 */
#include "window/theme.hpp"

#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace dalmiro::window {

// Lightness runs from 0 to 255 and the middle divides the two. The forced dark window colour 0x24
// has 36 and counts as dark, the light 0xEF has 239 and doesn't.
bool dark_mode(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// The order is the order of preference: the symbols' family serves only for characters the first
// one lacks. Where the list has a single family, the startup code takes that as a sign to leave
// the application font alone.
QStringList families_with_symbols(const QString& family) {
#ifdef _WIN32
    return {family, QString::fromLatin1(kSymbolsFamily)};
#else
    return {family};
#endif
}

// Asks for Helvetica by name even where it isn't installed; the substitution registered at startup
// then leads to Liberation Sans. The size is in pixels, not points, to stay in step with the pixel
// sizes of the layout and the style sheet.
QFont helvetica(int pixels, bool bold) {
    QFont font;
    font.setFamilies(families_with_symbols(QStringLiteral("Helvetica")));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont button_font() { return helvetica(kButtonFontSize); }

namespace {

// Replaces each "{name}" of `sheet` by the colour of that name in the appearance.
QString filled(QString sheet, bool dark) {
    // Each name must match a placeholder of the sheet letter by letter. A placeholder with no
    // entry here would stay in the text and spoil its rule.
    const struct {
        const char* name;
        ColourPair colour;
    } colours[] = {
        {"card", kCardColour},
        {"folder_button", kFolderButtonColour},
        {"run_bar", kRunBarColour},
        {"loaded", kLoadedFolderColour},
        {"grey", kGreyColour},
        {"run_grey", kRunGreyColour},
        {"disabled", kDisabledButtonColour},
        {"disabled_text", kDisabledButtonTextColour},
        {"focus", kFocusRingColour},
        {"problem", kProblemTextColour},
        {"quiet", kQuietTextColour},
        {"glow", kGlowColour},
        {"glow_hover", kGlowHoverColour},
        {"glow_border", kGlowBorderColour},
        {"glow_text", kGlowTextColour},
        {"check_frame", kCheckBoxFrameColour},
        {"background", kWindowBackgroundColour},
        {"text", kTextColour},
        {"button_text", kButtonTextColour},
        {"button_text_disabled", kButtonTextDisabledColour},
        {"hover", kButtonHoverColour},
        {"startup_bar", kStartupBarColour},
        {"bar_background", kBarBackgroundColour},
    };
    // The braces are part of the text searched for, so {text} doesn't touch {glow_text} and the
    // order of the entries doesn't matter. The braces of the rules themselves stay, as a blank or
    // a line break follows them.
    for (const auto& c : colours)
        sheet.replace(QLatin1Char('{') + QLatin1String(c.name) + QLatin1Char('}'), c.colour.pick(dark));
    return sheet.replace(QStringLiteral("{radius}"), QString::number(kButtonRadius));
}

}  // namespace

QString style_sheet(bool dark) {
    // Focus borders are thicker, and the padding shrinks by as much so that the text doesn't move:
    // btn_folder has 0 + 16 px at each side and 3 + 13 with focus, a plain button 1 + 12 and 3 +
    // 10. Order matters too: for btn_run the glow, disabled and focus rules weigh the same, so the
    // later one wins, and a disabled button loses its glow.
    return filled(QStringLiteral(R"(
QMainWindow, QWidget#startup_screen, QWidget#main_screen { background-color: {background}; }
QLabel { color: {text}; background: transparent; }
QLabel#wait { color: {grey}; }
QLabel#drop_hint { color: {quiet}; }
QLabel#label_folder { color: {grey}; }
QLabel#label_folder[state="loaded"] { color: {loaded}; }
QLabel#label_folder[state="warning"] { color: {quiet}; }
QLabel#label_folder[state="problem"] { color: {problem}; }
QFrame#folder_card, QFrame#progress_card { background-color: {card}; border-radius: 12px; }
QFrame#folder_card[highlight="true"] { border: 3px dashed {focus}; }
QProgressBar { background-color: {bar_background}; border: none; }
QProgressBar#startup_bar { border-radius: 4px; }
QProgressBar#startup_bar::chunk { background-color: {startup_bar}; border-radius: 4px; }
QProgressBar#run_bar { border-radius: 5px; }
QProgressBar#run_bar::chunk { background-color: {run_bar}; border-radius: 5px; }
QPushButton#btn_folder { background-color: {folder_button}; color: {button_text}; border: none;
  border-radius: {radius}px; padding: 0px 16px; }
QPushButton#btn_folder:hover:enabled { background-color: {hover}; }
QPushButton#btn_folder:focus { border: 3px solid {focus}; padding: 0px 13px; }
QPushButton#btn_folder:disabled { color: {button_text_disabled}; }
QPushButton#btn_run { background-color: {run_grey}; color: {button_text}; border: 0px; border-radius: {radius}px; }
QPushButton#btn_run:hover:enabled { background-color: {hover}; }
QPushButton#btn_run[glow="true"] { background-color: {glow}; color: {glow_text}; border: 2px solid {glow_border}; }
QPushButton#btn_run[glow="true"]:hover:enabled { background-color: {glow_hover}; }
QPushButton#btn_run:disabled { background-color: {disabled}; color: {disabled_text}; border: 0px; }
QPushButton#btn_run:focus { border: 3px solid {focus}; }
QPushButton.plain, QCheckBox { color: {text}; }
QPushButton.plain { background-color: {card}; border: 1px solid {quiet}; border-radius: {radius}px; padding: 4px 12px; }
QPushButton.plain:disabled { color: {quiet}; }
QPushButton.plain:focus { border: 3px solid {focus}; padding: 2px 10px; }
QCheckBox:focus { border: 3px solid {focus}; }
QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid {check_frame}; border-radius: 3px;
  background-color: {card}; }
QCheckBox::indicator:checked { background-color: {folder_button}; border-color: {folder_button};
  image: url(:/images/check.png); }
QTreeView#check_view { background-color: {card}; color: {text}; border: 1px solid {quiet}; border-radius: 6px; }
QTreeView#check_view:focus { border: 3px solid {focus}; }
QHeaderView::section { background-color: {card}; color: {text}; border: none; padding: 3px; font-weight: bold; }
)"),
                  dark);
}

void set_style_property(QWidget& widget, const char* name, const QVariant& value) {
    // Skips the costly restyling when nothing changes. A property never set reads as an invalid
    // QVariant, so the first real value gets through.
    if (widget.property(name) == value) return;
    widget.setProperty(name, value);
    // Qt doesn't look at attribute selectors such as [state="loaded"] again when a property
    // changes. Taking the style off and putting it back makes it match the rules anew, so the
    // property must be set before this.
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
    widget.update();
}

QPalette forced_palette(bool dark) {
    // From this one button colour QPalette works out the other roles by itself; the dark palette
    // sets its roles one by one.
    if (!dark) return QPalette(QColor(0xEF, 0xEF, 0xEF));
    QPalette palette;
    const QColor window(0x24, 0x24, 0x24), base(0x1E, 0x1E, 0x1E), text(0xDC, 0xE4, 0xEE);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, QColor(0x1F, 0x6A, 0xA5));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x3B, 0x8E, 0xD0));
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Must come after the calls without a group: those set the colour for all groups, the disabled
    // one included, and would overwrite these greys.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

}  // namespace dalmiro::window
