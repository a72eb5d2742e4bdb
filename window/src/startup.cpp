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

namespace dalmiro {
namespace {

void substitute_helvetica() {
    if (QFontDatabase::families().contains(QStringLiteral("Helvetica"), Qt::CaseInsensitive)) return;
#if defined(_WIN32)
    QFont::insertSubstitutions(QStringLiteral("Helvetica"), {QStringLiteral("Arial")});
#else
    QFont::insertSubstitutions(QStringLiteral("Helvetica"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
#endif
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
    // Numbers are written and read in the C locale; only the month names of
    // the Detalle sheet change LC_TIME, and only for as long as they need it.
    std::setlocale(LC_NUMERIC, "C");
    substitute_helvetica();
    force_appearance();
    translate_qt(application);
}

}  // namespace dalmiro
