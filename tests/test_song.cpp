// The song's player plays what the reader shows: DUMB for the four-channel
// MOD, with every tag the reader takes for four channels handed over as one
// DUMB places; libopenmpt for the rest, with the file as it is (or, for a MOD
// tag it does not place, rewritten to one it does). Songs whose pattern loops
// nest play, and nothing a player writes is left in the working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "itwriter.h"
#include "modwriter.h"
#include "s3mwriter.h"
#include "xmwriter.h"
#include "module/module.h"
#include "playback/song.h"

namespace {

// Eight channels of notes in two patterns, played 0, 1, 0.
MW_MODULE busy(int channels, const char *tag)
{
    MW_MODULE m;
    m.channels = channels;
    m.tag = tag;
    for (int s = 0; s < 3; s++) {
        m.samples[s].name = "tone";
        for (int i = 0; i < 128; i++)
            m.samples[s].data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / (8 << s))));
        m.samples[s].loop_length = 128;
    }
    const char *notes[] = {"C-1", "E-2", "G-2", "C-3", "A-1", "D-3", "F-2", "B-2"};
    m.patterns.resize(2);
    for (int p = 0; p < 2; p++)
        for (int row = 0; row < 64; row += 2)
            for (int ch = 0; ch < channels; ch++)
                if ((row / 2 + ch + p) % 3 == 0)
                    m.patterns[p].cell[row][ch] = mw_cell(notes[(ch + row / 2) % 8], 1 + (ch + p) % 3);
    m.patterns[1].cell[0][0].effect = 0xF, m.patterns[1].cell[0][0].param = 3;
    m.order = {0, 1, 0};
    return m;
}

// `seconds` of what the song's player plays of `song` from the start, in
// stereo at 44100 Hz; empty for no `song`. Closes it.
std::vector<short> sound_of_song(SONG *song, double seconds)
{
    std::vector<short> sound;
    if (!song)
        return sound;
    long frames = (long)(seconds * 44100);
    sound.resize(2 * frames);
    song_render(song, sound.data(), frames);
    song_close(song);
    return sound;
}

SONG *open_bytes(const MODULE *mod, const std::vector<unsigned char> &bytes, int channels = 2)
{
    return song_open_bytes(mod, bytes, 44100, channels, NULL, 0);
}

double loudness(const std::vector<short> &sound)
{
    double energy = 0;
    for (short s : sound)
        energy += std::fabs((double)s);
    return sound.empty() ? 0 : energy / sound.size();
}

// One second of what the song's player plays of `m`, written and read as the programs do;
// empty when it cannot be played.
std::vector<short> sound_of(const MW_MODULE &m, const std::string &name)
{
    std::string path = testing::TempDir() + name + ".mod";
    EXPECT_TRUE(mw_write(path.c_str(), m)) << strerror(errno);
    char reason[512];
    MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
    EXPECT_NE(mod, nullptr) << reason;
    SONG *song = mod ? song_open(mod, path.c_str(), 44100, 2, reason, sizeof reason) : nullptr;
    module_free(mod);
    std::remove(path.c_str());
    return sound_of_song(song, 1.0);
}

struct TAG_CASE {
    std::string tag, same_as;
    int channels;
};

// Every tag the reader takes, with a tag the players place for the same channels.
std::vector<TAG_CASE> every_tag_the_reader_takes()
{
    auto placed = [](int n) { return n < 10 ? std::to_string(n) + "CHN" : std::to_string(n) + "CH"; };
    std::vector<TAG_CASE> cases = {
        {"FLT8", "8CHN", 8}, {"OKTA", "8CHN", 8}, {"OCTA", "8CHN", 8}, {"CD81", "8CHN", 8}, {"CD61", "6CHN", 6},
        {"M.K.", "4CHN", 4}, {"M!K!", "4CHN", 4}, {"M&K!", "4CHN", 4}, {"N.T.", "4CHN", 4}, {"FLT4", "4CHN", 4},
    };
    for (int n = 1; n <= 9; n++) {
        cases.push_back({std::to_string(n) + "CHN", placed(n), n});
        cases.push_back({"TDZ" + std::to_string(n), placed(n), n});
        cases.push_back({"FA0" + std::to_string(n), placed(n), n});
    }
    for (int n = 1; n <= 32; n++) {
        std::string digits = (n < 10 ? "0" : "") + std::to_string(n);
        cases.push_back({digits + "CH", placed(n), n});
        cases.push_back({digits + "CN", placed(n), n});
    }
    return cases;
}

// Every tag plays, and its notes are heard. DUMB, which plays the
// four-channel ones, hears the same notes under another tag the same;
// libopenmpt plays a tag's own quirks (panning, the Amiga's limits).
TEST(Song, EveryTagPlaysItsNotes)
{
    for (const TAG_CASE &c : every_tag_the_reader_takes()) {
        SCOPED_TRACE(c.tag);
        std::vector<short> heard = sound_of(busy(c.channels, c.tag.c_str()), "tag");
        ASSERT_FALSE(heard.empty()) << "no player plays it";
        std::vector<short> expected = sound_of(busy(c.channels, c.same_as.c_str()), "same");
        ASSERT_FALSE(expected.empty());
        EXPECT_GT(loudness(heard), 100) << "the notes are heard";
        if (c.channels == 4) {
            EXPECT_TRUE(heard == expected) << "sounds unlike " << c.same_as;
        }
    }
}

// A file with no tag the reader knows is refused before DUMB sees it: DUMB
// would play it as a 15-sample module, and a text file as noise.
TEST(Song, NoKnownTagNoModule)
{
    std::vector<unsigned char> text;
    for (int line = 0; text.size() < 40000; line++) {
        std::string words = "Line " + std::to_string(line) + " of a text file, not a module at all.\n";
        text.insert(text.end(), words.begin(), words.end());
    }
    std::vector<unsigned char> untagged = mw_build(busy(4, "M.K."));
    memcpy(untagged.data() + 1080, "\0\0\0\0", 4);
    for (const auto &bytes : {text, untagged}) {
        std::string path = testing::TempDir() + "untagged.mod";
        ASSERT_TRUE(mw_write_bytes(path.c_str(), bytes));
        char reason[512];
        MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
        EXPECT_EQ(mod, nullptr);
        EXPECT_NE(std::string(reason).find("has no known format tag"), std::string::npos) << reason;
        module_free(mod);
        std::remove(path.c_str());
    }
}

// A FLT8 file cut inside its patterns is still read (a half pattern missing
// reads as empty), and the player refuses or plays it, never crashes on it.
TEST(Song, CutEightChannelFilesAreRefusedOrPlayed)
{
    std::vector<unsigned char> whole = mw_build(busy(8, "FLT8"));
    const size_t header = 1084, half = 64 * 4 * 4;
    for (size_t cut : {header, header + half / 2, header + half, header + 3 * half})
    {
        SCOPED_TRACE(cut);
        std::string path = testing::TempDir() + "cut.mod";
        ASSERT_TRUE(mw_write_bytes(path.c_str(), std::vector<unsigned char>(whole.begin(), whole.begin() + cut)));
        char reason[512];
        MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
        if (mod) {
            song_close(song_open(mod, path.c_str(), 44100, 2, reason, sizeof reason));
        }
        module_free(mod);
        std::remove(path.c_str());
    }
}

// The record of `bytes` (name `name`, whose ending does not matter), the
// bytes handed to the player and `seconds` of what it plays of them; `reason`
// says why the reader refused them.
struct PLAYED {
    MODULE *mod = nullptr;
    std::string reason;
    std::vector<unsigned char> image;
    std::vector<short> sound;
};

PLAYED play(const std::vector<unsigned char> &bytes, double seconds = 1.0)
{
    PLAYED p;
    std::vector<unsigned char> copy = bytes;
    FILE *f = fmemopen(copy.data(), copy.size(), "rb");
    char reason[512] = "";
    p.mod = f ? module_read_stream(f, "fixture", reason, sizeof reason) : nullptr;
    if (f)
        fclose(f);
    p.reason = reason;
    if (!p.mod)
        return p;
    p.image = bytes;
    p.sound = sound_of_song(open_bytes(p.mod, p.image), seconds);
    return p;
}

// The row the player plays `seconds` into the song of `p`.
int row_after(const PLAYED &p, double seconds)
{
    SONG *song = open_bytes(p.mod, p.image, 1);
    if (!song)
        return -1;
    std::vector<short> sound((size_t)(seconds * 44100));
    song_render(song, sound.data(), (long)sound.size());
    int row = song_report(song).row;
    song_close(song);
    return row;
}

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

std::string header_fact(const MODULE *mod, const std::string &key)
{
    for (const std::string &line : mod->header_lines)
        if (line.rfind(key + ": ", 0) == 0)
            return line.substr(key.size() + 2);
    return "";
}

XW_MODULE xm_song(int rows = 8)
{
    XW_MODULE m;
    m.channels = 2;
    m.order = {0, 1};
    m.patterns = {xw_pattern(rows, 2), xw_pattern(rows, 2)};
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < rows; r++)
            m.patterns[p].at(r, r % 2) = xw_cell(r % 3 ? "C-4" : "G-4", 1 + (r + p) % 2, 0x30 + r);
    m.instruments = {xw_tone("bass", 64), xw_tone("lead", 16)};
    return m;
}

S3W_MODULE s3m_song()
{
    S3W_MODULE m;
    for (int s = 0; s < 2; s++) {
        S3W_SAMPLE sample;
        sample.name = "tone";
        for (int i = 0; i < 64; i++)
            sample.data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / (16 << s))));
        m.samples.push_back(sample);
    }
    m.order = {0};
    m.patterns.resize(1);
    for (int r = 0; r < 64; r += 4)
        m.patterns[0].cell[r][r % 8 / 4] = s3w_cell("C-4", 1 + r % 2);
    return m;
}

ITW_MODULE it_song()
{
    ITW_MODULE m;
    ITW_SAMPLE sample;
    sample.name = "tone";
    for (int i = 0; i < 64; i++)
        sample.data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / 32)));
    m.samples = {sample};
    m.order = {0, 255};
    m.patterns.resize(1);
    for (int r = 0; r < 64; r += 4)
        m.patterns[0].at(r, r % 8 / 4) = itw_cell("C-5", 1);
    return m;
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
