// Channel analysis: tie rules, note lengths and statistics, each on a module
// written by the module writer and read back by module_read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "analysis_fixture.h"
#include "analysis/rounding.h"


// The walks' rounding is std::lround's to the bit: halves away from zero,
// either side of zero, just beside the halves, and past 2^52.
TEST(Rounding, AsTheLibraryRounds)
{
    const double cases[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                            std::nextafter(2.5, 0.0), std::nextafter(-2.5, 0.0), 11.5, -11.5, 59.99, -60.01,
                            4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 9007199254740993.0,
                            -1e17, 1e-300};
    for (double x : cases)
        EXPECT_EQ(round_to_whole(x), std::lround(x)) << std::hexfloat << x;
    uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 100000; i++) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        double x = ((double)(state >> 11) / (double)(1ull << 53) - 0.5) * 400;
        ASSERT_EQ(round_to_whole(x), std::lround(x)) << std::hexfloat << x;
        ASSERT_EQ(round_to_whole(std::round(x) + 0.5), std::lround(std::round(x) + 0.5)) << std::hexfloat << x;
    }
}

TEST(BigLil, TieRuleKeepsTheLowestIndex)
{
    struct Case { uint32_t a, b, c, d; int largest, smallest; };
    const Case cases[] = {
        {5, 5, 5, 5, 0, 0}, {2, 7, 7, 1, 1, 3}, {4, 2, 4, 2, 0, 1},
        {3, 1, 1, 8, 3, 1}, {0, 3, 1, 3, 1, 0}, {9, 4, 9, 2, 0, 3},
        {0x80000000u, 1, 0, 0, 0, 2},  // comparisons are unsigned
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.a << "," << k.b << "," << k.c << "," << k.d);
        EXPECT_EQ(index_of_largest(k.a, k.b, k.c, k.d), k.largest);
        EXPECT_EQ(index_of_smallest(k.a, k.b, k.c, k.d), k.smallest);
    }
}

// Lengths run to the channel's next note in the pattern, or to the pattern's
// end; the row counters carried over from the previous channel must only ever
// land on empty cells or on notes that are completed later.
TEST(NoteLengths, RowsToNextNoteOrPatternEnd)
{
    MW_MODULE m = module_with_patterns(2);
    put_note(m, 0, 10, 0, 0, 2);
    put_note(m, 0, 14, 0, 2, 2);
    put_note(m, 0, 0, 1, 4, 1);   // the channel's only note
    put_note(m, 0, 20, 2, 5, 2);
    put_note(m, 0, 63, 2, 7, 2);  // last row
    put_note(m, 0, 60, 3, 9, 3);  // the line goes on in pattern 1, the length does not
    put_note(m, 1, 2, 3, 9, 3);
    put_note(m, 1, 50, 0, 0, 1);  // leaves the carried row at 50 ...
    put_note(m, 1, 5, 1, 0, 1);   // ... so channel 1's first store hits its own row 50
    put_note(m, 1, 50, 1, 0, 1);
    put_note(m, 1, 50, 3, 0, 1);  // channel 2 is empty and passes row 50 on to channel 3
    ModulePtr mod = write_and_read(m);
    ASSERT_TRUE(mod);
    analyze(mod.get());

    struct Case { int p, row, ch, length; };
    const Case cases[] = {
        {0, 10, 0, 4}, {0, 14, 0, 50}, {0, 0, 1, 64}, {0, 20, 2, 43}, {0, 63, 2, 1},
        {0, 60, 3, 4}, {1, 50, 0, 14}, {1, 5, 1, 45}, {1, 50, 1, 14}, {1, 2, 3, 48},
        {1, 50, 3, 14},
    };
    for (const Case &k : cases)
        EXPECT_EQ(marked(mod.get(), k.p, k.row, k.ch)->length, k.length)
            << "pattern " << k.p << " row " << k.row << " channel " << k.ch;
}

TEST(Statistics, SamplesOctavesArpeggiosAndEmptyChannel)
{
    MW_MODULE m = module_with_patterns(1);
    put_note(m, 0, 0, 0, 0, 1, 3);
    put_note(m, 0, 1, 0, 0, 1, 5);
    put_note(m, 0, 2, 0, 0, 2, 31);
    // Channel 1 stays empty.
    put_note(m, 0, 0, 2, 4, 2, 0);  // sample 0 is a sample number like any other
    put_note(m, 0, 1, 2, 4, 2, 0);
    m.patterns[0].cell[0][2].param = 0x47;  // arpeggio on a note
    m.patterns[0].cell[5][2].param = 0x10;  // arpeggio without a note
    m.patterns[0].cell[6][2].effect = 1;    // not an arpeggio
    m.patterns[0].cell[6][2].param = 5;
    put_note(m, 0, 0, 3, 0, 0, 255);  // sample numbers without a slot
    put_note(m, 0, 1, 3, 0, 0, 32);
    put_note(m, 0, 2, 3, 1, 0, 7);
    ModulePtr mod = write_and_read(m);
    ASSERT_TRUE(mod);

    std::string first = analyze(mod.get());
    std::string second = analyze(mod.get());
    EXPECT_EQ(first, second);  // everything is reset, lengths included

    EXPECT_EQ(channel_stats.mean_octave[0], 133u);  // octaves 1, 1, 2
    EXPECT_EQ(channel_stats.distinct_instruments[0], 3u);  // samples 3, 5, 31
    EXPECT_EQ(channel_stats.instruments_used[0][3], true);
    EXPECT_EQ(channel_stats.instruments_used[0][4], false);
    EXPECT_EQ(channel_stats.note_counts[NOTE_COUNT_TOTALS][1], 0u);
    EXPECT_EQ(channel_stats.mean_octave[1], 0u);
    EXPECT_EQ(channel_stats.distinct_note_names[1], 0u);
    EXPECT_EQ(channel_stats.distinct_instruments[1], 0u);
    EXPECT_EQ(channel_stats.arpeggio_cells[2], 2u);
    EXPECT_EQ(channel_stats.distinct_instruments[2], 1u);
    EXPECT_EQ(channel_stats.note_counts[NOTE_COUNT_TOTALS][3], 3u);  // still counted as notes
    EXPECT_EQ(channel_stats.distinct_note_names[3], 2u);
    EXPECT_EQ(channel_stats.distinct_instruments[3], 1u);    // only sample 7
    EXPECT_EQ(channel_stats.note_counts[0][NOTE_COUNT_ALL_CHANNELS], 8u);
    EXPECT_EQ(channel_stats.note_counts[NOTE_COUNT_TOTALS][NOTE_COUNT_ALL_CHANNELS], 8u);
    EXPECT_NE(first.find("Pt: 0\t0: 3\t1: 0\t2: 2\t3: 3\tTotal:8\n"), std::string::npos) << first;
}

TEST(Report, ModuleWithoutNotes)
{
    MW_MODULE m = module_with_patterns(2);
    m.order = {0};  // only pattern 0 is examined
    ModulePtr mod = write_and_read(m);
    ASSERT_TRUE(mod);
    EXPECT_EQ(analyze(mod.get()),
              "\nFile fixture.mod analysis details:\n"
              "Pt: 0\t0: 0\t1: 0\t2: 0\t3: 0\tTotal:0\n"
              "OK!\nOK!\nOK!\n"
              "No arpeggios!\n"
              "Chanflags:1\n"
              "Bass channel: 0\nDrum channel: 0\nArpeggio channel: 0\nMelody channel: 1\n"
              "Min channel: 0\nMax channel: 0\n"
              "\nOverall notes: 0\n"
              "Channel notes:\t0:0\t1:0\t2:0\t3:0\n"
              "Channel diffs:\t0:0\t1:0\t2:0\t3:0\n"
              "Channel pitch:\t0:0\t1:0\t2:0\t3:0\n"
              "Channel samps:\t0:0\t1:0\t2:0\t3:0\n"
              "Channel arps:\t0:0\t1:0\t2:0\t3:0\n"
              "\nEND OF ANALYSIS\n");
    EXPECT_EQ(channel_roles.melody, 1);  // bass and drums share channel 0; the melody does not
}
