// The role choice of the channel analysis: the examples, the four-channel
// tables row by row, any channel count and the per-channel lines, each on a
// module written by the module writer and read back by module_read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "analysis_fixture.h"

namespace {

// One channel of a role example: note i has octave octs[i], note name
// i % names and sample 1 + i % samples, in consecutive rows (64 to a pattern);
// `arps` arpeggio commands sit on empty cells at the end of pattern 0.
struct ChannelPlan {
    std::vector<int> octs;
    int names, samples, arps;
};

std::vector<int> octaves(std::initializer_list<std::pair<int, int>> runs)  // {octave, count}
{
    std::vector<int> v;
    for (auto run : runs)
        v.insert(v.end(), run.second, run.first);
    return v;
}

struct RoleExample {
    const char *name;
    ChannelPlan channel[4];
    std::vector<std::string> lines;  // printed lines the example must show
    int bass, perc, arp, mel, min, max;
};

MW_MODULE build_example(const RoleExample &e)
{
    int patterns = 1;
    for (const ChannelPlan &c : e.channel)
        patterns = std::max(patterns, (int)(c.octs.size() + 63) / 64);
    MW_MODULE m = module_with_patterns(patterns);
    for (int ch = 0; ch < 4; ch++) {
        const ChannelPlan &c = e.channel[ch];
        for (size_t i = 0; i < c.octs.size(); i++)
            put_note(m, (int)i / 64, (int)i % 64, ch, (int)i % c.names, c.octs[i],
                     1 + (int)i % c.samples);
        for (int k = 0; k < c.arps; k++)
            m.patterns[0].cell[63 - k][ch].param = 0x37;
    }
    return m;
}

}  // namespace

TEST(Report, RoleExamples)
{
    const RoleExample examples[] = {
        {"three roles",
         {{octaves({{2, 4}, {3, 4}}), 7, 1, 0},
          {octaves({{1, 7}, {2, 1}}), 5, 2, 0},
          {octaves({{3, 2}}), 2, 1, 0},
          {octaves({{2, 7}, {3, 3}}), 9, 3, 14}},
         {"Pt: 0\t0: 8\t1: 8\t2: 2\t3:10\tTotal:28\n", "OK!\nOK!\nOK!\nArpeggios OK!\nChanflags:E\n",
          "Channel pitch:\t0:250\t1:112\t2:300\t3:230\n", "Channel diffs:\t0:7\t1:5\t2:2\t3:9\n",
          "Channel arps:\t0:0\t1:0\t2:0\t3:14\n"},
         1, 2, 3, 0, 2, 3},
        {"drum fallback, then no arpeggios",
         {{octaves({{1, 3}}), 3, 2, 0},
          {octaves({{3, 8}}), 8, 5, 0},
          {octaves({{3, 8}, {4, 2}}), 9, 9, 0},
          {octaves({{3, 8}, {2, 2}}), 6, 9, 0}},
         {"OK!\nNo arpeggios!\nChanflags:5\n", "Channel pitch:\t0:100\t1:300\t2:320\t3:280\n",
          "Channel diffs:\t0:3\t1:8\t2:9\t3:6\n", "Channel samps:\t0:2\t1:5\t2:9\t3:9\n"},
         0, 2, 3, 1, 0, 2},
        {"arpeggios on the bass channel",
         {{octaves({{1, 8}, {2, 2}}), 6, 1, 9},
          {octaves({{2, 2}}), 1, 1, 0},
          {octaves({{3, 9}, {4, 1}}), 8, 1, 4},
          {octaves({{3, 9}, {2, 1}}), 7, 1, 4}},
         {"OK!\nArpeggio bass/perc!\nChanflags:3\n", "Channel pitch:\t0:120\t1:200\t2:310\t3:290\n",
          "Channel diffs:\t0:6\t1:1\t2:8\t3:7\n", "Channel arps:\t0:9\t1:0\t2:4\t3:4\n"},
         0, 1, 3, 2, 1, 0},
        {"most and fewest notes, over two patterns",
         {{octaves({{1, 40}}), 12, 1, 0},
          {octaves({{2, 75}}), 12, 1, 0},
          {octaves({{3, 75}}), 12, 1, 0},
          {octaves({{4, 12}}), 1, 1, 0}},
         {"Pt: 0\t0:40\t1:64\t2:64\t3:12\tTotal:180\n", "Pt: 1\t0: 0\t1:11\t2:11\t3: 0\tTotal:22\n",
          "\nOverall notes: 202\n", "Channel notes:\t0:40\t1:75\t2:75\t3:12\n"},
         0, 3, 2, 1, 3, 1},
        {"drums stay on the bass channel after the fallback",
         {{octaves({{3, 2}}), 2, 1, 0},
          {octaves({{0, 3}}), 1, 3, 0},
          {octaves({{3, 2}}), 2, 1, 0},
          {octaves({{3, 2}}), 2, 1, 0}},
         {"OK!\nNo arpeggios!\nChanflags:2\n", "Channel samps:\t0:1\t1:3\t2:1\t3:1\n"},
         1, 1, 0, 2, 0, 1},  // the melody takes neither the shared channel nor the arpeggio's
    };
    for (const RoleExample &e : examples) {
        SCOPED_TRACE(e.name);
        ModulePtr mod = write_and_read(build_example(e));
        ASSERT_TRUE(mod);
        std::string out = analyze(mod.get());
        for (const std::string &line : e.lines)
            EXPECT_NE(out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << out;
        std::string roles = "Bass channel: " + std::to_string(e.bass) +
                            "\nDrum channel: " + std::to_string(e.perc) +
                            "\nArpeggio channel: " + std::to_string(e.arp) +
                            "\nMelody channel: " + std::to_string(e.mel) +
                            "\nMin channel: " + std::to_string(e.min) +
                            "\nMax channel: " + std::to_string(e.max) + "\n";
        EXPECT_NE(out.find(roles), std::string::npos) << out;
        EXPECT_EQ(channel_roles.bass, e.bass);
        EXPECT_EQ(channel_roles.drum, e.perc);
        EXPECT_EQ(channel_roles.arpeggio, e.arp);
        EXPECT_EQ(channel_roles.melody, e.mel);
        EXPECT_EQ(channel_roles.fewest_notes, e.min);
        EXPECT_EQ(channel_roles.most_notes, e.max);
    }
}

namespace {

// `plans.size()` channels, channel ch played as plans[ch] (see ChannelPlan).
MW_MODULE build_channels(const std::vector<ChannelPlan> &plans)
{
    int patterns = 1;
    for (const ChannelPlan &c : plans)
        patterns = std::max(patterns, (int)(c.octs.size() + 63) / 64);
    MW_MODULE m = module_with_patterns(patterns);
    m.channels = (int)plans.size();
    m.tag = m.channels == 4 ? "M.K." : std::to_string(m.channels) + "CHN";
    for (int ch = 0; ch < m.channels; ch++) {
        const ChannelPlan &c = plans[ch];
        for (size_t i = 0; i < c.octs.size(); i++)
            put_note(m, (int)i / 64, (int)i % 64, ch, (int)i % c.names, c.octs[i],
                     1 + (int)i % c.samples);
        for (int k = 0; k < c.arps; k++)
            m.patterns[0].cell[63 - k][ch].param = 0x37;
    }
    return m;
}

struct RoleCase {
    const char *name;
    std::vector<ChannelPlan> channels;
    const char *case_and_flags;  // the case's message and the Chanflags line
    int bass, drum, arpeggio, melody;
};

void expect_roles(const RoleCase &c)
{
    SCOPED_TRACE(c.name);
    ModulePtr mod = write_and_read(build_channels(c.channels));
    ASSERT_TRUE(mod);
    std::string out = analyze(mod.get());
    EXPECT_NE(out.find(c.case_and_flags), std::string::npos) << out;
    EXPECT_EQ(channel_roles.bass, c.bass);
    EXPECT_EQ(channel_roles.drum, c.drum);
    EXPECT_EQ(channel_roles.arpeggio, c.arpeggio);
    EXPECT_EQ(channel_roles.melody, c.melody);
}

// Eight notes on one channel: octave 1 makes it the bass, one note name the
// drums, `arps` arpeggio commands; `samples` distinct samples.
ChannelPlan plan(int octave, int names, int arps = 0, int samples = 1, int notes = 8)
{
    return ChannelPlan{std::vector<int>(notes, octave), names, samples, arps};
}

// Four channels with the bass on `bass`, the drums on `drum` (the same channel
// through the sample fallback) and, when `arpeggio` >= 0, arpeggio commands
// on that channel.
std::vector<ChannelPlan> four(int bass, int drum, int arpeggio)
{
    std::vector<ChannelPlan> plans;
    for (int ch = 0; ch < 4; ch++)
        plans.push_back(plan(ch == bass ? 1 : 3, ch == drum ? 1 : 4, ch == arpeggio ? 5 : 0,
                             ch == bass ? 3 : 1));
    return plans;
}

}  // namespace

// Every row of the four-channel tables, each in the no-arpeggio form and,
// for the two-channel table, in the clash form too.
TEST(Report, FourChannelTablesRowByRow)
{
    struct Row {
        int bass, drum, arpeggio;  // arpeggio commands' channel, -1 for none
        const char *flags;
        int arpeggio_after, melody_after;
    };
    const Row rows[] = {
        {0, 1, -1, "Chanflags:3\n", 3, 2}, {0, 2, -1, "Chanflags:5\n", 3, 1},
        {1, 2, -1, "Chanflags:6\n", 3, 0}, {0, 3, -1, "Chanflags:9\n", 2, 1},
        {1, 3, -1, "Chanflags:A\n", 2, 0}, {2, 3, -1, "Chanflags:C\n", 1, 0},
        {2, 2, -1, "Chanflags:4\n", 0, 1},  // bass and drums share: arpeggio keeps 0
        {0, 1, 2, "Chanflags:7\n", 2, 3},   {0, 1, 3, "Chanflags:B\n", 3, 2},
        {0, 2, 3, "Chanflags:D\n", 3, 1},   {1, 2, 3, "Chanflags:E\n", 3, 0},
        {1, 1, 3, "Chanflags:A\n", 3, 0},   // bass and drums share
    };
    for (const Row &r : rows) {
        std::string name = "bass " + std::to_string(r.bass) + ", drums " + std::to_string(r.drum) +
                           ", arpeggios " + std::to_string(r.arpeggio);
        const char *message = r.arpeggio < 0 ? "No arpeggios!\n" : "Arpeggios OK!\n";
        std::string expected = std::string(message) + r.flags;
        expect_roles({name.c_str(), four(r.bass, r.drum, r.arpeggio), expected.c_str(), r.bass, r.drum,
                      r.arpeggio_after, r.melody_after});
        if (r.arpeggio < 0) {  // the clash: the commands sit on the bass channel
            std::string clash = "Arpeggio bass/perc!\n" + std::string(r.flags);
            bool shared = r.bass == r.drum;  // then the arpeggios stay on the bass, the melody below
            expect_roles({(name + ", clash").c_str(), four(r.bass, r.drum, r.bass), clash.c_str(), r.bass,
                          r.drum, shared ? r.bass : r.arpeggio_after, shared ? 0 : r.melody_after});
        }
    }
}

// Other channel counts: only channels with notes take roles; the melody is
// the free channel with the most note names, then the most notes; the
// arpeggios without a channel of their own go to the next in that order.
TEST(Report, RolesOfAnyChannelCount)
{
    const ChannelPlan empty{{}, 1, 1, 0};
    const RoleCase cases[] = {
        {"empty channels take nothing",
         {empty, plan(1, 4), plan(3, 1), empty, plan(3, 4, 5), plan(3, 5)},
         "Arpeggios OK!\nChanflags:16\n", 1, 2, 4, 5},
        {"one candidate takes every role",
         {empty, empty, empty, empty, empty, plan(2, 3), empty, empty},
         "No arpeggios!\nChanflags:20\n", 5, 5, 5, 5},
        {"two candidates share the four roles",
         {empty, empty, plan(1, 4), empty, empty, empty, plan(3, 1), empty},
         "No arpeggios!\nChanflags:44\n", 2, 6, 6, 2},
        {"ties go to the lowest channel",
         {plan(2, 3), plan(2, 3), plan(2, 3), plan(2, 3), plan(2, 3), plan(2, 3)},
         "No arpeggios!\nChanflags:1\n", 0, 0, 2, 1},
        {"a clash gives the arpeggios the second melody channel",
         {plan(1, 4, 5), plan(3, 1), plan(3, 6), plan(3, 5), plan(3, 4), plan(3, 4), plan(3, 4), plan(3, 4)},
         "Arpeggio bass/perc!\nChanflags:3\n", 0, 1, 3, 2},
        {"three roles; the melody has the most notes among equal names",
         {plan(3, 1), plan(3, 4), plan(3, 4, 0, 1, 12), plan(1, 4), plan(3, 4), plan(3, 4, 2)},
         "Arpeggios OK!\nChanflags:29\n", 3, 0, 5, 2},
    };
    for (const RoleCase &c : cases)
        expect_roles(c);
}

// N channels: N entries on every per-channel line, the totals by channel.
TEST(Report, PerChannelLinesListEveryChannel)
{
    ModulePtr mod = write_and_read(build_channels({plan(1, 2), {{}, 1, 1, 0}, plan(3, 3, 2), plan(2, 4),
                                                   plan(3, 1), plan(3, 2, 0, 1, 10)}));
    ASSERT_TRUE(mod);
    std::string out = analyze(mod.get());
    for (const char *line : {"Pt: 0\t0: 8\t1: 0\t2: 8\t3: 8\t4: 8\t5:10\tTotal:42\n",
                             "\nOverall notes: 42\n",
                             "Channel notes:\t0:8\t1:0\t2:8\t3:8\t4:8\t5:10\n",
                             "Channel diffs:\t0:2\t1:0\t2:3\t3:4\t4:1\t5:2\n",
                             "Channel pitch:\t0:100\t1:0\t2:300\t3:200\t4:300\t5:300\n",
                             "Channel arps:\t0:0\t1:0\t2:2\t3:0\t4:0\t5:0\n"})
        EXPECT_NE(out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << out;
}
