#include "window/theme.hpp"

#include <QColor>
#include <QPalette>

namespace dalmiro::window {

bool dark_mode(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QStringList families_with_symbols(const QString& family) {
#ifdef _WIN32
    return {family, QString::fromLatin1(kSymbolsFamily)};
#else
    return {family};
#endif
}

QFont helvetica(int pixels, bool bold) {
    QFont font;
    font.setFamilies(families_with_symbols(QStringLiteral("Helvetica")));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont theme_font() { return helvetica(kThemeFontSize); }

QString window_style(bool dark) {
    return QStringLiteral("QMainWindow { background-color: %1; }").arg(colours::window_background.pick(dark));
}

QString label_style(const ColourPair& color, bool dark) {
    return QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.pick(dark));
}

QString card_style(const QString& object_name, bool dark) {
    return QStringLiteral("QFrame#%1 { background-color: %2; border-radius: 12px; }")
        .arg(object_name, colours::card.pick(dark));
}

QString folder_button_style(bool dark) {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: none; border-radius: %5px;"
               " padding: 0px 16px; }"
               " QPushButton:hover:enabled { background-color: %3; }"
               // The ring takes its width from the padding, not from the text.
               " QPushButton:focus { border: 3px solid %6; padding: 0px 13px; }"
               " QPushButton:disabled { color: %4; }")
        .arg(colours::folder_button.pick(dark), colours::button_text.pick(dark), colours::button_hover.pick(dark),
             colours::button_text_disabled.pick(dark))
        .arg(kThemeButtonRadius)
        .arg(colours::focus_ring.pick(dark));
}

QString run_button_style(bool glow, bool dark) {
    // Disabled, the button is grey whatever it was: it plainly cannot be pressed.
    const QString disabled = QStringLiteral(
                                 " QPushButton:disabled { background-color: %1; color: %2; border: 0px; }"
                                 " QPushButton:focus { border: 3px solid %3; }")
                                 .arg(colours::disabled_button.pick(dark), colours::disabled_button_text.pick(dark),
                                      colours::focus_ring.pick(dark));
    if (!glow) {
        return QStringLiteral(
                   "QPushButton { background-color: %1; color: %2; border: 0px; border-radius: %4px; }"
                   " QPushButton:hover:enabled { background-color: %3; }")
                   .arg(colours::run_grey.pick(dark), colours::button_text.pick(dark), colours::button_hover.pick(dark))
                   .arg(kThemeButtonRadius) +
               disabled;
    }
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 2px solid %3; border-radius: %5px; }"
               " QPushButton:hover:enabled { background-color: %4; }")
               .arg(colours::glow.pick(dark), colours::glow_text.pick(dark), colours::glow_border.pick(dark),
                    colours::glow_hover.pick(dark))
               .arg(kThemeButtonRadius) +
           disabled;
}

QString plain_button_style(bool dark) {
    return QStringLiteral(
               "QPushButton, QCheckBox { color: %1; }"
               " QPushButton { background-color: %2; border: 1px solid %3; border-radius: %5px; padding: 4px 12px; }"
               " QPushButton:disabled { color: %3; }"
               " QPushButton:focus { border: 3px solid %4; padding: 2px 10px; }"
               " QCheckBox:focus { border: 3px solid %4; }")
        .arg(colours::text.pick(dark), colours::card.pick(dark), colours::quiet_text.pick(dark),
             colours::focus_ring.pick(dark))
        .arg(kThemeButtonRadius);
}

QString table_style(bool dark) {
    return QStringLiteral(
               "QTreeWidget { background-color: %1; color: %2; border: 1px solid %3; border-radius: 6px; }"
               " QTreeWidget:focus { border: 3px solid %4; }"
               " QHeaderView::section { background-color: %1; color: %2; border: none; padding: 3px; font-weight: "
               "bold; }")
        .arg(colours::card.pick(dark), colours::text.pick(dark), colours::quiet_text.pick(dark),
             colours::focus_ring.pick(dark));
}

QString bar_style(const ColourPair& progress, int height, bool dark) {
    const int radio = height / 2;
    return QStringLiteral(
               "QProgressBar { background-color: %1; border: none; border-radius: %3px; }"
               " QProgressBar::chunk { background-color: %2; border-radius: %3px; }")
        .arg(colours::bar_background.pick(dark), progress.pick(dark))
        .arg(radio);
}

QPalette forced_palette(bool dark) {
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
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

}  // namespace dalmiro::window
