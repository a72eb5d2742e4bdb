#include "app_setup.hpp"

#include <clocale>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>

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

}  // namespace

void preparar_aplicacion(QApplication&) {
    // Numbers are written and read in the C locale; only the month names of
    // the Detalle sheet change LC_TIME, and only for as long as they need it.
    std::setlocale(LC_NUMERIC, "C");
    sustituir_helvetica();
    forzar_apariencia();
}

}  // namespace dalmiro
