// Window placement and resource lookup: plain arithmetic and path choices.

#include "window/command_line.hpp"
#include "window/layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(FittedSize, AWindowAndItsFrameNeverOutgrowTheScreensFreeArea) {
    struct Case {
        QSize wanted, available, frame, fitted;
    };
    const Case cases[] = {
        {{980, 740}, {1400, 1000}, {2, 32}, {980, 740}},  // room to spare
        {{980, 740}, {1366, 768}, {2, 32}, {980, 736}},  // the title bar takes its share
        {{980, 740}, {1366, 740}, {2, 32}, {980, 708}},  // a panel too
        {{980, 740}, {800, 600}, {0, 0}, {800, 600}},  // narrow and low
        {{550, 700}, {1366, 768}, {2, 40}, {550, 700}},  {{980, 740}, {0, 0}, {2, 32}, {980, 740}},  // no screen known
    };
    for (const Case& c : cases)
        EXPECT_EQ(dalmiro::window::fitted_size(c.wanted, c.available, c.frame), c.fitted)
            << c.available.width() << "x" << c.available.height();
}

}  // namespace
