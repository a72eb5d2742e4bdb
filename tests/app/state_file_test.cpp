// The state file: where it lives, how it is read, and the exact bytes written.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/state_file.hpp"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, with no newline translation. A file that cannot
// be opened gives an empty string, the same result as an empty file.
std::string leer(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unnamed stream truncates any earlier content and closes at the end of the statement, so the
// bytes can be read back on the next line.
void escribir(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class ArchivoEstado : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so tests of this fixture that run side by
        // side do not share files.
        carpeta_ = fs::temp_directory_path() /
                   ("dalmiro-estado-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left behind; removing a folder that is not there
        // is no error.
        fs::remove_all(carpeta_);
        fs::create_directories(carpeta_);
        // Just a path at this point: the file does not exist until a test or guardar_ultima_ruta
        // writes it.
        archivo_ = carpeta_ / "estado.json";
    }
    void TearDown() override { fs::remove_all(carpeta_); }

    fs::path carpeta_;
    fs::path archivo_;
};

TEST(JsonAscii, OneLineWithBlanksAfterSeparatorsAndEscapedText) {
    // ordered_json keeps z ahead of a, where the plain json type would sort the keys. The
    // characters ó, € and 😀 go in as raw UTF-8 and must come out as escapes. U+1F600 does not fit
    // in four hex digits, so it becomes the surrogate pair d83d and de00. The slash stays bare,
    // while U+007F is escaped although it is ASCII.
    const auto j = nlohmann::ordered_json::parse(
        R"({"z": 1, "a": [true, null, 2.5, -3, {}, []], "t": "a/b \"c\" \\ \n\t\r\b\f \u0001 \u007f ó € 😀", "o": {"k": "v"}})");
    EXPECT_EQ(
        dalmiro::json_ascii(j),
        R"({"z": 1, "a": [true, null, 2.5, -3, {}, []], "t": "a/b \"c\" \\ \n\t\r\b\f \u0001 \u007f \u00f3 \u20ac \ud83d\ude00", "o": {"k": "v"}})");
    EXPECT_EQ(dalmiro::json_ascii(nlohmann::ordered_json::object()), "{}");
}

TEST(JsonAscii, RefusesTextThatIsNotUtf8) {
    // The byte ff cannot occur in UTF-8, and c3 opens a two-byte sequence that the end of the
    // string cuts short. The JSON value accepts both; the exception comes when it is turned into
    // text.
    EXPECT_THROW(dalmiro::json_ascii(nlohmann::ordered_json(std::string("a\xff"))), std::exception);
    EXPECT_THROW(dalmiro::json_ascii(nlohmann::ordered_json(std::string("a\xc3"))), std::exception);
}

TEST(DirectorioDatosUsuario, PerSystem) {
    const fs::path cwd = "/trabajo";
    EXPECT_EQ(dalmiro::directorio_datos_usuario("Darwin", "/Users/ana", nullptr, cwd),
              fs::path("/Users/ana/Library/Application Support/Kestrova"));
    EXPECT_EQ(dalmiro::directorio_datos_usuario("Windows", nullptr, "C:/Users/ana/AppData/Local", cwd),
              fs::path("C:/Users/ana/AppData/Local") / "Kestrova");
    // With neither folder given, the result is relative to the current directory as "."; the last
    // argument, /trabajo, plays no part.
    EXPECT_EQ(dalmiro::directorio_datos_usuario("Windows", nullptr, nullptr, cwd), fs::path(".") / "Kestrova");
    EXPECT_EQ(dalmiro::directorio_datos_usuario("Linux", "/home/ana", nullptr, "/home/ana/.local/share"),
              fs::path("/home/ana/.local/share/Kestrova"));
    EXPECT_EQ(dalmiro::directorio_datos_usuario("Linux", "/home/ana", nullptr, ""), fs::path(".") / "Kestrova");
}

#if !defined(__APPLE__) && !defined(_WIN32)
// Started from any folder, the program keeps its state in the user's data
// folder (XDG_DATA_HOME when set), made when missing, never in the working
// directory.
TEST_F(ArchivoEstado, ObtenerRutaEstadoUsesTheUsersDataFolderNotTheWorkingDirectory) {
    const fs::path datos = carpeta_ / "datos de ana";
    const char* xdg_anterior = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
    // means the variable was unset, which differs from set but empty when it is restored.
    const std::optional<std::string> guardado = xdg_anterior ? std::optional<std::string>(xdg_anterior) : std::nullopt;
    setenv("XDG_DATA_HOME", datos.c_str(), 1);
    const fs::path anterior = fs::current_path();
    // The working directory moves into the test's folder, so a state file wrongly written there
    // would be found by the last check. It is moved back before TearDown removes that folder.
    fs::current_path(carpeta_);
    const std::string ruta = dalmiro::obtener_ruta_estado();
    fs::current_path(anterior);
    if (guardado)
        setenv("XDG_DATA_HOME", guardado->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(fs::path(ruta), datos / "Kestrova" / "dalmiro_estado.json");
    EXPECT_TRUE(fs::is_directory(datos / "Kestrova"));
    // XDG_DATA_HOME already has its old value here, so equality shows that ruta_estado gives the
    // path found earlier instead of working it out again.
    EXPECT_EQ(dalmiro::ruta_estado(), ruta);
    EXPECT_FALSE(fs::exists(carpeta_ / "dalmiro_estado.json"));
}
#endif

TEST_F(ArchivoEstado, FirstChoiceCreatesTheFileWithTheSingleMember) {
    ASSERT_TRUE(dalmiro::guardar_ultima_ruta(archivo_.string(), "/datos/F29"));
    EXPECT_EQ(leer(archivo_), R"({"ultima_ruta": "/datos/F29"})");
    EXPECT_EQ(dalmiro::leer_ultima_ruta(archivo_.string()), "/datos/F29");
}

TEST_F(ArchivoEstado, OtherMembersKeepTheirValuesAndOrder) {
    // The input spans several lines and holds raw UTF-8; the result is one line of ASCII.
    // ultima_ruta changes in its second place, and 2.0 must not turn into 2.
    escribir(archivo_,
             "{\n  \"tema\": \"oscuro\",\n  \"ultima_ruta\": \"/viejo\",\n  \"n\": [1, 2.0, {\"x\": null}],\n  \"é\": "
             "\"ñ\"\n}\n");
    ASSERT_TRUE(dalmiro::guardar_ultima_ruta(archivo_.string(), "/nuevo"));
    EXPECT_EQ(leer(archivo_),
              R"({"tema": "oscuro", "ultima_ruta": "/nuevo", "n": [1, 2.0, {"x": null}], "\u00e9": "\u00f1"})");

    escribir(archivo_, R"({"a": 1})");
    ASSERT_TRUE(dalmiro::guardar_ultima_ruta(archivo_.string(), "/nuevo"));
    EXPECT_EQ(leer(archivo_), R"({"a": 1, "ultima_ruta": "/nuevo"})");  // a new member comes last
}

TEST_F(ArchivoEstado, WhatIsNotAJsonObjectIsNeverOverwritten) {
    // The cases are plain text, an array, a bare string, an empty file and an object cut short.
    // For these, saving returns false, the bytes stay and reading gives no value.
    const std::string contenidos[] = {"no es json", R"(["/a", "/b"])", "\"texto\"", "", "{\"a\": 1,"};
    for (const std::string& contenido : contenidos) {
        escribir(archivo_, contenido);
        EXPECT_FALSE(dalmiro::guardar_ultima_ruta(archivo_.string(), "/nuevo")) << contenido;
        EXPECT_EQ(leer(archivo_), contenido);
        EXPECT_EQ(dalmiro::leer_ultima_ruta(archivo_.string()), std::nullopt);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(ArchivoEstado, NonAsciiPathsRoundTrip) {
    const std::string ruta = "/home/ana/Declaraciones año 2023/camión 🚚";
    ASSERT_TRUE(dalmiro::guardar_ultima_ruta(archivo_.string(), ruta));
    // The truck, U+1F69A, is written as two escapes, d83d and de9a, which reading has to join
    // again into one character.
    EXPECT_EQ(leer(archivo_), R"({"ultima_ruta": "/home/ana/Declaraciones a\u00f1o 2023/cami\u00f3n \ud83d\ude9a"})");
    EXPECT_EQ(dalmiro::leer_ultima_ruta(archivo_.string()), ruta);
}

TEST_F(ArchivoEstado, ReadingGivesNoFolderOnEveryFailure) {
    EXPECT_EQ(dalmiro::leer_ultima_ruta((carpeta_ / "falta.json").string()), std::nullopt);
    // An empty string counts as no folder, just like a number, a null, a missing member or a
    // document that is not an object.
    const std::string contenidos[] = {R"({"ultima_ruta": ""})", R"({"ultima_ruta": 5})", R"({"otra": "/x"})",
                                      R"({"ultima_ruta": null})", "[]"};
    for (const std::string& contenido : contenidos) {
        escribir(archivo_, contenido);
        EXPECT_EQ(dalmiro::leer_ultima_ruta(archivo_.string()), std::nullopt) << contenido;
    }
    // The folder need not exist for its path to be returned; that check is left to the caller.
    escribir(archivo_, R"({"ultima_ruta": "C:/Users/Ana/Documents/F29", "x": 1})");
    EXPECT_EQ(dalmiro::leer_ultima_ruta(archivo_.string()), "C:/Users/Ana/Documents/F29");
}

TEST_F(ArchivoEstado, UnwritableFolderFailsQuietly) {
    // Saving does not create the missing parent folder, and it reports the failure by its return
    // value, not by an exception.
    EXPECT_FALSE(dalmiro::guardar_ultima_ruta((carpeta_ / "no-existe" / "estado.json").string(), "/x"));
}

}  // namespace
