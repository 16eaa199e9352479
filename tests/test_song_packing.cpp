// Patterns packed as no tracker packs them, in the formats libopenmpt plays:
// shown as the song written plainly, played, and nothing a player writes is
// left in the working directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "song_fixture.h"

namespace {

// One entry of a packed IT row: a channel and the fields it writes.
struct IT_ENTRY_WRITTEN {
    int channel;
    ITW_CELL cell;
};

ITW_CELL it_fields(int note, int instrument, int volume = -1, int effect = 0, int param = 0)
{
    ITW_CELL c;
    c.note = note, c.instrument = instrument, c.volume = volume, c.effect = effect, c.param = param;
    return c;
}

// The rows of `p` packed entry by entry, each field written (none "as
// before"), with row `row` holding `entries` instead: two for one channel,
// as the tracker never writes them. A row past the last is added.
std::vector<unsigned char> packed_with_row(const ITW_PATTERN &p, int row, const std::vector<IT_ENTRY_WRITTEN> &entries)
{
    std::vector<unsigned char> out;
    auto put = [&out](int channel, const ITW_CELL &c) {
        int mask = (c.note >= 0 ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume >= 0 ? 4 : 0) |
                   (c.effect || c.param ? 8 : 0);
        if (!mask)
            return;
        out.insert(out.end(), {(unsigned char)((channel + 1) | 0x80), (unsigned char)mask});
        if (mask & 1)
            out.push_back((unsigned char)c.note);
        if (mask & 2)
            out.push_back((unsigned char)c.instrument);
        if (mask & 4)
            out.push_back((unsigned char)c.volume);
        if (mask & 8)
            out.insert(out.end(), {(unsigned char)c.effect, (unsigned char)c.param});
    };
    for (int r = 0; r < std::max(p.rows, row + 1); r++) {
        if (r == row)
            for (const IT_ENTRY_WRITTEN &e : entries)
                put(e.channel, e.cell);
        else
            for (int ch = 0; ch < ITW_CHANNELS; ch++)
                put(ch, p.at(r, ch));
        out.push_back(0);
    }
    return out;
}

// Runs the test in a folder of its own, left empty, so that what a player
// writes into the working directory can be seen.
struct SCRATCH_FOLDER {
    std::string path = testing::TempDir() + "dupentryXXXXXX";
    std::vector<char> back = std::vector<char>(4096);
    SCRATCH_FOLDER()
    {
        EXPECT_NE(getcwd(back.data(), back.size()), nullptr);
        EXPECT_NE(mkdtemp(&path[0]), nullptr) << strerror(errno);
        EXPECT_EQ(chdir(path.c_str()), 0) << strerror(errno);
    }
    ~SCRATCH_FOLDER()
    {
        EXPECT_EQ(chdir(back.data()), 0);
        EXPECT_EQ(rmdir(path.c_str()), 0) << "the folder is left with files in it";
    }
    bool holds(const char *name) const { return access(name, F_OK) == 0; }
};

}  // namespace

// Rows with two events on one channel, which the tracker never writes: the
// reader shows the later one, and the song plays without a file written
// into the working directory (DUMB's IT reader wrote dupentry.txt there).
TEST(Song, TwoItEventsOnAChannelInARowPlayWithoutAFileWritten)
{
    const int C5 = itw_note("C-5"), E5 = itw_note("E-5"), G5 = itw_note("G-5");
    struct Case {
        const char *what;
        std::vector<IT_ENTRY_WRITTEN> entries;  // row `row` as stored
        std::vector<IT_ENTRY_WRITTEN> merged;   // row 8 with one event a channel
        int row = 8;
    };
    const Case cases[] = {
        {"the same note twice", {{0, it_fields(C5, 1, 40)}, {0, it_fields(C5, 1, 40)}}, {{0, it_fields(C5, 1, 40)}}},
        {"a note, then a vibrato alone",
         {{0, it_fields(C5, 1)}, {0, it_fields(-1, 0, -1, 8, 0x48)}},
         {{0, it_fields(C5, 1, -1, 8, 0x48)}}},
        // The later sample's own volume (40) stands over the earlier volume.
        {"a note at a volume, then another sample's note",
         {{0, it_fields(C5, 1, 20)}, {0, it_fields(G5, 2)}},
         {{0, it_fields(G5, 2)}}},
        {"a volume alone, then a note alone", {{0, it_fields(-1, 0, 20)}, {0, it_fields(E5, 0)}},
         {{0, it_fields(E5, 0, 20)}}},
        {"three events, another channel's among them",
         {{0, it_fields(C5, 2)}, {1, it_fields(G5, 1)}, {0, it_fields(-1, 0, 30)}, {0, it_fields(E5, 0)}},
         {{0, it_fields(E5, 2, 30)}, {1, it_fields(G5, 1)}}},
        {"the same note twice in a row past the pattern's 64",
         {{0, it_fields(C5, 1, 40)}, {0, it_fields(C5, 1, 40)}},
         {{0, it_fields(C5, 1)}},  // row 8 as the song has it
         64},
    };
    SCRATCH_FOLDER folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ITW_MODULE odd = it_song(), one = it_song();
        ITW_SAMPLE quieter = odd.samples[0];
        quieter.volume = 40;
        for (size_t i = 0; i < quieter.data.size(); i++)
            quieter.data[i] = (int8_t)(70 * std::sin(2 * M_PI * (double)i / 16));
        odd.samples.push_back(quieter);
        one.samples.push_back(quieter);
        odd.patterns[0].packed = packed_with_row(odd.patterns[0], c.row, c.entries);
        for (int ch = 0; ch < ITW_CHANNELS; ch++)
            one.patterns[0].at(8, ch) = ITW_CELL();
        for (const IT_ENTRY_WRITTEN &e : c.merged)
            one.patterns[0].at(8, e.channel) = e.cell;
        std::vector<unsigned char> stored = itw_build(odd);

        PLAYED heard = play(stored, 2.0);
        ASSERT_NE(heard.mod, nullptr) << heard.reason;
        EXPECT_FALSE(folder.holds("dupentry.txt")) << "a player wrote of the two events";
        const CELL *shown = module_cell(heard.mod, 0, 8, 0);
        const ITW_CELL &later = c.row == 8 ? c.entries.back().cell : one.patterns[0].at(8, 0);  // on channel 0
        EXPECT_EQ(shown->note, later.note < 0 ? NO_NOTE : later.note % 12) << "the reader shows the later event";
        EXPECT_EQ(shown->instrument, later.instrument) << "the reader shows the later event";
        ASSERT_FALSE(heard.sound.empty()) << "the player refused it";
        EXPECT_GT(loudness(heard.sound), 50);
        module_free(heard.mod);
    }
}

namespace {

// Pattern `p` of `m` packed as the writer packs it (a bare mask byte for an
// empty cell, five bytes for a full one), its first `rows` rows only.
std::vector<unsigned char> packed_rows(const XW_PATTERN &p, int rows)
{
    std::vector<unsigned char> out;
    for (int r = 0; r < rows; r++)
        for (int ch = 0; ch < p.channels; ch++) {
            const XW_CELL &c = p.cells[(size_t)r * p.channels + ch];
            if (!c.note && !c.instrument && !c.volume && !c.effect && !c.param)
                out.push_back(0x80);
            else
                out.insert(out.end(), {(unsigned char)c.note, (unsigned char)c.instrument,
                                       (unsigned char)c.volume, (unsigned char)c.effect, (unsigned char)c.param});
        }
    return out;
}

}  // namespace

// Odd XM layouts: each is shown as the song written plainly (a row the
// packed data lacks is an empty row, a row past the declared count is no
// row, an instrument the file lacks is an empty one), and plays.
TEST(Song, OddXmPatternsAreShownPlainlyAndPlay)
{
    struct Case {
        const char *what;
        void (*odd)(XW_MODULE *);    // the file as stored
        void (*shown)(XW_MODULE *);  // the song the reader shows, written plainly
        int stray = -1;  // the instrument the reader shows in pattern 1, row 3, channel 0, where the plain song
                         // names an empty one in its place
    };
    static const XW_INSTRUMENT empty = [] {
        XW_INSTRUMENT i;
        i.name = "empty";
        return i;
    }();
    const Case cases[] = {
        {"packed data one row short",
         [](XW_MODULE *m) { m->patterns[1].packed = packed_rows(m->patterns[1], 7); },
         [](XW_MODULE *m) { m->patterns[1].at(7, 1) = XW_CELL(); }},
        {"packed data of no row at all, yet a size",
         [](XW_MODULE *m) { m->patterns[0].packed = {0x80}; },
         [](XW_MODULE *m) { m->patterns[0] = xw_pattern(8, 2); m->patterns[0].at(0, 0) = XW_CELL(); }},
        {"packed data a row too long",
         [](XW_MODULE *m) {
             XW_PATTERN longer = m->patterns[0];
             longer.rows = 9;
             longer.cells.resize(18, xw_cell("D-4", 2));
             m->patterns[0].packed = packed_rows(longer, 9);
         },
         [](XW_MODULE *) {}},
        {"a note byte past the key off, with an instrument the song lacks",
         [](XW_MODULE *m) { m->patterns[1].at(3, 0) = xw_cell("---", 9, 0x40, 0xC), m->patterns[1].at(3, 0).note = 200; },
         [](XW_MODULE *m) { m->patterns[1].at(3, 0) = xw_cell("---", 9, 0x40, 0xC); }},
        {"a pattern header of 10 bytes", [](XW_MODULE *m) { m->patterns[1].header_length = 10; },
         [](XW_MODULE *) {}},
        {"a header of 22 bytes: an order list of 2", [](XW_MODULE *m) { m->header_size = 22; },
         [](XW_MODULE *) {}},
        {"a header of 300 bytes", [](XW_MODULE *m) { m->header_size = 300; }, [](XW_MODULE *) {}},
        {"notes and key-offs of instruments past the file's last, which are empty",
         [](XW_MODULE *m) {
             m->patterns[1].at(3, 0) = xw_cell("C-4", 100);
             m->patterns[1].at(4, 1) = xw_cell("D-4", 128);
             m->patterns[1].at(5, 0) = xw_cell("===", 64);
         },
         [](XW_MODULE *m) {
             m->patterns[1].at(3, 0) = xw_cell("C-4", 100);
             m->patterns[1].at(4, 1) = xw_cell("D-4", 128);
             m->patterns[1].at(5, 0) = xw_cell("===", 64);
             m->instruments.resize(128);  // the ones past the file's two, without samples
         }},
        {"a key off naming instrument 250 while a note sounds",
         [](XW_MODULE *m) { m->patterns[1].at(3, 0) = xw_cell("===", 250); },
         [](XW_MODULE *m) { m->patterns[1].at(3, 0) = xw_cell("===", 3), m->instruments.push_back(empty); }, 250},
        {"a key off with instrument 0 written in its cell while a note sounds",
         [](XW_MODULE *m) {
             m->patterns[1].at(3, 0) = xw_cell("===", 0);
             m->patterns[1].packed = packed_rows(m->patterns[1], 8);  // five bytes: the instrument field is there
         },
         [](XW_MODULE *m) { m->patterns[1].at(3, 0) = xw_cell("===", 3), m->instruments.push_back(empty); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        XW_MODULE odd = xm_song(), shown = xm_song();
        c.odd(&odd);
        c.shown(&shown);
        PLAYED heard = play(xw_build(odd), 2.0), expected = play(xw_build(shown), 2.0);
        ASSERT_NE(heard.mod, nullptr) << heard.reason;
        ASSERT_NE(expected.mod, nullptr) << expected.reason;
        for (int p = 0; p < 2; p++)
            for (int r = 0; r < 8; r++)
                for (int ch = 0; ch < 2; ch++) {
                    CELL shown;
                    memcpy(&shown, module_cell(expected.mod, p, r, ch), sizeof shown);
                    if (c.stray >= 0 && p == 1 && r == 3 && ch == 0)
                        shown.instrument = (unsigned char)c.stray;
                    EXPECT_EQ(0, memcmp(module_cell(heard.mod, p, r, ch), &shown, sizeof(CELL)))
                        << "the reader shows pattern " << p << " row " << r << " channel " << ch;
                }
        EXPECT_FALSE(heard.sound.empty()) << "the player refused it";
        EXPECT_GT(loudness(expected.sound), 50);
        module_free(heard.mod);
        module_free(expected.mod);
    }
}



// A pattern packed in more bytes than five a cell (six-byte cells, as no
// tracker writes them) is read and played.
TEST(Song, XmPatternPackedInSixByteCellsPlays)
{
    XW_MODULE m = xm_song(256);
    std::vector<unsigned char> six_byte_cells;
    for (int cell = 0; cell < 256 * 2; cell++)
        six_byte_cells.insert(six_byte_cells.end(), {0x9F, 49, 1, 0x40, 0, 0});
    m.patterns[0].packed = six_byte_cells;
    PLAYED p = play(xw_build(m));
    ASSERT_NE(p.mod, nullptr) << p.reason;
    EXPECT_FALSE(p.sound.empty()) << "the player refused it";
    module_free(p.mod);
}
