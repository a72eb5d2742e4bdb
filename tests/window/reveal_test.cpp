// The reveal's argument lists for Finder and Explorer, checked on any system,
// and which programs a reveal starts.

#include "support/files.hpp"
#include "window/reveal.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using dalmiro::window::Command;

namespace {

// The path carries the two characters the literal escapes, a double quote and a backslash: each
// gains a backslash in front, so "2023"\x turns into \"2023\"\\x inside the script. Accented
// letters pass through unchanged.
TEST(RevealMacos, PathBecomesAnAppleScriptLiteral) {
    const std::vector<dalmiro::window::Command> commands =
        dalmiro::window::macos_reveal_commands("/Users/ana/F29 \"2023\"\\x/Kestrova.xlsx");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(
        commands[0],
        (dalmiro::window::Command{
            "osascript",
            {"-e", R"(tell application "Finder" to reveal POSIX file "/Users/ana/F29 \"2023\"\\x/Kestrova.xlsx")"}}));
    EXPECT_EQ(commands[1], (dalmiro::window::Command{"osascript", {"-e", R"(tell application "Finder" to activate)"}}));
    EXPECT_EQ(dalmiro::window::literal_applescript(R"(a"b\c)"), R"("a\"b\\c")");
    EXPECT_EQ(dalmiro::window::literal_applescript("/Users/ñandú/informe.xlsx"), "\"/Users/ñandú/informe.xlsx\"");
}

// The cases are plain text and need no such files. In the first, the doubled slash collapses, "."
// drops out and "c/.." cancels. In a relative path a surplus ".." has to stay: the first one in
// a/../../b.xlsx cancels "a", the second is kept. C:relativo gains no backslash after the colon,
// since that would make it a path from the drive's root.
TEST(RevealWindows, PathInNormalForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:/a//b/./c/../d.xlsx", R"(C:\a\b\d.xlsx)"},
        {R"(C:\Users\Ana\F29\Kestrova.xlsx)", R"(C:\Users\Ana\F29\Kestrova.xlsx)"},
        {"C:/x/../../y.xlsx", R"(C:\y.xlsx)"},  // cannot climb above the root
        {"a/../../b.xlsx", R"(..\b.xlsx)"},
        {"//servidor/datos/./F29//Kestrova.xlsx", R"(\\servidor\datos\F29\Kestrova.xlsx)"},
        {"C:relativo/./x.xlsx", R"(C:relativo\x.xlsx)"},
        {"./", "."},
    };
    for (const auto& [entry, expected] : cases)
        EXPECT_EQ(dalmiro::window::windows_normal_path(entry), expected) << entry;
}

// The quotes open after "/select," and enclose the path alone, so the spaces and the comma of
// "Cía, 50% (copia)" fall inside them.
TEST(RevealWindows, ExplorerCommandLineQuotesThePathWhole) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:/a//b/./c/../d.xlsx", R"(explorer.exe /select,"C:\a\b\d.xlsx")"},
        {"C:/Users/Ana/Declaraciones Año 2023 — Ñuñoa/Kestrova.xlsx",
         R"(explorer.exe /select,"C:\Users\Ana\Declaraciones Año 2023 — Ñuñoa\Kestrova.xlsx")"},
        {"C:/F29 & Cía, 50% (copia)/Kestrova.xlsx",
         R"(explorer.exe /select,"C:\F29 & Cía, 50% (copia)\Kestrova.xlsx")"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(dalmiro::window::explorer_select_command_line(path), expected) << path;
}

class RevealInFinder : public ::testing::Test {
protected:
    void SetUp() override { dalmiro::testing::write_file(file_, "x"); }

    // Records what would be started; `can_start` answers for every program.
    std::vector<dalmiro::window::Command> reveal(const std::string& path, const char* system, bool can_start = true) {
        // The callback fills this local list by reference, so the result counts on every start
        // happening before reveal_in_finder returns.
        std::vector<dalmiro::window::Command> started;
        dalmiro::window::reveal_in_finder(path, system, [&](const dalmiro::window::Command& c) {
            started.push_back(c);
            return can_start;
        });
        return started;
    }

    // Declaration order matters: folder_ is built from temp_, and file_ from folder_.
    dalmiro::testing::TempDir temp_{"dalmiro-revelar"};
    fs::path folder_ = temp_.path();
    std::string file_ = (folder_ / "Kestrova.xlsx").string();
};

TEST_F(RevealInFinder, StartsThePlatformProgramsOnlyForAnExistingEntry) {
    const std::vector<dalmiro::window::Command> mac = reveal(file_, "Darwin");
    ASSERT_EQ(mac.size(), 2u);
    // Index 0 holds "-e"; the script itself is index 1.
    EXPECT_EQ(mac[0].arguments[1],
              "tell application \"Finder\" to reveal POSIX file " + dalmiro::window::literal_applescript(file_));
    EXPECT_EQ(mac[1].arguments[1], "tell application \"Finder\" to activate");

    EXPECT_TRUE(reveal(file_, "Linux").empty());
    EXPECT_TRUE(reveal(file_, "Windows").empty());  // the shell's calls, not a program
    EXPECT_TRUE(reveal((folder_ / "no-existe.xlsx").string(), "Darwin").empty());
}

TEST_F(RevealInFinder, MacosUsesTheAbsoluteNormalisedPath) {
    // On POSIX systems "sub/.." resolves only if sub exists, so without this directory the path as
    // typed would lead nowhere.
    fs::create_directory(folder_ / "sub");
    const fs::path anterior = fs::current_path();
    fs::current_path(folder_);
    const std::vector<dalmiro::window::Command> mac = reveal("./sub/../Kestrova.xlsx", "Darwin");
    // The working directory belongs to the whole process. It is restored before the assertions
    // because a failing ASSERT_EQ leaves the test at once, and later tests would then run inside
    // the temporary folder.
    fs::current_path(anterior);
    ASSERT_EQ(mac.size(), 2u);
    EXPECT_EQ(mac[0].arguments[1], "tell application \"Finder\" to reveal POSIX file " +
                                       dalmiro::window::literal_applescript((folder_ / "Kestrova.xlsx").string()));
}

// The recorder notes a command before answering, so the refused first one still counts: a size of
// 1 means that the activate command was never tried.
TEST_F(RevealInFinder, NoActivateWhenTheFirstProgramCannotStart) {
    EXPECT_EQ(reveal(file_, "Darwin", false).size(), 1u);
}

}  // namespace
