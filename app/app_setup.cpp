#include "app_setup.hpp"

#include <clocale>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPalette>
#include <QStringList>
#include <QTranslator>

#include "app/theme.hpp"

namespace dalmiro {
namespace {

void sustituir_helvetica() {
    if (QFontDatabase::families().contains(QStringLiteral("Helvetica"), Qt::CaseInsensitive)) return;
#if defined(_WIN32)
    QFont::insertSubstitutions(QStringLiteral("Helvetica"), {QStringLiteral("Arial")});
#else
    QFont::insertSubstitutions(QStringLiteral("Helvetica"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
#endif
}

void forzar_apariencia() {
    const QByteArray forzada = qgetenv("DALMIRO_FORCE_APPEARANCE");
    if (forzada != "dark" && forzada != "light") return;
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(paleta_forzada(forzada == "dark"));
}

// Qt's own texts in Spanish whatever the system's language: the copy built
// into the program, else the one in Qt's translations folder.
void traducir_qt(QApplication& aplicacion) {
    auto* traductor = new QTranslator(&aplicacion);
    const QString carpetas[] = {QStringLiteral(":/traducciones"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& carpeta : carpetas) {
        if (traductor->load(QStringLiteral("qtbase_es"), carpeta)) {
            QCoreApplication::installTranslator(traductor);
            return;
        }
    }
    delete traductor;
}

}  // namespace

void preparar_aplicacion(QApplication& aplicacion) {
    // Numbers are written and read in the C locale; only the month names of
    // the Detalle sheet change LC_TIME, and only for as long as they need it.
    std::setlocale(LC_NUMERIC, "C");
    sustituir_helvetica();
    forzar_apariencia();
    traducir_qt(aplicacion);
}

}  // namespace dalmiro
