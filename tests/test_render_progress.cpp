// The offline renderer's progress line: its wording and when one is due.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/progress.h"

TEST(Progress, LineShowsPercentVideoTimeSpeedAndTimeLeft)
{
    // At 60 frames a second, 60 of 36000 frames are one second of video made in 4 seconds, a speed
    // of 0.25 printed as 0.2x. The time left comes from the unrounded speed: 599 seconds remain,
    // times 4 is 2396, or 39:56.
    struct {
        long done, total;
        double elapsed;
        std::string line;
    } cases[] = {
        {1800, 3600, 10.0, " 50%  0:30 of 1:00  speed 3.0x  0:10 left"},
        {0, 3600, 0.0, "  0%  0:00 of 1:00  speed --  -- left"},
        {60, 36000, 4.0, "  0%  0:01 of 10:00  speed 0.2x  39:56 left"},
        {3600, 3600, 12.5, "100%  1:00 of 1:00  speed 4.8x  0:00 left"},
        {5000, 3600, 12.5, "100%  1:00 of 1:00  speed 4.8x  0:00 left"},  // clamped
        {-5, 3600, 1.0, "  0%  0:00 of 1:00  speed --  -- left"},
        {0, 0, 1.0, "  0%  0:00 of 0:00  speed --  -- left"},
    };
    for (const auto &c : cases) {
        char buf[160];
        EXPECT_EQ(std::string(progress_format(buf, sizeof buf, c.done, c.total, c.elapsed)), c.line)
            << c.done << "/" << c.total;
    }
}

TEST(Progress, WithoutATerminalOneLineEachTenPercent)
{
    // 7 has fewer frames than tenths, and 3601 does not divide by ten.
    for (long total : {600L, 7L, 3601L}) {
        PROGRESS p;
        p.terminal = false;
        std::vector<long> shown_at;
        for (long done = 0; done <= total; done++)
            if (progress_due(&p, done, total, 0.0)) {
                shown_at.push_back(done);
                // Rounds down, so a frame that passes two tenths at once records the later: frame
                // 3 of 7 gives 4.
                p.tenths_shown = (int)(done * 10 / total);
            }
        std::vector<long> want;
        for (int tenth = 1; tenth <= 10; tenth++) {
            long first = (tenth * total + 9) / 10;  // first frame at or past that tenth
            // With 7 frames, tenths 3 and 4 both start at frame 3, which is due only once.
            if (want.empty() || want.back() != first)
                want.push_back(first);
        }
        EXPECT_EQ(shown_at, want) << total << " frames";
    }
}

TEST(Progress, OnATerminalAtMostFourTimesASecondAndAtTheEnd)
{
    PROGRESS p;
    p.terminal = true;
    p.last_shown = 10.0;
    EXPECT_FALSE(progress_due(&p, 100, 600, 10.1));
    // Exactly a quarter second after last_shown already counts as due.
    EXPECT_TRUE(progress_due(&p, 100, 600, 10.25));
    EXPECT_TRUE(progress_due(&p, 600, 600, 10.05));
}
