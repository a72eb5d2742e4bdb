// Window placement and resource lookup: plain arithmetic and path choices.

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/dalmiro_app.hpp"
#include "app/resources.hpp"

namespace fs = std::filesystem;

namespace {

TEST(GeometriaCentrada, FloorHalvesAndKeepsNegativeOffsets) {
    struct Caso {
        int ancho_pantalla, alto_pantalla, ancho, alto;
        int x, y;
    };
    // Each offset is half the screen minus half the window, both halves floored before the
    // subtraction. For 1366 and 551 that is 683 - 275 = 408, where halving the difference, 815,
    // would give 407.
    const Caso casos[] = {
        {900, 800, 550, 700, 175, 50},
        {900, 800, 600, 720, 150, 40},
        {500, 800, 550, 700, -25, 50},  // narrower screen
        {500, 600, 600, 720, -50, -60},
        {1366, 768, 551, 701, 408, 34},  // 683 - 275, 384 - 350: both halves rounded down
        {1, 1, 3, 3, -1, -1},
    };
    for (const Caso& c : casos) {
        const dalmiro::Geometria g = dalmiro::geometria_centrada(c.ancho_pantalla, c.alto_pantalla, c.ancho, c.alto);
        EXPECT_EQ(g.ancho, c.ancho) << c.ancho_pantalla << "x" << c.alto_pantalla;
        EXPECT_EQ(g.alto, c.alto) << c.ancho_pantalla << "x" << c.alto_pantalla;
        EXPECT_EQ(g.x, c.x) << c.ancho_pantalla << "x" << c.alto_pantalla;
        EXPECT_EQ(g.y, c.y) << c.ancho_pantalla << "x" << c.alto_pantalla;
    }
}

TEST(DirectorioRecursos, BundleThenInstallThenWorkingDirectory) {
    struct Caso {
        const char* programa;
        bool es_macos;
        std::set<std::string> existentes;
        const char* esperado;
    };
    // The bundle folder counts only with es_macos true; with false the same folder is passed over
    // for /cwd. A macOS program outside a bundle falls through to the share/dalmiro next to its
    // bin. An empty program folder goes to /cwd even though /share/dalmiro exists.
    const Caso casos[] = {
        {"/opt/Dalmiro.app/Contents/MacOS",
         true,
         {"/opt/Dalmiro.app/Contents/Resources"},
         "/opt/Dalmiro.app/Contents/Resources"},
        {"/opt/Dalmiro.app/Contents/MacOS", false, {"/opt/Dalmiro.app/Contents/Resources"}, "/cwd"},
        {"/usr/bin", false, {"/usr/share/dalmiro"}, "/usr/share/dalmiro"},
        {"/usr/local/bin", true, {"/usr/local/share/dalmiro"}, "/usr/local/share/dalmiro"},
        {"/home/u/build/app", false, {}, "/cwd"},
        {"", false, {"/share/dalmiro"}, "/cwd"},  // no QApplication yet
    };
    for (const Caso& c : casos) {
        // The set plays the disk and is matched by spelling, so a candidate left as
        // /usr/bin/../share/dalmiro would not be found.
        const fs::path dir = dalmiro::directorio_recursos(c.programa, "/cwd", c.es_macos, [&](const fs::path& p) {
            return c.existentes.count(p.generic_string()) > 0;
        });
        EXPECT_EQ(dir.generic_string(), c.esperado) << c.programa;
    }
}

TEST(ResourcePath, JoinsTheWorkingDirectoryWithoutAnApplication) {
    // The expected path is built from the current folder at run time, so the test can start
    // anywhere.
    EXPECT_EQ(fs::path(dalmiro::resource_path("icon.png")), fs::current_path() / "icon.png");
}

}  // namespace
