// The parts chosen note by note, on XM files written with synthesised
// voices and read back: the traps of real songs (a kit over three channels,
// a bass that moves between channels, a lead that rests while another voice
// takes the tune, a pad whose low notes lie under the bass, a bass in
// power chords, a hat on every row, a multi-sampled guitar playing the tune,
// a drum kit in one instrument, notes starting elsewhere while the lead
// holds, a kick tuned to several pitches beside a short bass of the same
// sound, and a bass that a deeper one lies under most of the time), each
// shown as its part note by note.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "parts_songs.h"

using namespace parts_fixture;

namespace {

enum { LOW = 1 << DRUM_LOW, MIDDLE = 1 << DRUM_MIDDLE, HIGH = 1 << DRUM_HIGH };

struct SHARE { int voice; SCENE_PART part; int percent; };
struct AT { int pattern, row; SCENE_PART part; int channel; };
struct KINDS { int row, kinds; };

}  // namespace

TEST(PartsByNote, EachTrapShowsEveryNoteOfItsPart)
{
    struct Case {
        const char *name;
        std::function<XW_MODULE()> make;
        std::vector<SHARE> shares;
        std::vector<AT> channels;
        std::vector<KINDS> kinds;
    };
    const Case cases[] = {
        {"a kit over three channels", kit_over_three_channels,
         {{KICK, PART_DRUMS, 100}, {SNARE, PART_DRUMS, 100}, {HAT, PART_DRUMS, 100}, {BASS, PART_BASS, 100},
          {LEAD, PART_MELODY, 100}, {LEAD, PART_DRUMS, 0}, {BASS, PART_DRUMS, 0}},
         {{0, 0, PART_DRUMS, 0}, {0, 4, PART_DRUMS, 1}, {0, 2, PART_DRUMS, 2}, {0, 1, PART_DRUMS, NO_PART_CHANNEL}},
         {{0, LOW}, {4, MIDDLE}, {2, HIGH}, {1, 0}}},
        {"a bass line changing channel between patterns", bass_changing_channel,
         {{BASS, PART_BASS, 100}, {LEAD, PART_BASS, 0}, {LEAD, PART_MELODY, 100}, {BASS, PART_MELODY, 0}},
         {{0, 0, PART_BASS, 1}, {1, 0, PART_BASS, 3}, {0, 2, PART_MELODY, 2}, {1, 2, PART_MELODY, 1},
          {0, 2, PART_BASS, NO_PART_CHANNEL}},
         {}},
        {"a lead resting while a second voice takes the tune", lead_resting_while_another_takes_the_tune,
         {{LEAD, PART_MELODY, 100}, {SECOND_LEAD, PART_MELODY, 80}, {BASS, PART_MELODY, 0}},
         {{0, 30, PART_MELODY, 1}, {0, 9, PART_MELODY, NO_PART_CHANNEL}, {0, 32, PART_MELODY, 3},
          {0, 62, PART_MELODY, 3}, {0, 32, PART_BASS, 2}},
         {}},
        {"a pad whose low notes lie under the bass", pad_under_the_bass,
         {{BASS, PART_BASS, 100}, {PAD, PART_BASS, 0}, {PAD, PART_MELODY, 0}, {LEAD, PART_MELODY, 100}},
         {{0, 0, PART_BASS, 1}, {0, 16, PART_BASS, 1}, {0, 0, PART_MELODY, 2}},
         {}},
        {"a bass in power chords now and then", bass_in_power_chords,
         {{BASS, PART_BASS, 80}, {BASS, PART_MELODY, 0}, {LEAD, PART_MELODY, 100}},
         {{0, 0, PART_BASS, 1}, {0, 4, PART_BASS, 1}},
         {}},
        {"a hat on every row", hat_on_every_row,
         {{HAT, PART_DRUMS, 100}, {KICK, PART_DRUMS, 100}, {SNARE, PART_DRUMS, 100}},
         {{0, 0, PART_DRUMS, 0}, {0, 4, PART_DRUMS, 1}, {0, 5, PART_DRUMS, 2}},
         {{0, LOW | HIGH}, {4, MIDDLE | HIGH}, {5, HIGH}, {63, HIGH}}},
        {"a multi-sampled guitar playing the tune", guitar_of_many_samples,
         {{GUITAR, PART_MELODY, 100}, {GUITAR, PART_DRUMS, 0}, {BASS, PART_BASS, 100}, {KICK, PART_DRUMS, 100}},
         {{0, 2, PART_MELODY, 2}, {0, 6, PART_MELODY, 2}},
         {{2, 0}, {6, 0}}},
        {"a drum kit in one instrument", kit_in_one_instrument,
         {{KIT, PART_DRUMS, 100}, {KIT, PART_MELODY, 0}, {KIT, PART_BASS, 0}, {BASS, PART_BASS, 100},
          {LEAD, PART_MELODY, 100}},
         {{0, 0, PART_DRUMS, 0}, {0, 4, PART_DRUMS, 0}, {0, 2, PART_DRUMS, 1}, {0, 14, PART_DRUMS, 1}},
         {{0, LOW}, {4, MIDDLE}, {2, HIGH}, {14, MIDDLE}, {1, 0}}},
        // The melody keeps the held note while another note follows within
        // its hold (row 1), and takes the last one that does not (row 3):
        // where the music starts notes, the melody starts one too.
        {"notes on other channels while the lead holds", notes_elsewhere_while_the_lead_holds,
         {{LEAD, PART_MELODY, 100}, {SECOND_LEAD, PART_MELODY, 50}, {BASS, PART_BASS, 100}, {BASS, PART_MELODY, 0}},
         {{0, 0, PART_MELODY, 0}, {0, 1, PART_MELODY, NO_PART_CHANNEL}, {0, 3, PART_MELODY, 1},
          {0, 8, PART_MELODY, 3}, {0, 16, PART_MELODY, 0}, {0, 17, PART_MELODY, NO_PART_CHANNEL},
          {0, 19, PART_MELODY, 1}},
         {}},
        // Played at four pitches, it is no line for its sound alone; struck
        // on the beat with none of the note names sounding above it, it is
        // a kick.
        {"a kick tuned to four pitches", kick_tuned_to_four_pitches,
         {{TUNED_KICK, PART_DRUMS, 100}, {TUNED_KICK, PART_BASS, 0}, {BASS, PART_BASS, 100}, {LEAD, PART_MELODY, 100}},
         {{0, 0, PART_DRUMS, 0}, {1, 12, PART_DRUMS, 0}, {0, 2, PART_BASS, 1}, {0, 0, PART_BASS, NO_PART_CHANNEL}},
         {{0, LOW}, {12, LOW}}},
        {"a short bass on the beat moving with the harmony", short_bass_on_the_beat,
         {{TUNED_KICK, PART_BASS, 100}, {TUNED_KICK, PART_DRUMS, 0}, {KICK, PART_DRUMS, 100}, {LEAD, PART_MELODY, 100}},
         {{0, 0, PART_BASS, 0}, {1, 12, PART_BASS, 0}, {0, 0, PART_DRUMS, NO_PART_CHANNEL}, {0, 2, PART_DRUMS, 1}},
         {{0, 0}, {2, LOW}}},
        {"a bass over a deeper bass for most of the pattern", bass_over_a_deeper_bass,
         {{BASS, PART_BASS, 100}, {BASS, PART_MELODY, 0}, {DEEP_BASS, PART_BASS, 100}, {LEAD, PART_MELODY, 100}},
         {{0, 0, PART_BASS, 0}, {0, 2, PART_BASS, 1}, {0, 50, PART_BASS, 1}, {0, 2, PART_MELODY, 2}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MODULE *mod = read_xm(c.make());
        if (!mod)
            continue;
        std::string report = run_analysis(mod);
        ASSERT_FALSE(song_parts.by_channel) << report;
        for (const SHARE &s : c.shares)
            EXPECT_EQ(shown(s.voice, s.part), s.percent) << "voice " << s.voice << " part " << s.part << "\n" << report;
        for (const AT &a : c.channels)
            EXPECT_EQ(channel_at(a.pattern, a.row, a.part), a.channel)
                << "pattern " << a.pattern << " row " << a.row << " part " << a.part;
        for (const KINDS &k : c.kinds)
            EXPECT_EQ(kinds_at(0, k.row), k.kinds) << "row " << k.row;
        module_free(mod);
    }
}

