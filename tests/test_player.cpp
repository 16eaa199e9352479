// The live player over both libraries, without a sound device: it renders by
// a clock the test moves, so each poll's report, heard sample, pause, seek
// and the end of the song can be checked against a second copy of the song
// rendered alongside. Two-position songs in every format, each position a
// pattern at speed 1, so that a song lasts a few seconds.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "itwriter.h"
#include "modwriter.h"
#include "module/module.h"
#include "playback/player.h"
#include "playback/song.h"
#include "playback/sound_format.h"
#include "s3mwriter.h"
#include "xmwriter.h"

namespace {

// Shared by the fixture and its tests. The tests alone move it, so no real time passes while they
// run; SetUp puts it back to one second for each test.
long long fake_now;  // microseconds
long long fake_clock() { return fake_now; }

// The first microsecond at which the clock has reached sample `n`.
long long time_of_sample(long long n) { return (n * 1000000 + LIVE_SAMPLE_RATE - 1) / LIVE_SAMPLE_RATE; }

const int SLICE = 128;  // the player's slice: a report is noted after each

// 256 samples of a sine peaking at 90, inside the range of int8_t. A period that divides 256 makes
// the sample's end meet its start: at 32 it holds 8 whole waves, so looping it gives an even tone.
std::vector<int8_t> tone(int period)
{
    std::vector<int8_t> data;
    for (int i = 0; i < 256; i++)
        data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / period)));
    return data;
}

// The tag must be four characters, so beyond "M.K." this holds for one-digit channel counts: 8
// gives "8CHN". At speed 1 and the format's default tempo of 125 a row lasts 20 ms, so the two
// patterns' 128 rows take 2.56 seconds.
std::vector<unsigned char> mod_song(int channels)
{
    MW_MODULE m;
    m.channels = channels;
    m.tag = channels == 4 ? "M.K." : std::to_string(channels) + "CHN";
    m.samples[0].name = "tone";
    m.samples[0].data = tone(32);
    m.samples[0].loop_length = 256;
    m.order = {0, 1};
    m.patterns.resize(2);
    // A note every fourth row, on the next channel each time: with 4 channels, rows 0, 4, 8 and 12
    // use channels 0 to 3 and row 16 is back at channel 0.
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < 64; r += 4)
            m.patterns[p].cell[r][r / 4 % channels] = mw_cell(p ? "E-2" : "C-2", 1);
    // Has to follow the loop, whose assignment to row 0, channel 0 replaces the whole cell and
    // would drop the effect.
    m.patterns[0].cell[0][0].effect = 0xF, m.patterns[0].cell[0][0].param = 1;  // speed 1
    return mw_build(m);
}

// The positions have 48 and 80 rows, so a row count fixed at 64 would show up as a wrong position.
std::vector<unsigned char> xm_song()
{
    XW_MODULE m;
    m.channels = 2;
    m.speed = 1;
    m.order = {0, 1};
    m.patterns = {xw_pattern(48, 2), xw_pattern(80, 2)};
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < m.patterns[p].rows; r += 4)
            m.patterns[p].at(r, r / 4 % 2) = xw_cell("C-4", 1);
    m.instruments = {xw_tone("tone", 32)};
    return xw_build(m);
}

std::vector<unsigned char> s3m_song()
{
    S3W_MODULE m;
    S3W_SAMPLE sample;
    sample.name = "tone";
    sample.data = tone(32);
    m.samples = {sample};
    m.speed = 1;
    m.order = {0, 1};
    m.patterns.resize(2);
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < 64; r += 4)
            m.patterns[p].cell[r][r / 4 % 2] = s3w_cell(p ? "E-4" : "C-4", 1);
    return s3w_build(m);
}

std::vector<unsigned char> it_song()
{
    ITW_MODULE m;
    ITW_SAMPLE sample;
    sample.name = "tone";
    sample.data = tone(32);
    m.samples = {sample};
    m.speed = 1;
    // 255 is the format's end-of-song mark in the order list, not a third pattern.
    m.order = {0, 1, 255};
    m.patterns = {ITW_PATTERN(32), ITW_PATTERN(100)};
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < m.patterns[p].rows; r += 4)
            m.patterns[p].at(r, r / 4 % 2) = itw_cell("C-5", 1);
    return itw_build(m);
}

// `name` serves both as the file's extension and as part of the test's name; `library` is the one
// SetUp expects song_open to choose.
struct FORMAT_CASE {
    const char *name;
    std::vector<unsigned char> (*build)();
    SONG_LIBRARY library;
};

// MOD stands here twice because the channel count decides the library: four channels go to DUMB,
// eight to OpenMPT.
const FORMAT_CASE formats[] = {
    {"xm", xm_song, SONG_LIBRARY_OPENMPT},
    {"it", it_song, SONG_LIBRARY_OPENMPT},
    {"s3m", s3m_song, SONG_LIBRARY_OPENMPT},
    {"mod", [] { return mod_song(4); }, SONG_LIBRARY_DUMB},
    {"mod", [] { return mod_song(8); }, SONG_LIBRARY_OPENMPT},
};

class Player : public ::testing::TestWithParam<FORMAT_CASE> {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time from writing to each other's
        // file.
        path = testing::TempDir() + "sivrel-player-" + std::to_string(getpid()) + "." + GetParam().name;
        ASSERT_TRUE(mw_write_bytes(path.c_str(), GetParam().build())) << strerror(errno);
        char reason[512];
        mod = module_read(path.c_str(), reason, sizeof reason);
        ASSERT_NE(mod, nullptr) << reason;
        reference = song_open(mod, path.c_str(), LIVE_SAMPLE_RATE, LIVE_SOUND_CHANNELS, reason, sizeof reason);
        ASSERT_NE(reference, nullptr) << reason;
        ASSERT_EQ(song_library(reference), GetParam().library);
        // Must equal `start`, from which poll_at works out its times, and must be set before
        // player_start.
        fake_now = 1000000;
        player.now = fake_clock;
        ASSERT_TRUE(player_open(&player, mod, path.c_str(), reason, sizeof reason)) << reason;
        player_start(&player, false);
    }
    void TearDown() override
    {
        // The player and the reference were both opened from `mod`, so they are closed before it
        // is freed.
        player_close(&player);
        song_close(reference);
        module_free(mod);
        std::remove(path.c_str());
    }
    // Moves the clock to sample `n` of the song (counted from the start,
    // without the pauses), polls, and renders the reference as far.
    // The clock goes there in steps of a third of a second at most, as a
    // frame loop would move it.
    PLAYER_REPORT poll_at(long long n)
    {
        const long long most = 128 * SLICE;
        // Polls at multiples of 16384 samples short of `n`: for 40000 that is 16384 and 32768,
        // with the last poll below. An `n` of 16384 or less needs no step in between.
        for (long long at = most; at < n; at += most) {
            fake_now = start + paused + time_of_sample(at);
            player_poll(&player);
        }
        fake_now = start + paused + time_of_sample(n);
        std::vector<int16_t> scratch(SLICE);
        // The last piece is cut to what remains, so the reference stops exactly at `n`. It only
        // goes forward: a smaller `n` than before leaves it where it was.
        while (song_rendered(reference) < n)
            song_render(reference, scratch.data(), (long)std::min<long long>(SLICE, n - song_rendered(reference)));
        return player_poll(&player);
    }
    std::string path;
    MODULE *mod = nullptr;
    SONG *reference = nullptr;
    PLAYER player = player_none();
    // `paused` is the total length of pauses in microseconds; a test that pauses must add it here
    // itself, or poll_at aims too early.
    long long start = 1000000, paused = 0;
};

bool same_position(const PLAYER_REPORT &a, const PLAYER_REPORT &b) { return a.order == b.order && a.row == b.row; }

TEST_P(Player, ReportsThePositionAndTheSampleHeard)
{
    // A whole number of slices, so each `n` falls where a report is noted and the reference stands
    // at the same boundary.
    const long long step = 37 * SLICE;  // a little over a tenth of a second
    int orders_seen = 0, last_order = -1;
    for (long long n = 0; n < 3 * LIVE_SAMPLE_RATE; n += step) {
        SCOPED_TRACE("sample " + std::to_string(n));
        PLAYER_REPORT heard = poll_at(n);
        ASSERT_EQ(player_heard_sample(&player), n);
        PLAYER_REPORT played = song_report(reference);
        ASSERT_TRUE(same_position(heard, played)) << "order " << heard.order << " row " << heard.row << ", played "
                                                  << played.order << " row " << played.row;
        EXPECT_EQ(heard.speed, played.speed);
        EXPECT_EQ(heard.tempo, played.tempo);
        EXPECT_GE(player_heard_row_samples(&player), 0);
        // Counts changes of order; starting from -1, the first position counts as one, so 2 means
        // the song has moved on.
        orders_seen += heard.order != last_order;
        last_order = heard.order;
    }
    EXPECT_GE(orders_seen, 2) << "the song moves on to its second position";
}

TEST_P(Player, PauseHoldsTheHeardPosition)
{
    PLAYER_REPORT before = poll_at(40 * SLICE);
    player_pause(&player);
    // Moves the clock directly, since poll_at would also render the reference, which has to stay
    // at sample 5120 with the paused player.
    fake_now += 2000000;
    PLAYER_REPORT held = player_poll(&player);
    EXPECT_EQ(player_heard_sample(&player), 40 * SLICE);
    EXPECT_TRUE(same_position(held, before));
    player_resume(&player);
    paused = 2000000;
    poll_at(80 * SLICE);
    EXPECT_EQ(player_heard_sample(&player), 80 * SLICE) << "the song goes on from where it stopped";
    EXPECT_TRUE(same_position(song_report(reference), player_poll(&player)));
}

TEST_P(Player, SeekLandsOnTheOrder)
{
    poll_at(10 * SLICE);
    ASSERT_TRUE(player_seek_order(&player, 1));
    PLAYER_REPORT landed = player_poll(&player);
    EXPECT_EQ(landed.order, 1);
    EXPECT_EQ(landed.row, 0);
    // The reference was not moved by the seek, so only the order is checked. In the MOD songs 100
    // ms is 5 rows of 64, well within the second position.
    fake_now += 100000;
    EXPECT_EQ(player_poll(&player).order, 1) << "and plays on from there";
    EXPECT_FALSE(player_seek_order(&player, mod->song_length)) << "past the song";
    EXPECT_FALSE(player_seek_order(&player, -1));
    EXPECT_EQ(player_poll(&player).order, 1);
}

TEST_P(Player, TheEndIsSignalledOnceTheSongStartsOver)
{
    // The checks stand 4 slices, 512 samples, either side of this length, which leaves room for a
    // small difference between the computed length and the rendered end.
    const long long length = (long long)std::llround(song_seconds(reference) * LIVE_SAMPLE_RATE);
    ASSERT_GT(length, LIVE_SAMPLE_RATE) << "a song of seconds";
    poll_at(length - 4 * SLICE);
    EXPECT_FALSE(player_song_ended(&player));
    poll_at(length + 4 * SLICE);
    EXPECT_TRUE(player_song_ended(&player));
    EXPECT_GE(player_poll(&player).order, 0) << "and it plays on";
    poll_at(2 * length + 4 * SLICE);
    EXPECT_TRUE(player_song_ended(&player)) << "it stays signalled";

    // The next song in the same record starts clean.
    char reason[512];
    ASSERT_TRUE(player_open(&player, mod, path.c_str(), reason, sizeof reason)) << reason;
    player_start(&player, false);
    EXPECT_FALSE(player_song_ended(&player));
    PLAYER_REPORT first = player_poll(&player);
    EXPECT_EQ(first.order, 0);
    // The clock was not set back, so 0 shows that the count begins at the new start.
    EXPECT_EQ(player_heard_sample(&player), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, Player, ::testing::ValuesIn(formats),
                         [](const ::testing::TestParamInfo<FORMAT_CASE> &info) {
                             // Gives names such as "xm_openmpt_0" and "mod_dumb_3"; GoogleTest
                             // wants them unique and made of letters, digits and underscores.
                             return std::string(info.param.name) + "_" +
                                    (info.param.library == SONG_LIBRARY_DUMB ? "dumb" : "openmpt") + "_" +
                                    std::to_string(info.index);
                         });

// No song: the player reports nothing and refuses what needs a song.
TEST(PlayerWithoutSong, ReportsNoPlayer)
{
    // Never opened, and `now` is left as player_none sets it; each call below has to cope with
    // that, with -1 standing for no position.
    PLAYER player = player_none();
    player_start(&player, false);
    PLAYER_REPORT r = player_poll(&player);
    EXPECT_EQ(r.order, -1);
    EXPECT_EQ(player_heard_row_samples(&player), -1);
    EXPECT_FALSE(player_seek_order(&player, 0));
    EXPECT_FALSE(player_song_ended(&player));
    player_close(&player);
}

}  // namespace
