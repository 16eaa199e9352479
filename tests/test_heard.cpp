// The history of the player's reports and the sample being heard: which
// report holds at a sample, and what the stream still has to play.
#include <gtest/gtest.h>

#include "playback/heard.h"

namespace {

// Builds short histories of player reports, each noted with the sample at which it was seen, and
// asks which report was in force at a given sample. The later tests check the arithmetic that
// yields such a sample: how much the stream still has queued, how much the device played since the
// voice last moved, and the sample heard that follows from what was rendered and queued. These are
// plain calls on numbers, with no sound device.
PLAYER_REPORT at(int order, int row, int tempo = 125, int speed = 6)
{
    PLAYER_REPORT r;
    r.tempo = tempo;
    r.speed = speed;
    r.order = order;
    r.row = row;
    return r;
}

// Rows 0, 1 and 2 of order 0 began at samples 0, 5292 and 10584; polls in
// between repeat the report they had.
REPORT_HISTORY three_rows()
{
    REPORT_HISTORY h;
    history_clear(&h);
    history_note(&h, at(0, 0), 0);
    history_note(&h, at(0, 0), 4096);
    // At tempo 125 a tick lasts 2.5 / 125 seconds, 882 samples at 44100 Hz, so a row of 6 ticks
    // takes 5292 samples and the next one begins at 10584.
    history_note(&h, at(0, 1), 5292);
    history_note(&h, at(0, 1), 8192);
    history_note(&h, at(0, 2), 10584);
    return h;
}

TEST(History, ReportInForceAtTheSampleHeard)
{
    REPORT_HISTORY h = three_rows();
    struct Case {
        const char *what;
        long long heard;
        int order, row;
        long long since;
    };
    const Case cases[] = {
        {"nothing heard yet", -1, -1, -1, -1},
        {"the first sample", 0, 0, 0, 0},
        {"a repeated report keeps its first sample", 4096, 0, 0, 0},
        {"the last sample before a row", 5291, 0, 0, 0},
        {"the row's first sample", 5292, 0, 1, 5292},
        {"past the newest report", 20000, 0, 2, 10584},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        long long since = -1;
        PLAYER_REPORT r = history_report_at(&h, c.heard, &since);
        EXPECT_EQ(r.order, c.order);
        EXPECT_EQ(r.row, c.row);
        EXPECT_EQ(since, c.since);
        // Before the first report the answer is a blank one, with order and row -1 and tempo 0.
        EXPECT_EQ(r.tempo, c.order < 0 ? 0 : 125);
    }
}

TEST(History, TempoOrSpeedChangeIsARecordOfItsOwn)
{
    REPORT_HISTORY h = three_rows();
    // Order and row stay as they were at 10584; the speed alone differs, and that must be enough
    // for a new record.
    history_note(&h, at(0, 2, 125, 3), 12000);
    EXPECT_EQ(history_report_at(&h, 11999).speed, 6);
    EXPECT_EQ(history_report_at(&h, 12000).speed, 3);
}

TEST(History, FullRingKeepsTheNewest)
{
    REPORT_HISTORY h;
    history_clear(&h);
    // Ten more than the ring holds, so reports 0 to 9 are pushed out and number 10, noted at
    // sample 1000, is the oldest left.
    const int rows = REPORT_HISTORY_RECORDS + 10;
    for (int r = 0; r < rows; r++)
        history_note(&h, at(r / 64, r % 64), 100LL * r);
    EXPECT_EQ(h.count, REPORT_HISTORY_RECORDS);
    PLAYER_REPORT newest = history_report_at(&h, 100LL * rows);
    EXPECT_EQ(newest.order * 64 + newest.row, rows - 1);
    PLAYER_REPORT oldest = history_report_at(&h, 100LL * 10);
    EXPECT_EQ(oldest.order * 64 + oldest.row, 10);
    // Older than anything kept: nothing can be said, so nothing is shown.
    EXPECT_EQ(history_report_at(&h, 100LL * 9).order, -1);
}

TEST(Heard, SamplesStillQueuedInTheStream)
{
    // A ring of two 4096-sample halves.
    struct Case {
        const char *what;
        long long rendered, position, queued;
    };
    // The count is the distance from the voice forward to the write point, modulo the ring. With
    // 12288 rendered the write point is 12288 % 8192 = 4096; the voice at 4106 gives -10, which
    // wraps to 8182. A distance of 0 means a full ring, 8192, once something has been rendered.
    const Case cases[] = {
        {"first half written while the voice plays it", 4096, 1000, 3096},
        {"both halves written, voice in the first", 8192, 3000, 5192},
        {"the newest half just begun", 12288, 4096 + 10, 8182},
        {"the ring wrapped many times", 8192 * 50 + 4096, 8000, 4288},
        {"both halves just written, voice at the start: a full ring", 8192, 0, 8192},
        {"a full ring after many turns", 8192 * 7 + 4096, 4096, 8192},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stream_samples_queued(c.rendered, c.position, 8192), c.queued);
    }
    EXPECT_EQ(stream_samples_queued(4096, 100, 0), 0) << "no ring";
    EXPECT_EQ(stream_samples_queued(0, 0, 8192), 0) << "nothing rendered";
}

// Between two moves of the voice the device plays on: the time since the last
// move counts, up to one fragment.
TEST(Heard, DevicePlaysOnBetweenMovesOfTheVoice)
{
    struct Case {
        const char *what;
        long long elapsed_microseconds, played;
    };
    // Whole samples, rounded down: 23200 microseconds at 44100 Hz are 1023.12 samples, so 1023.
    // Half a second would be 22050 and is cut to the fragment's 1024.
    const Case cases[] = {
        {"just moved", 0, 0},
        {"10 ms later", 10000, 441},
        {"a fragment's time, 23.2 ms, less a sample", 23200, 1023},
        {"longer than a fragment: the mixer is late, the device no fuller", 500000, 1024},
        {"a clock gone back", -5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(samples_played_since_voice_moved(c.elapsed_microseconds, 44100, 1024), c.played);
    }
    EXPECT_EQ(samples_played_since_voice_moved(10000, 44100, 0), 0) << "a driver without fragments";
}

TEST(Heard, NeverGoesBackNorBelowZero)
{
    EXPECT_EQ(heard_sample(8192, 5192, 0), 3000);
    EXPECT_EQ(heard_sample(8192, 5192, 3500), 3500) << "an unfed stream replaying old buffers";
    EXPECT_EQ(heard_sample(4096, 9000, -1000000), -4904) << "the song not heard yet";
}

}  // namespace
