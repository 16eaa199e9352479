// The song's player plays what the reader shows: DUMB for the four-channel
// MOD, with every tag the reader takes for four channels handed over as one
// DUMB places; libopenmpt for the rest, with the file as it is (or, for a MOD
// tag it does not place, rewritten to one it does). The song's length:
// test_song_length.cpp; odd header fields and odd packing of the other
// formats: test_song_fields.cpp, test_song_packing.cpp.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "song_fixture.h"

namespace {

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

}  // namespace
