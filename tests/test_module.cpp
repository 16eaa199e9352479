// Reader and dump: decoding, which patterns are read, refused files, exact dump text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "module/module.h"
#include "modwriter.h"

namespace {

std::string temp_path(const char *name)
{
    return std::string(testing::TempDir()) + "sivrel_" + std::to_string(getpid()) + "_" + name;
}

struct READ_RESULT {
    MODULE *mod;
    std::string error;
};

READ_RESULT read_bytes(const std::vector<unsigned char> &bytes, const char *name = "fixture.mod")
{
    std::string path = temp_path(name);
    EXPECT_TRUE(mw_write_bytes(path.c_str(), bytes));
    char reason[512];
    MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
    READ_RESULT r{mod, reason};
    std::remove(path.c_str());
    return r;
}

MW_MODULE song(std::vector<unsigned char> order, int patterns)
{
    MW_MODULE m;
    m.order = order;
    m.patterns.resize(patterns);
    for (int p = 0; p < patterns; p++)
        m.patterns[p].cell[1][2] = mw_cell("C-1", p + 1);  // marks which pattern is which
    return m;
}

}  // namespace

TEST(Reader, DecodesNoteEntries)
{
    struct {
        unsigned char bytes[4];
        int note, octave, sample, effect, param;
    } cases[] = {
        {{0x11, 0xAC, 0x1C, 0x40}, 0, 2, 17, 0xC, 0x40},    // period 428
        {{0x00, 0x00, 0x00, 0x00}, NO_NOTE, 0, 0, 0, 0},     // empty
        {{0x00, 0x00, 0x3A, 0x05}, NO_NOTE, 0, 3, 0xA, 5},   // effect without a note
        {{0x06, 0xB0, 0x10, 0x00}, 0, 0, 1, 0, 0},           // 1712, lowest note
        {{0x00, 0x39, 0xF0, 0x0F}, 11, 4, 15, 0, 15},        // 57, highest note
        {{0x03, 0x52, 0x20, 0x00}, 0, 0, 2, 0, 0},           // 850 is not in the table
        {{0xF0, 0x00, 0xF0, 0x00}, NO_NOTE, 0, 255, 0, 0},   // sample numbers up to 255
    };
    for (const auto &c : cases) {
        CELL cell = {};
        module_decode_entry(c.bytes, &cell);
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.bytes[0] << " " << (int)c.bytes[1] << " "
                                        << (int)c.bytes[2] << " " << (int)c.bytes[3]);
        EXPECT_EQ(cell.note, c.note);
        EXPECT_EQ(cell.octave, c.octave);
        EXPECT_EQ(cell.sample, c.sample);
        EXPECT_EQ(cell.effect, c.effect);
        EXPECT_EQ(cell.param, c.param);
        EXPECT_EQ(cell.length, 0);
    }
}

TEST(Reader, ReadsEveryPatternUpToTheHighestPlayed)
{
    struct {
        std::vector<unsigned char> order;
        int song_length;
        int patterns_in_file;
        int last_pattern;
    } cases[] = {
        {{0, 3, 1, 3}, 4, 4, 3},  // pattern 2 is read although never played
        {{0, 1, 9}, 2, 2, 1},     // entries past the song length play no part
        {{5}, 0, 1, 0},           // song length 0 still reads pattern 0
    };
    for (const auto &c : cases) {
        MW_MODULE m = song(c.order, c.patterns_in_file);
        m.song_length = c.song_length;
        READ_RESULT r = read_bytes(mw_build(m));
        ASSERT_NE(r.mod, nullptr) << r.error;
        EXPECT_EQ(r.mod->song_length, c.song_length);
        EXPECT_EQ(r.mod->last_pattern, c.last_pattern);
        for (int p = 0; p < 128; p++) {
            int expected_sample = p <= c.last_pattern ? p + 1 : 0;
            EXPECT_EQ(r.mod->pattern[p][1][2].sample, expected_sample) << "pattern " << p;
        }
        EXPECT_EQ(r.mod->order[2], c.order.size() > 2 ? c.order[2] : 0);
        free(r.mod);
    }
}

TEST(Reader, KeepsHeaderBytesAsStored)
{
    MW_MODULE m = song({0}, 1);
    m.title = "twenty characters!!!";
    m.tag = "FLT4";
    m.restart = 0x7F;
    m.samples[4].name = "bass";
    READ_RESULT r = read_bytes(mw_build(m));
    ASSERT_NE(r.mod, nullptr) << r.error;
    EXPECT_EQ(std::string((const char *)r.mod->title, 20), "twenty characters!!!");
    EXPECT_EQ(std::string((const char *)r.mod->format_tag, 4), "FLT4");
    EXPECT_EQ(r.mod->restart_byte, 0x7F);
    EXPECT_STREQ((const char *)r.mod->sample_headers[4], "bass");
    EXPECT_EQ(r.mod->pattern[0][1][2].sample, 1);
    free(r.mod);
}

// A tag that announces another channel count means patterns of another size:
// such a module is refused, naming the count. Four-channel tags, and tags that
// announce nothing, are read as they always were.
TEST(Reader, RefusesTagsOfOtherChannelCounts)
{
    const int READ = -1;  // read as a four-channel module
    struct Case {
        const char *tag;
        int channels;  // the count the refusal names, or READ
    };
    const Case cases[] = {
        {"M.K.", READ}, {"M!K!", READ}, {"M&K!", READ}, {"FLT4", READ}, {"4CHN", READ},
        {"TDZ4", READ}, {"N.T.", READ}, {"\0\0\0\0", READ}, {"ABCD", READ}, {"xCHN", READ},
        {"1xCH", READ}, {"TDZx", READ}, {"04CH", READ},
        {"6CHN", 6}, {"8CHN", 8}, {"1CHN", 1}, {"9CHN", 9}, {"0CHN", 0},
        {"10CH", 10}, {"16CN", 16}, {"32CH", 32}, {"99CN", 99},
        {"FLT8", 8}, {"OKTA", 8}, {"OCTA", 8}, {"CD81", 8},
        {"TDZ1", 1}, {"TDZ3", 3}, {"TDZ8", 8},
        {"FA04", READ}, {"FA0x", READ}, {"FA06", 6}, {"FA08", 8}, {"FA02", 2}, {"CD61", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        MW_MODULE m = song({0}, 1);
        m.tag = std::string(c.tag, 4);
        READ_RESULT r = read_bytes(mw_build(m));
        if (c.channels == READ) {
            EXPECT_NE(r.mod, nullptr) << r.error;
        } else {
            EXPECT_EQ(r.mod, nullptr);
            std::string expected = "fixture.mod has " + std::to_string(c.channels) +
                                   " channels; only four-channel modules can be shown";
            EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
        }
        free(r.mod);
    }
}

// Each of these would be read past its end, or into patterns the record cannot hold.
TEST(Reader, RefusesFilesThatDoNotFit)
{
    MW_MODULE two = song({0, 1}, 2);
    std::vector<unsigned char> complete = mw_build(two);
    MW_MODULE long_song = song({0}, 1);
    long_song.song_length = 129;
    MW_MODULE big_pattern = song({0, 128}, 1);

    struct {
        const char *what;
        std::vector<unsigned char> bytes;
        const char *message_part;
    } cases[] = {
        {"empty", {}, "too short"},
        {"1083 bytes", std::vector<unsigned char>(complete.begin(), complete.begin() + 1083), "too short"},
        {"cut inside the last pattern",
         std::vector<unsigned char>(complete.begin(), complete.begin() + 1084 + 1024 + 1000), "inside pattern 1"},
        {"song length 129", mw_build(long_song), "song length of 129"},
        {"order entry 128", mw_build(big_pattern), "pattern 128"},
    };
    for (const auto &c : cases) {
        READ_RESULT r = read_bytes(c.bytes, "bad.mod");
        EXPECT_EQ(r.mod, nullptr) << c.what;
        EXPECT_NE(r.error.find("bad.mod"), std::string::npos) << c.what << ": " << r.error;
        EXPECT_NE(r.error.find(c.message_part), std::string::npos) << c.what << ": " << r.error;
    }

    char reason[512];
    EXPECT_EQ(module_read("/nonexistent/quorvela2.mod", reason, sizeof reason), nullptr);
    EXPECT_NE(std::string(reason).find("Cannot open module file /nonexistent/quorvela2.mod"), std::string::npos);

    // fopen succeeds on a directory; the read is what fails.
    EXPECT_EQ(module_read(testing::TempDir().c_str(), reason, sizeof reason), nullptr);
    EXPECT_NE(std::string(reason).find("Is a directory"), std::string::npos) << reason;
}

TEST(Reader, AcceptsTheLargestSongThatFits)
{
    std::vector<unsigned char> order(128);
    for (int i = 0; i < 128; i++)
        order[i] = (unsigned char)(127 - i);
    READ_RESULT r = read_bytes(mw_build(song(order, 128)));
    ASSERT_NE(r.mod, nullptr) << r.error;
    EXPECT_EQ(r.mod->song_length, 128);
    EXPECT_EQ(r.mod->last_pattern, 127);
    EXPECT_EQ(r.mod->pattern[127][1][2].sample, 128);
    free(r.mod);
}

namespace {

std::string dump(const MW_MODULE &m)
{
    READ_RESULT r = read_bytes(mw_build(m));
    EXPECT_NE(r.mod, nullptr) << r.error;
    if (!r.mod)
        return "";
    testing::internal::CaptureStdout();
    module_print_dump(r.mod);
    free(r.mod);
    return testing::internal::GetCapturedStdout();
}

std::string empty_rows(int count)
{
    std::string rows;
    for (int r = 0; r < count; r++)
        rows += "---0  0 0 0\t---0  0 0 0\t---0  0 0 0\t---0  0 0 0\t\n";
    return rows;
}

std::string sample_lines(int first, int last)
{
    std::string lines;
    for (int s = first; s <= last; s++)
        lines += "Sample " + std::to_string(s) + " text:\n";
    return lines;
}

}  // namespace

TEST(Dump, ShowsAnEmptySongExactly)
{
    MW_MODULE m;
    m.title = "ABCDEFGHIJKLMNOPQRST";  // 20 text bytes, no terminating zero in the file
    m.song_length = 0;
    m.order = {0};
    m.patterns.resize(1);
    m.patterns[0].cell[0][0] = mw_cell("C-2", 17, 0xC, 0x40);
    m.patterns[0].cell[0][2] = mw_cell("---", 3, 0xA, 5);
    m.patterns[0].cell[0][3] = mw_cell("B-4", 15, 0, 0xF);
    m.samples[0].name = "kick\x1b[2J";  // control bytes must not reach the terminal

    std::string expected = "Title: ABCDEFGHIJKLMNOPQRST\n\n"
                           "Sample 0 text: kick.[2J\n" +
                           sample_lines(1, 30) +
                           "\nPatterns played: 0\n"
                           "Pattern order: \n\n"
                           "Number of patterns: 1\n"
                           "Pattern data:\n"
                           "Pattern 0\n"
                           "Channel 0\tChannel 1\tChannel 2\tChannel 3\n"
                           " C-2 17 C40\t---0  0 0 0\t---0  3 A 5\t B-4 15 0 F\t\n" +
                           empty_rows(63) +
                           "\nEND OF MODULE DATA\n";
    EXPECT_EQ(dump(m), expected);
}

TEST(Dump, WidensThreeDigitNumbers)
{
    MW_MODULE m;
    m.title = "wide";
    m.order = {100, 0, 7};
    m.patterns.resize(101);
    m.patterns[100].cell[5][1] = mw_cell("C#1", 200, 0xF, 0xFF);
    std::string out = dump(m);
    EXPECT_NE(out.find("Title: wide\n\nSample 0 text:\n"), std::string::npos);
    EXPECT_NE(out.find("\nPatterns played: 3\nPattern order: 100  0  7 \n\nNumber of patterns: 101\n"),
              std::string::npos);
    EXPECT_NE(out.find("Pattern 100\n"), std::string::npos);
    EXPECT_NE(out.find("\t\n---0  0 0 0\tC#-1 200 FFF\t---0  0 0 0\t---0  0 0 0\t\n"), std::string::npos);
    EXPECT_EQ(out.find("Pattern 101\n"), std::string::npos);
}

// Module text reaches the terminal whole (a sample name has 22 bytes, a title
// 20) and only as printable ASCII: DEL and bytes of the upper half, which some
// terminals take as control codes, become '.'.
TEST(Dump, ModuleTextIsWholeAndPrintable)
{
    struct Case {
        const char *what;
        std::string title, sample_name;
        const char *expected;
    };
    const Case cases[] = {
        {"a 22-byte sample name", "t", "ABCDEFGHIJKLMNOPQRSTUV", "Sample 0 text: ABCDEFGHIJKLMNOPQRSTUV\n"},
        {"DEL in the title", "a\x7f" "b", "", "Title: a.b\n"},
        {"upper-half bytes in the title", "\x80\xff\xc3\xa9z", "", "Title: ....z\n"},
        {"upper-half bytes in a sample name", "t", "\x9b" "31m", "Sample 0 text: .31m\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MW_MODULE m;
        m.title = c.title;
        m.samples[0].name = c.sample_name;
        m.order = {0};
        m.patterns.resize(1);
        EXPECT_NE(dump(m).find(c.expected), std::string::npos) << dump(m).substr(0, 80);
    }
}
