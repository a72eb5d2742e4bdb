// Window placement and resource lookup: plain arithmetic and path choices.

#include "window/main_window.hpp"
#include "window/resources.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(CenteredGeometry, FloorHalvesAndKeepsNegativeOffsets) {
    struct Case {
        int screen_width, screen_height, width, height;
        int x, y;
    };
    const Case cases[] = {
        {900, 800, 550, 700, 175, 50},
        {900, 800, 600, 720, 150, 40},
        {500, 800, 550, 700, -25, 50},  // narrower screen
        {500, 600, 600, 720, -50, -60},
        {1366, 768, 551, 701, 408, 34},  // 683 - 275, 384 - 350: both halves rounded down
        {1, 1, 3, 3, -1, -1},
    };
    for (const Case& c : cases) {
        const dalmiro::window::Geometry g =
            dalmiro::window::centred_geometry(c.screen_width, c.screen_height, c.width, c.height);
        EXPECT_EQ(g.width, c.width) << c.screen_width << "x" << c.screen_height;
        EXPECT_EQ(g.height, c.height) << c.screen_width << "x" << c.screen_height;
        EXPECT_EQ(g.x, c.x) << c.screen_width << "x" << c.screen_height;
        EXPECT_EQ(g.y, c.y) << c.screen_width << "x" << c.screen_height;
    }
}

TEST(ResourceFolder, BundleThenInstallThenWorkingDirectory) {
    struct Case {
        const char* program;
        bool is_macos;
        std::set<std::string> existing;
        const char* expected;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        const fs::path dir = dalmiro::window::resource_folder(
            c.program, "/cwd", c.is_macos, [&](const fs::path& p) { return c.existing.count(p.generic_string()) > 0; });
        EXPECT_EQ(dir.generic_string(), c.expected) << c.program;
    }
}

TEST(ResourcePath, JoinsTheWorkingDirectoryWithoutAnApplication) {
    EXPECT_EQ(fs::path(dalmiro::window::resource_path("icon.png")), fs::current_path() / "icon.png");
}

}  // namespace
