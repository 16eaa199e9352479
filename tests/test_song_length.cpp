// The song's length where pattern loops nest: read, played and measured
// without a run-through of every row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song_fixture.h"

// Pattern loops on several channels nest: four of fifteen repeats on every
// channel make a song of billions of rows, through which DUMB's run-through
// would go at start-up for days. Such a song is read and played, by
// libopenmpt even in four channels, and has a length; a loop on every
// channel, one after another, is a song like any other.
TEST(Song, LoopsNestedForHoursPlay)
{
    for (int channels : {4, 8}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const char *tag = channels == 4 ? "M.K." : "8CHN";
        MW_MODULE nested = busy(channels, tag), in_turn = busy(channels, tag);
        nested.patterns[0].cell[0][0].effect = 0xF, nested.patterns[0].cell[0][0].param = 0x1F;  // speed 31
        for (int ch = 0; ch < channels; ch++) {
            nested.patterns[0].cell[1 + ch][ch].effect = 0xE, nested.patterns[0].cell[1 + ch][ch].param = 0x6F;
            in_turn.patterns[0].cell[8 * ch][ch].effect = 0xE, in_turn.patterns[0].cell[8 * ch][ch].param = 0x60;
            in_turn.patterns[0].cell[8 * ch + 7][ch].effect = 0xE;
            in_turn.patterns[0].cell[8 * ch + 7][ch].param = 0x6F;
        }
        for (const MW_MODULE *m : {&nested, &in_turn}) {
            std::vector<unsigned char> bytes = mw_build(*m);
            PLAYED p = play(bytes);
            ASSERT_NE(p.mod, nullptr) << p.reason;
            EXPECT_GT(loudness(p.sound), 100) << "read, loaded and played";
            SONG *song = open_bytes(p.mod, bytes);
            ASSERT_NE(song, nullptr);
            EXPECT_EQ(song_library(song), m == &nested || channels > 4 ? SONG_LIBRARY_OPENMPT : SONG_LIBRARY_DUMB);
            EXPECT_GT(song_seconds(song), 1.0);
            song_close(song);
            module_free(p.mod);
        }
    }
}
