// Header and sample fields no tracker writes, in the formats libopenmpt
// plays: shown as the trackers play them, and the song plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "song_fixture.h"

namespace {

// The value of the header line `key` of `mod`'s dump; "" when it has none.
std::string header_fact(const MODULE *mod, const std::string &key)
{
    for (const std::string &line : mod->header_lines)
        if (line.rfind(key + ": ", 0) == 0)
            return line.substr(key.size() + 2);
    return "";
}

}  // namespace

// A sample longer than the file could hold is shown unreadable, and the song
// still plays.
TEST(Song, SampleLongerThanTheFileCouldHoldIsUnreadableAndTheSongPlays)
{
    for (ITW_PACKING packing : {ITW_RAW, ITW_IT214}) {
        SCOPED_TRACE(packing == ITW_RAW ? "raw" : "compressed");
        ITW_MODULE m = it_song();
        m.samples[0].packing = packing;
        std::vector<unsigned char> bytes = itw_build(m);
        auto header = std::search(bytes.begin(), bytes.end(), std::begin("IMPS"), std::end("IMPS") - 1);
        ASSERT_NE(header, bytes.end());
        header[0x30] = 0x2C, header[0x31] = 0xFF, header[0x32] = 0xFF, header[0x33] = 0xFF;  // frames
        PLAYED heard = play(bytes, 1.0);
        ASSERT_NE(heard.mod, nullptr) << heard.reason;
        EXPECT_FALSE(heard.mod->samples[0].readable);
        EXPECT_FALSE(heard.sound.empty()) << "the player refused it";
        module_free(heard.mod);
    }
}

// A header speed or tempo of 0 is shown as speed 6 or tempo 125, what the
// trackers start a song at, and an XM tempo past 255 as 255; the song plays
// and its rows go by (at the pace its player gives them, which the clock
// follows).
TEST(Song, ZeroSpeedOrTempoIsShownAtTheDefaultsAndPlays)
{
    struct Case {
        const char *format;
        int speed, tempo, played_speed, played_tempo;
    };
    const Case cases[] = {
        {"XM", 0, 125, 6, 125},  {"XM", 6, 0, 6, 125},    {"XM", 0, 0, 6, 125},      {"S3M", 0, 125, 6, 125},
        {"S3M", 6, 0, 6, 125},   {"S3M", 0, 0, 6, 125},   {"IT", 0, 125, 6, 125},    {"IT", 6, 0, 6, 125},
        {"IT", 0, 0, 6, 125},    {"XM", 6, 256, 6, 255},  {"XM", 6, 300, 6, 255},
    };
    auto build = [](const std::string &format, int speed, int tempo) {
        if (format == "XM") {
            XW_MODULE m = xm_song(64);
            m.speed = speed, m.tempo = tempo;
            return xw_build(m);
        }
        if (format == "S3M") {
            S3W_MODULE m = s3m_song();
            m.speed = speed, m.tempo = tempo;
            return s3w_build(m);
        }
        ITW_MODULE m = it_song();
        m.speed = speed, m.tempo = tempo;
        return itw_build(m);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " speed " + std::to_string(c.speed) + " tempo " +
                     std::to_string(c.tempo));
        PLAYED odd = play(build(c.format, c.speed, c.tempo));
        ASSERT_NE(odd.mod, nullptr) << odd.reason;
        EXPECT_EQ(header_fact(odd.mod, "Speed"), std::to_string(c.played_speed));
        EXPECT_EQ(header_fact(odd.mod, "Tempo"), std::to_string(c.played_tempo));
        ASSERT_FALSE(odd.sound.empty()) << "the player refused it";
        EXPECT_GT(loudness(odd.sound), 50);
        EXPECT_GT(row_after(odd, 1.0), 0) << "the rows go by";
        module_free(odd.mod);
    }
}

// A sample rate of 0 is shown as 8363, what the trackers play it as, and one
// past 9,999,999 as 9,999,999, the most they set; the song plays.
TEST(Song, SampleRateOfZeroOrPastTheTrackersIsShownAsTheyPlayItAndPlays)
{
    struct Case {
        const char *format;
        uint32_t stored, played;
    };
    const Case cases[] = {
        {"S3M", 0, 8363},
        {"S3M", 0xFFFFFFFF, 9999999},
        {"IT", 0, 8363},
        {"IT", 0xFFFFFFFF, 9999999},
    };
    auto build = [](const std::string &format, uint32_t rate) {
        if (format == "S3M") {
            S3W_MODULE m = s3m_song();
            for (S3W_SAMPLE &s : m.samples)
                s.c2spd = (int)rate;
            return s3w_build(m);
        }
        ITW_MODULE m = it_song();
        m.samples[0].c5speed = (int)rate;
        return itw_build(m);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " rate " + std::to_string(c.stored));
        PLAYED odd = play(build(c.format, c.stored));
        ASSERT_NE(odd.mod, nullptr) << odd.reason;
        EXPECT_EQ(odd.mod->samples[0].middle_c_rate, c.played);
        EXPECT_FALSE(odd.sound.empty()) << "the player refused it";
        module_free(odd.mod);
    }
}
