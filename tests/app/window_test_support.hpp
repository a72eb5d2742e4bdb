#pragma once
// Shared pieces of the window tests: a scratch working directory (the state
// file and the resources are looked up there), the main screen without the
// five-second wait, and the folder chooser replaced by a fixed answer.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTest>

#include "app/dalmiro_app.hpp"
#include "app/state_file.hpp"
#include "text/utf8_path.hpp"

namespace dalmiro::testing {

namespace fs = std::filesystem;

inline std::string leer_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void escribir_bytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

inline QString q(const fs::path& p) { return QString::fromStdString(utf8_from_path(p)); }

class PruebaVentana : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        raiz_ = fs::temp_directory_path() /
                (std::string("dalmiro-ventana-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(raiz_);
        trabajo_ = raiz_ / "trabajo";
        fs::create_directories(trabajo_);
        anterior_ = fs::current_path();
        fs::current_path(trabajo_);
        estado_ = trabajo_ / "estado.json";
        establecer_ruta_estado(utf8_from_path(estado_));
    }
    void TearDown() override {
        establecer_ruta_estado("");
        fs::current_path(anterior_);
        std::error_code ec;
        fs::remove_all(raiz_, ec);
    }

#ifdef DALMIRO_RESOURCES_DIR
    void copiar_icono() { fs::copy_file(fs::path(DALMIRO_RESOURCES_DIR) / "icon.png", trabajo_ / "icon.png"); }
#endif

    fs::path crear_carpeta(const std::string& nombre_utf8) {
        const fs::path carpeta = raiz_ / path_from_utf8(nombre_utf8);
        fs::create_directories(carpeta);
        return carpeta;
    }

    // The main screen, reached without waiting five seconds.
    static std::unique_ptr<DalmiroApp> pantalla_principal() {
        auto ventana = std::make_unique<DalmiroApp>(0);
        ventana->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ventana->pantalla_principal_visible(); }, 5000));
        return ventana;
    }

    // The folder chooser answers `respuesta` (empty: cancelled) and remembers
    // the starting folder it was given.
    static void responder_dialogo(DalmiroApp& ventana, const QString& respuesta, QString* inicial = nullptr) {
        ventana.establecer_dialogo_carpeta([respuesta, inicial](QWidget*, const QString& desde) {
            if (inicial) *inicial = desde;
            return respuesta;
        });
    }

    static void elegir(DalmiroApp& ventana, const fs::path& carpeta) {
        responder_dialogo(ventana, q(carpeta));
        ventana.btn_folder->click();
    }

    fs::path raiz_, trabajo_, anterior_, estado_;
};

}  // namespace dalmiro::testing
