// The window's size, scale and bars for each screen, and its title.
#include <gtest/gtest.h>

#include "app/window_plan.h"

namespace {

TEST(WindowPlan, ScaleAndBarsForEachScreen)
{
    struct Case {
        int desktop_w, desktop_h, asked;
        bool full_screen;
        WINDOW_PLAN expected;
    } cases[] = {
        // A window at the largest scale that leaves room for a title bar.
        {1920, 1080, 0, false, {1280, 960, 2, 0, 0}},
        {1280, 1024, 0, false, {1280, 960, 2, 0, 0}},
        {1280, 960, 0, false, {640, 480, 1, 0, 0}},   // 960 high leaves no room for the title
        {2560, 1440, 0, false, {1280, 960, 2, 0, 0}},
        {3840, 2160, 0, false, {2560, 1920, 4, 0, 0}},
        {7680, 4320, 0, false, {2560, 1920, 4, 0, 0}},  // at most LIVE_MOST_SCALE
        {800, 600, 0, false, {640, 480, 1, 0, 0}},
        {320, 200, 0, false, {640, 480, 1, 0, 0}},    // smaller than the scene: still 1
        {0, 0, 0, false, {640, 480, 1, 0, 0}},        // desktop unknown
        // A scale asked for is kept, fitting or not.
        {1920, 1080, 1, false, {640, 480, 1, 0, 0}},
        {1920, 1080, 3, false, {1920, 1440, 3, 0, 0}},
        // Full screen: the desktop, the scene centred at the largest whole scale.
        {1920, 1080, 0, true, {1920, 1080, 2, 320, 60}},
        {1920, 1080, 1, true, {1920, 1080, 2, 320, 60}},
        {1280, 960, 0, true, {1280, 960, 2, 0, 0}},   // no title bar: 2 fills it exactly
        {1366, 768, 0, true, {1366, 768, 1, 363, 144}},
        {3840, 2160, 0, true, {3840, 2160, 4, 640, 120}},
        {640, 480, 0, true, {640, 480, 1, 0, 0}},
        {0, 0, 0, true, {640, 480, 1, 0, 0}},         // unknown: a window
        {320, 200, 0, true, {640, 480, 1, 0, 0}},     // too small for the scene: a window
    };
    for (const Case &c : cases) {
        WINDOW_PLAN p = window_plan(c.desktop_w, c.desktop_h, c.asked, c.full_screen);
        EXPECT_EQ(p.width, c.expected.width) << c.desktop_w << "x" << c.desktop_h << " asked " << c.asked
                                             << (c.full_screen ? " full screen" : "");
        EXPECT_EQ(p.height, c.expected.height) << c.desktop_w << "x" << c.desktop_h;
        EXPECT_EQ(p.scale, c.expected.scale) << c.desktop_w << "x" << c.desktop_h << " asked " << c.asked;
        EXPECT_EQ(p.x, c.expected.x) << c.desktop_w << "x" << c.desktop_h;
        EXPECT_EQ(p.y, c.expected.y) << c.desktop_w << "x" << c.desktop_h;
    }
}

TEST(WindowPlan, TitleNamesTheSongAndItsFile)
{
    struct Case {
        std::string title;
        const char *path;
        const char *expected;
    } cases[] = {
        {"Song Title", "/music/file.xm", "Song Title - file.xm - sivrel"},
        {std::string("  padded\0\0\0\0", 12), "file.mod", "padded - file.mod - sivrel"},
        {std::string("cut\0rest", 8), "a/b/c.it", "cut - c.it - sivrel"},
        {"", "x.s3m", "x.s3m - sivrel"},
        {"    ", "x.s3m", "x.s3m - sivrel"},
        {"caf\xe9 \x01", "dir/\xff.xm", "caf? ? - ?.xm - sivrel"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(window_title(c.title, c.path), c.expected);
}

}  // namespace
