// The reveal's argument lists for Finder and Explorer, checked on any system,
// and which programs a reveal starts.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/reveal.hpp"

namespace fs = std::filesystem;
using dalmiro::Comando;

namespace {

TEST(RevelarMacos, PathBecomesAnAppleScriptLiteral) {
    // The folder name holds two quotes and one backslash. Each needs a backslash before it in the
    // AppleScript string, or the literal would end early.
    const std::vector<Comando> comandos = dalmiro::comandos_revelar_macos("/Users/ana/F29 \"2023\"\\x/Kestrova.xlsx");
    ASSERT_EQ(comandos.size(), 2u);
    EXPECT_EQ(
        comandos[0],
        (Comando{
            "osascript",
            {"-e", R"(tell application "Finder" to reveal POSIX file "/Users/ana/F29 \"2023\"\\x/Kestrova.xlsx")"}}));
    EXPECT_EQ(comandos[1], (Comando{"osascript", {"-e", R"(tell application "Finder" to activate)"}}));
    EXPECT_EQ(dalmiro::literal_applescript(R"(a"b\c)"), R"("a\"b\\c")");
    // Letters outside ASCII pass through unchanged.
    EXPECT_EQ(dalmiro::literal_applescript("/Users/ñandú/informe.xlsx"), "\"/Users/ñandú/informe.xlsx\"");
}

TEST(RevelarWindows, PathInNormalForm) {
    // In the first row c cancels with .., while the lone dot and the empty part vanish. A relative
    // path keeps a .. that has nothing left to cancel, a share keeps its two leading backslashes,
    // and C:relativo gets no separator, which would make it absolute.
    const std::pair<const char*, const char*> casos[] = {
        {"C:/a//b/./c/../d.xlsx", R"(C:\a\b\d.xlsx)"},
        {R"(C:\Users\Ana\F29\Kestrova.xlsx)", R"(C:\Users\Ana\F29\Kestrova.xlsx)"},
        {"C:/x/../../y.xlsx", R"(C:\y.xlsx)"},  // cannot climb above the root
        {"a/../../b.xlsx", R"(..\b.xlsx)"},
        {"//servidor/datos/./F29//Kestrova.xlsx", R"(\\servidor\datos\F29\Kestrova.xlsx)"},
        {"C:relativo/./x.xlsx", R"(C:relativo\x.xlsx)"},
        {"./", "."},
    };
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(dalmiro::ruta_normal_windows(entrada), esperado) << entrada;
    // The switch with its comma and the path are two separate arguments.
    EXPECT_EQ(dalmiro::comando_revelar_windows("C:/a//b/./c/../d.xlsx"),
              (Comando{"explorer", {"/select,", R"(C:\a\b\d.xlsx)"}}));
}

class RevelarEnExplorador : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the folder keeps the tests of this fixture out of each other's files.
        carpeta_ = fs::temp_directory_path() /
                   ("dalmiro-revelar-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(carpeta_);
        archivo_ = (carpeta_ / "Kestrova.xlsx").string();
        // The temporary stream closes at the end of the statement, so the file is on disk before a
        // test looks for it.
        std::ofstream(archivo_) << "x";
    }
    void TearDown() override { fs::remove_all(carpeta_); }

    // Records what would be started; `puede_iniciar` answers for every program.
    std::vector<Comando> revelar(const std::string& ruta, const char* sistema, bool puede_iniciar = true) {
        std::vector<Comando> iniciados;
        dalmiro::revelar_en_explorador(ruta, sistema, [&](const Comando& c) {
            // Noted before the answer is given, so a program that cannot start is still counted.
            iniciados.push_back(c);
            return puede_iniciar;
        });
        return iniciados;
    }

    fs::path carpeta_;
    std::string archivo_;
};

TEST_F(RevelarEnExplorador, StartsThePlatformProgramsOnlyForAnExistingEntry) {
    const std::vector<Comando> mac = revelar(archivo_, "Darwin");
    ASSERT_EQ(mac.size(), 2u);
    // The path is compared without escaping, which holds while it has no quote or backslash.
    EXPECT_EQ(mac[0].argumentos[1], "tell application \"Finder\" to reveal POSIX file \"" + archivo_ + "\"");
    EXPECT_EQ(mac[1].argumentos[1], "tell application \"Finder\" to activate");

    const std::vector<Comando> win = revelar(archivo_, "Windows");
    ASSERT_EQ(win.size(), 1u);
    EXPECT_EQ(win[0], dalmiro::comando_revelar_windows(archivo_));

    EXPECT_TRUE(revelar(archivo_, "Linux").empty());
    EXPECT_TRUE(revelar((carpeta_ / "no-existe.xlsx").string(), "Darwin").empty());
    EXPECT_TRUE(revelar((carpeta_ / "no-existe.xlsx").string(), "Windows").empty());
}

TEST_F(RevelarEnExplorador, MacosUsesTheAbsoluteNormalisedPath) {
    // The folder must exist for sub/.. to resolve if the path is looked up as written.
    fs::create_directory(carpeta_ / "sub");
    const fs::path anterior = fs::current_path();
    fs::current_path(carpeta_);
    const std::vector<Comando> mac = revelar("./sub/../Kestrova.xlsx", "Darwin");
    // Restored before the assertions: a failed ASSERT returns at once and would leave the process
    // inside a folder that TearDown removes.
    fs::current_path(anterior);
    ASSERT_EQ(mac.size(), 2u);
    EXPECT_EQ(mac[0].argumentos[1],
              "tell application \"Finder\" to reveal POSIX file \"" + (carpeta_ / "Kestrova.xlsx").string() + "\"");
}

TEST_F(RevelarEnExplorador, NoActivateWhenTheFirstProgramCannotStart) {
    // The one command is the reveal that failed; activate is not tried after it.
    EXPECT_EQ(revelar(archivo_, "Darwin", false).size(), 1u);
}

}  // namespace
