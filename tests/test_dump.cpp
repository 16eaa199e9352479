// The dump of a MOD: its exact text, wide numbers, printable text, every
// channel of a row, and each tracker's notation.
#include <gtest/gtest.h>

#include <string>

#include "mod_read_fixture.h"

namespace {

// Takes the module the whole way round: built as file bytes, read back by the real reader, then
// printed with standard output captured. What the tests compare is therefore what survives the
// file format, not the fields as they were set.
std::string dump(const MW_MODULE &m)
{
    READ_RESULT r = read_bytes(mw_build(m));
    EXPECT_NE(r.mod, nullptr) << r.error;
    // EXPECT_NE lets the test run on after a failed read, so the null module must be stopped here.
    if (!r.mod)
        return "";
    // Capture starts only after the read has succeeded, so the early return above cannot leave it
    // open; GoogleTest allows one capture of standard output at a time.
    testing::internal::CaptureStdout();
    module_print_dump(r.mod);
    module_free(r.mod);
    return testing::internal::GetCapturedStdout();
}

// Rows of four empty channels. Each cell ends in a tab, the last one too, before the line break.
std::string empty_rows(int count)
{
    std::string rows;
    for (int r = 0; r < count; r++)
        rows += "---0  0 0 0\t---0  0 0 0\t---0  0 0 0\t---0  0 0 0\t\n";
    return rows;
}

// Both ends are included. A sample without a name has no space after the colon, unlike a named
// one.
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
    // Nothing is played, yet pattern 0 is still counted and printed: the dump shows stored
    // patterns, not just those in the song's order.
    m.song_length = 0;
    m.order = {0};
    m.patterns.resize(1);
    // The cells try the padding of each column. Sample 3 fills two places as " 3", and parameter 5
    // prints as " 5", padded with a space and not a zero, while 0x40 prints as "40".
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
    // The order is out of sequence and has gaps, so three positions are played while 101 patterns,
    // 0 to 100, are stored. Numbers are padded to two places, and 100 widens its own column only.
    m.order = {100, 0, 7};
    m.patterns.resize(101);
    m.patterns[100].cell[5][1] = mw_cell("C#1", 200, 0xF, 0xFF);
    std::string out = dump(m);
    EXPECT_NE(out.find("Title: wide\n\nSample 0 text:\n"), std::string::npos);
    EXPECT_NE(out.find("\nPatterns played: 3\nPattern order: 100  0  7 \n\nNumber of patterns: 101\n"),
              std::string::npos);
    EXPECT_NE(out.find("Pattern 100\n"), std::string::npos);
    // The leading tab and line break end the row before, which pins the cell to the second column,
    // channel 1. Sample 200 takes three places without pushing into the effect, F with parameter
    // FF.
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
    // Some literals are split because a hex escape takes every hex digit after it: "\x7f" followed
    // directly by b would be read as one escape. Replacement goes byte by byte, so the four
    // upper-half bytes give four dots, though the last two form one character in UTF-8.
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

TEST(Dump, ShowsEveryChannelOfTheRow)
{
    MW_MODULE m;
    m.title = "six";
    // The tag is what names the channel count in the file, so it is set to agree with `channels`.
    m.tag = "6CHN";
    m.channels = 6;
    m.order = {0};
    m.patterns.resize(1);
    // The only note sits in the last channel of the row, so a dump that stopped at four columns
    // would lose it.
    m.patterns[0].cell[0][5] = mw_cell("G#3", 12, 0xE, 0x61);
    std::string out = dump(m);
    EXPECT_NE(out.find("Pattern 0\nChannel 0\tChannel 1\tChannel 2\tChannel 3\tChannel 4\tChannel 5\n"
                       "---0  0 0 0\t---0  0 0 0\t---0  0 0 0\t---0  0 0 0\t---0  0 0 0\tG#-3 12 E61\t\n"),
              std::string::npos)
        << out.substr(0, 1400);
}

// The cell notations of the other trackers, on cells made by hand.
TEST(Dump, CellsInEachTrackersNotation)
{
    struct Case {
        MODULE_NOTATION notation;
        CELL cell;
        const char *text;
    };
    // Effect numbers become letters differently: in XM 10 is A and 35 is Z, while in S3M and IT 1
    // is A, so 10 is J, 19 is S and 27, past Z, is "?". Sample numbers are decimal and keep two
    // digits, so 128 shows as 28. Volumes are hex in XM, two decimal digits in S3M, where 130 is
    // panning 130 - 128 = 2, and three in IT. Effect 0 is blank only when its parameter is 0 too.
    const Case cases[] = {
        {NOTATION_XM, {0, 4, 1, 0x40, 10, 0x0F, 0}, "C-4 01 40 A0F"},
        {NOTATION_XM, {1, 9, 128, NO_VOLUME, 0, 0x37, 0}, "C#9 28 .. 037"},  // arpeggio 0xy
        {NOTATION_XM, {NOTE_OFF, 0, 0, NO_VOLUME, 0, 0, 0}, "=== .. .. ..."},
        {NOTATION_XM, {NO_NOTE, 0, 0, 0x10, 35, 0xFF, 0}, "--- .. 10 ZFF"},
        {NOTATION_XM, {NO_NOTE, 0, 0, 0xFF, 0, 0, 0}, "--- .. FF ..."},  // tone portamento, speed F
        {NOTATION_S3M, {NO_NOTE, 0, 0, 130, 0, 0, 0}, "--- .. p02 ..."},  // panning 2
        {NOTATION_S3M, {11, 0, 99, 64, 10, 0x37, 0}, "B-0 99 64 J37"},  // arpeggio Jxy
        {NOTATION_S3M, {NOTE_CUT, 0, 0, NO_VOLUME, 0, 0, 0}, "^^^ .. .. ..."},
        {NOTATION_S3M, {NO_NOTE, 0, 0, NO_VOLUME, 27, 0x01, 0}, "--- .. .. ?01"},
        {NOTATION_IT, {9, 5, 12, 212, 19, 0xB2, 0}, "A-5 12 212 SB2"},
        {NOTATION_IT, {NOTE_FADE, 0, 0, NO_VOLUME, 0, 0, 0}, "~~~ .. ... ..."},
        {NOTATION_IT, {200, 0, 0, 7, 0, 0, 0}, "??? .. 007 ..."},
    };
    for (const Case &c : cases) {
        MODULE mod;
        mod.notation = c.notation;
        char text[CELL_TEXT_BYTES];
        module_format_cell(text, &mod, &c.cell);
        EXPECT_STREQ(text, c.text);
    }
}
