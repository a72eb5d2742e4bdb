// The state file: where it lives, how it is read, and the exact bytes written.

#include "support/files.hpp"
#include "window/state_file.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using dalmiro::testing::file_bytes;
using dalmiro::testing::TempDir;
using dalmiro::testing::write_file;

// Pins down how the last chosen folder is kept in a small JSON file, comparing whole files byte
// for byte so that a change in spacing, escaping or member order fails. The serializer and the
// per-system folder rule are called directly with literal arguments. The fixture's tests work
// inside a temporary folder, and GoogleTest builds a new fixture object for each test, so no state
// file carries over between them.
class StateFile : public ::testing::Test {
protected:
    TempDir temp_{"dalmiro-estado"};
    fs::path folder_ = temp_.path();
    // Members initialize in declaration order, so temp_ must come before folder_, and folder_
    // before this path. It only names the file; a test or a save has to create it.
    fs::path file_ = folder_ / "estado.json";
};

TEST(JsonAscii, OneLineWithBlanksAfterSeparatorsAndEscapedText) {
    const auto j = nlohmann::ordered_json::parse(
        R"({"z": 1, "a": [true, null, 2.5, -3, {}, []], "t": "a/b \"c\" \\ \n\t\r\b\f \u0001 \u007f ó € 😀", "o": {"k": "v"}})");
    // Characters up to U+FFFF take one escape, larger ones a surrogate pair: 😀 is U+1F600, less
    // 0x10000 leaves 0xF600, whose upper ten bits 0x3D and lower ten 0x200 give d83d and de00.
    // U+007F is escaped although it is ASCII, while the slash stays bare.
    EXPECT_EQ(
        dalmiro::window::json_ascii(j),
        R"({"z": 1, "a": [true, null, 2.5, -3, {}, []], "t": "a/b \"c\" \\ \n\t\r\b\f \u0001 \u007f \u00f3 \u20ac \ud83d\ude00", "o": {"k": "v"}})");
    EXPECT_EQ(dalmiro::window::json_ascii(nlohmann::ordered_json::object()), "{}");
}

TEST(JsonAscii, RefusesTextThatIsNotUtf8) {
    // 0xFF occurs nowhere in UTF-8; 0xC3 below opens a two-byte sequence that the string ends
    // before completing.
    EXPECT_THROW(dalmiro::window::json_ascii(nlohmann::ordered_json(std::string("a\xff"))), std::exception);
    EXPECT_THROW(dalmiro::window::json_ascii(nlohmann::ordered_json(std::string("a\xc3"))), std::exception);
}

TEST(UserDataFolder, PerSystem) {
    const fs::path cwd = "/trabajo";
    // The fourth argument must leave no trace in the Darwin and Windows results; on Linux it is
    // the base folder.
    EXPECT_EQ(dalmiro::window::user_data_folder("Darwin", "/Users/ana", nullptr, cwd),
              fs::path("/Users/ana/Library/Application Support/Kestrova"));
    EXPECT_EQ(dalmiro::window::user_data_folder("Windows", nullptr, "C:/Users/ana/AppData/Local", cwd),
              fs::path("C:/Users/ana/AppData/Local") / "Kestrova");
    // Without a base the result is relative, even though a fourth argument is given here.
    EXPECT_EQ(dalmiro::window::user_data_folder("Windows", nullptr, nullptr, cwd), fs::path(".") / "Kestrova");
    EXPECT_EQ(dalmiro::window::user_data_folder("Linux", "/home/ana", nullptr, "/home/ana/.local/share"),
              fs::path("/home/ana/.local/share/Kestrova"));
    EXPECT_EQ(dalmiro::window::user_data_folder("Linux", "/home/ana", nullptr, ""), fs::path(".") / "Kestrova");
}

#if !defined(__APPLE__) && !defined(_WIN32)
// Started from any folder, the program keeps its state in the user's data
// folder (XDG_DATA_HOME when set), made when missing, never in the working
// directory.
TEST_F(StateFile, StatePathUsesTheUsersDataFolderNotTheWorkingDirectory) {
    const fs::path data = folder_ / "datos de ana";
    const char* previous_xdg = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv; nullopt keeps "unset"
    // distinct from "set but empty".
    const std::optional<std::string> saved = previous_xdg ? std::optional<std::string>(previous_xdg) : std::nullopt;
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const fs::path anterior = fs::current_path();
    // Moving into the temporary folder makes a state file written to the working directory visible
    // to the last check.
    fs::current_path(folder_);
    const std::string path = dalmiro::window::find_state_path();
    fs::current_path(anterior);
    if (saved)
        setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(fs::path(path), data / "Kestrova" / "dalmiro_estado.json");
    EXPECT_TRUE(fs::is_directory(data / "Kestrova"));
    // The variable is already restored here, so this must be the path found earlier, not one
    // worked out anew.
    EXPECT_EQ(dalmiro::window::current_state_path(), path);
    EXPECT_FALSE(fs::exists(folder_ / "dalmiro_estado.json"));
}
#endif

TEST_F(StateFile, FirstChoiceCreatesTheFileWithTheSingleMember) {
    ASSERT_TRUE(dalmiro::window::save_last_folder(file_.string(), "/datos/F29"));
    EXPECT_EQ(file_bytes(file_), R"({"ultima_ruta": "/datos/F29"})");
    EXPECT_EQ(dalmiro::window::read_last_folder(file_.string()), "/datos/F29");
}

TEST_F(StateFile, OtherMembersKeepTheirValuesAndOrder) {
    write_file(
        file_,
        "{\n  \"tema\": \"oscuro\",\n  \"ultima_ruta\": \"/viejo\",\n  \"n\": [1, 2.0, {\"x\": null}],\n  \"é\": "
        "\"ñ\"\n}\n");
    ASSERT_TRUE(dalmiro::window::save_last_folder(file_.string(), "/nuevo"));
    // The file is rewritten on one line, yet 2.0 must not become 2, and the replaced member stays
    // second.
    EXPECT_EQ(file_bytes(file_),
              R"({"tema": "oscuro", "ultima_ruta": "/nuevo", "n": [1, 2.0, {"x": null}], "\u00e9": "\u00f1"})");

    write_file(file_, R"({"a": 1})");
    ASSERT_TRUE(dalmiro::window::save_last_folder(file_.string(), "/nuevo"));
    EXPECT_EQ(file_bytes(file_), R"({"a": 1, "ultima_ruta": "/nuevo"})");  // a new member comes last
}

TEST_F(StateFile, WhatIsNotAJsonObjectIsNeverOverwritten) {
    const std::string contents[] = {"no es json", R"(["/a", "/b"])", "\"texto\"", "", "{\"a\": 1,"};
    for (const std::string& content : contents) {
        write_file(file_, content);
        EXPECT_FALSE(dalmiro::window::save_last_folder(file_.string(), "/nuevo")) << content;
        EXPECT_EQ(file_bytes(file_), content);
        EXPECT_EQ(dalmiro::window::read_last_folder(file_.string()), std::nullopt);
    }
    // The one entry is file_ itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(StateFile, NonAsciiPathsRoundTrip) {
    const std::string path = "/home/ana/Declaraciones año 2023/camión 🚚";
    ASSERT_TRUE(dalmiro::window::save_last_folder(file_.string(), path));
    EXPECT_EQ(file_bytes(file_),
              R"({"ultima_ruta": "/home/ana/Declaraciones a\u00f1o 2023/cami\u00f3n \ud83d\ude9a"})");
    EXPECT_EQ(dalmiro::window::read_last_folder(file_.string()), path);
}

TEST_F(StateFile, ReadingGivesNoFolderOnEveryFailure) {
    EXPECT_EQ(dalmiro::window::read_last_folder((folder_ / "falta.json").string()), std::nullopt);
    // An empty path counts as no folder, just like a wrong type, an absent member or a non-object.
    const std::string contents[] = {R"({"ultima_ruta": ""})", R"({"ultima_ruta": 5})", R"({"otra": "/x"})",
                                    R"({"ultima_ruta": null})", "[]"};
    for (const std::string& content : contents) {
        write_file(file_, content);
        EXPECT_EQ(dalmiro::window::read_last_folder(file_.string()), std::nullopt) << content;
    }
    write_file(file_, R"({"ultima_ruta": "C:/Users/Ana/Documents/F29", "x": 1})");
    EXPECT_EQ(dalmiro::window::read_last_folder(file_.string()), "C:/Users/Ana/Documents/F29");
}

TEST_F(StateFile, UnwritableFolderFailsQuietly) {
    // Saving does not create the parent folder; it reports false, and an exception would fail the
    // test.
    EXPECT_FALSE(dalmiro::window::save_last_folder((folder_ / "no-existe" / "estado.json").string(), "/x"));
}

}  // namespace
