#include "window/startup.hpp"

#include "window/theme.hpp"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPalette>
#include <QStringList>
#include <QTranslator>

#include <clocale>

namespace dalmiro::window {
namespace {

// The fonts the window carries: Liberation Sans (Helvetica's and Arial's
// widths) everywhere, and on Windows the symbols of its texts. Registered
// elsewhere, the symbols would take the place of the system's colour emoji.
void register_bundled_fonts() {
    QStringList files{QStringLiteral("LiberationSans-Regular.ttf"), QStringLiteral("LiberationSans-Bold.ttf")};
#ifdef _WIN32
    files << QStringLiteral("Symbola-symbols.ttf");
#endif
    for (const QString& file : files) QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file);
}

void substitute_helvetica() {
    if (QFontDatabase::families().contains(QStringLiteral("Helvetica"), Qt::CaseInsensitive)) return;
    QFont::insertSubstitutions(QStringLiteral("Helvetica"), {QStringLiteral("Liberation Sans")});
}

// Qt's own dialogs keep the system's font, with the symbols' fallback.
void add_symbols_to_application_font() {
    QFont font = QApplication::font();
    const QStringList families = families_with_symbols(font.family());
    if (families.size() == 1) return;
    font.setFamilies(families);
    QApplication::setFont(font);
}

void force_appearance() {
    const QByteArray forced = qgetenv("DALMIRO_FORCE_APPEARANCE");
    if (forced != "dark" && forced != "light") return;
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(forced_palette(forced == "dark"));
}

// Qt's own texts in Spanish whatever the system's language: the copy built
// into the program, else the one in Qt's translations folder.
void translate_qt(QApplication& application) {
    auto* translator = new QTranslator(&application);
    const QString folders[] = {QStringLiteral(":/traducciones"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_es"), folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

}  // namespace

void prepare_application(QApplication& application) {
    // QApplication sets the C library's locale from the environment: numbers
    // are written and read in the C locale all the same (the Detalle sheet's
    // month names are its own, whatever the locale).
    std::setlocale(LC_NUMERIC, "C");
    register_bundled_fonts();
    substitute_helvetica();
    add_symbols_to_application_font();
    force_appearance();
    translate_qt(application);
}

}  // namespace dalmiro::window
