// A whole run from the window with es_CL.UTF-8 in the environment (set by the
// test's registration): numbers stay in the C locale and the sample year of
// declarations gives its workbook, its message and its reveal.

#include <clocale>
#include <cstdio>
#include <set>
#include <string>

#include "support/fixtures.hpp"
#include "window_test_support.hpp"

namespace dalmiro::testing {
namespace {

TEST_F(PruebaVentana, WholeRunUnderChileanSpanish) {
    // Stops here if the environment's locale did not take effect, since the later checks would
    // then prove nothing about Chilean Spanish.
    ASSERT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)).find("es_CL"), std::string::npos)
        << "the es_CL.UTF-8 locale is not installed";
    // LC_NUMERIC must stay C although LC_CTYPE is es_CL; a decimal comma would give 1234,50 below.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char numero[16];
    std::snprintf(numero, sizeof numero, "%.2f", 1234.5);
    EXPECT_STREQ(numero, "1234.50");

    const fs::path carpeta = raiz_ / "año 2022";
    fs::create_directories(carpeta);
    std::set<QString> pdfs;
    for (const auto& entrada : fs::directory_iterator(dalmiro::testing::fixtures_dir() / "cases" / "year_reportlab")) {
        fs::copy_file(entrada.path(), carpeta / entrada.path().filename());
        // The names go into a set because directory_iterator lists them in no fixed order.
        pdfs.insert(QStringLiteral("Procesando: ") + q(entrada.path().filename()));
    }
    ASSERT_EQ(pdfs.size(), 4u);

    auto ventana = pantalla_principal();
    elegir(*ventana, carpeta);
    std::vector<std::pair<QString, double>> progreso;
    // The label is read inside valueChanged, so its text must be set before the bar moves for the
    // pair to match.
    QObject::connect(ventana->p_bar, &QProgressBar::valueChanged, ventana->p_bar,
                     [&] { progreso.emplace_back(ventana->progress_label->text(), ventana->fraccion_progreso()); });
    std::vector<QString> mensajes;
    ventana->establecer_mostrar_mensaje([&](TipoMensaje, const QString& titulo, const QString& texto) {
        mensajes.push_back(titulo + QStringLiteral(" | ") + texto);
    });
    std::vector<std::string> revelados;
    ventana->establecer_revelar([&](const std::string& ruta) { revelados.push_back(ruta); });

    // The second run finds the first run's workbook in the folder and must write beside it, under
    // the _v1 name.
    for (const char* nombre : {"Kestrova.xlsx", "Kestrova_v1.xlsx"}) {
        SCOPED_TRACE(nombre);
        progreso.clear();
        mensajes.clear();
        revelados.clear();
        ventana->btn_run->click();
        // The reveal comes last, so the progress and message lists are complete once it is
        // recorded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !revelados.empty(); }, 60000));
        ASSERT_EQ(progreso.size(), 4u);
        std::set<QString> vistos;
        for (std::size_t i = 0; i < progreso.size(); ++i) {
            vistos.insert(progreso[i].first);
            // Quarters are exact in binary, so plain equality works: 0.25, 0.5, 0.75, 1. The
            // second run starts with the bar full, and going to 0.25 still counts as a change.
            EXPECT_EQ(progreso[i].second, static_cast<double>(i + 1) / 4.0);
        }
        EXPECT_EQ(vistos, pdfs);
        EXPECT_EQ(mensajes,
                  std::vector<QString>{QStringLiteral("Éxito | Archivo generado: ") + QString::fromLatin1(nombre)});
        EXPECT_EQ(revelados, std::vector<std::string>{utf8_from_path(carpeta / nombre)});
        EXPECT_GT(fs::file_size(carpeta / nombre), 0u);
        EXPECT_TRUE(ventana->btn_run->isEnabled());
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    }
}

}  // namespace
}  // namespace dalmiro::testing
