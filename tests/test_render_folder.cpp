// A folder's modules: which files are taken, in what order, the video names
// and the shards.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "render/folder.h"
#include "folder_fixture.h"

using namespace folder_test;

namespace {

// Keeps the order of the jobs, so one comparison against a list checks both which files were taken
// and how they were sorted.
std::vector<std::string> job_names(const std::vector<FOLDER_JOB> &jobs)
{
    std::vector<std::string> names;
    for (const FOLDER_JOB &j : jobs)
        names.push_back(j.name);
    return names;
}

}  // namespace

// ---------------------------------------------------------------- names

TEST(FolderOutputName, DropsAModuleEndingAndKeepsAnyOtherName)
{
    // One ending at most goes, whatever its case: "a.mod.mod" loses its last ".mod" alone. The
    // ending must stand at the very end and after a dot, so "x.mod " with its trailing space,
    // "songxm" and "s3m" keep their whole names.
    struct {
        const char *module, *video;
    } cases[] = {
        {"song.mod", "song.mp4"},   {"SONG.MOD", "SONG.mp4"},       {"mod.intro", "mod.intro.mp4"},
        {"a.mod.mod", "a.mod.mp4"}, {"notes.txt", "notes.txt.mp4"}, {"x.mod ", "x.mod .mp4"},
        {"song.xm", "song.mp4"},    {"Song.It", "Song.mp4"},        {"song.S3M", "song.mp4"},
        {"a.xm.it", "a.xm.mp4"},    {"s3m", "s3m.mp4"},             {"song.s3", "song.s3.mp4"},
        {"songxm", "songxm.mp4"},   {"song.mod.mkv", "song.mod.mkv.mp4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder_output_name(c.module, ".mp4"), c.video) << c.module;
}

TEST(FolderOutputNames, EveryModuleGetsAVideoOfItsOwn)
{
    // Videos are matched to modules by position. Where short names clash, each module in the clash
    // keeps its ending, while the others still drop theirs: "A.MOD" and "A.mod" would both give
    // "A.mp4", so both stay whole, and "B.mod" beside them becomes "B.mp4".
    struct {
        const char *what;
        std::vector<std::string> modules, videos;
    } cases[] = {
        {"no clash", {"a.mod", "b.xm", "c"}, {"a.mp4", "b.mp4", "c.mp4"}},
        {"a name with and without its ending", {"tune", "tune.mod"}, {"tune.mp4", "tune.mod.mp4"}},
        {"endings differing in case", {"A.MOD", "A.mod", "B.mod"}, {"A.MOD.mp4", "A.mod.mp4", "B.mp4"}},
        {"one song in three formats", {"x.it", "x.s3m", "x.xm"}, {"x.it.mp4", "x.s3m.mp4", "x.xm.mp4"}},
        // "a.mod" whole is the short name of "a.mod.mod", which must give way too.
        {"a whole name that is another's short name",
         {"a.MOD", "a.mod", "a.mod.mod"},
         {"a.MOD.mp4", "a.mod.mp4", "a.mod.mod.mp4"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder_output_names(c.modules, ".mp4"), c.videos) << c.what;
}

TEST(FolderJobs, RegularVisibleFilesThatAreNoVideosInByteOrder)
{
    std::string dir = fresh_dir("folder_jobs");
    // Made in an order other than the expected one, so the result has to be sorted. By bytes
    // "10.mod" comes before "9.mod", and capitals before small letters. "OLD.MKV" must be left out
    // although the run writes ".mp4" and the ending is in capitals.
    for (const char *name : {"b.mod", "B.mod", "a.mod", ".hidden.mod", "10.mod", "9.mod", "a.mp4", "OLD.MKV"})
        touch(dir + "/" + name);
    ASSERT_EQ(mkdir((dir + "/sub.mod").c_str(), 0777), 0);  // a folder is no module

    std::vector<FOLDER_JOB> jobs;
    char reason[256] = "";
    // A default FOLDER_SHARD stands for the whole folder: all five modules must come back.
    ASSERT_TRUE(folder_jobs(dir.c_str(), "/videos", ".mp4", FOLDER_SHARD(), &jobs, reason, sizeof reason))
        << reason;
    EXPECT_EQ(job_names(jobs), (std::vector<std::string>{"10.mod", "9.mod", "B.mod", "a.mod", "b.mod"}));
    EXPECT_EQ(jobs[0].module_path, dir + "/10.mod");
    EXPECT_EQ(jobs[0].output_path, "/videos/10.mp4");

    // An unreadable folder has to be an error with a reason, since an empty job list would look
    // like a folder without modules.
    EXPECT_FALSE(folder_jobs((dir + "/missing").c_str(), "/videos", ".mp4", FOLDER_SHARD(), &jobs, reason,
                             sizeof reason));
    EXPECT_NE(std::string(reason).find("cannot read folder " + dir + "/missing"), std::string::npos) << reason;
}

// ---------------------------------------------------------------- shards

TEST(FolderShard, TakesKOfNAndNothingElse)
{
    // The index runs from 1 to the count, and the count from 1 to 1000000. A leading zero is still
    // decimal ("07/10" is 7 of 10), but signs, spaces and trailing text are refused, as is a
    // number of twenty digits, which must not wrap into range.
    struct {
        const char *text;
        bool taken;
        int index, count;
    } cases[] = {
        {"1/1", true, 1, 1},    {"2/3", true, 2, 3},     {"3/3", true, 3, 3},   {"07/10", true, 7, 10},
        {"1000000/1000000", true, 1000000, 1000000},     {"0/3", false, 0, 0},  {"4/3", false, 0, 0},
        {"1/0", false, 0, 0},   {"3", false, 0, 0},      {"/3", false, 0, 0},   {"1/", false, 0, 0},
        {"a/b", false, 0, 0},   {"1/3x", false, 0, 0},   {"-1/3", false, 0, 0}, {"+1/3", false, 0, 0},
        {" 1/3", false, 0, 0},  {"1/3/5", false, 0, 0},  {"1.5/3", false, 0, 0}, {"", false, 0, 0},
        {"1/1000001", false, 0, 0},                      {"99999999999999999999/1", false, 0, 0},
    };
    for (const auto &c : cases) {
        FOLDER_SHARD shard;
        // No accepted case expects 9, so a field that a successful parse forgot to set shows up,
        // as does an index written by a refused one.
        shard.index = shard.count = 9;
        EXPECT_EQ(folder_parse_shard(c.text, &shard), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(shard.index, c.index) << c.text;
            EXPECT_EQ(shard.count, c.count) << c.text;
        } else {
            EXPECT_EQ(shard.index, 9) << c.text << ": a refused shard changed the one given";
        }
    }
}

// Runs on other machines, or of other builds, must agree on every module's
// shard: the hash is FNV-1a, whose published values it must give.
TEST(FolderShard, TheNameHashIsFnv1a64)
{
    EXPECT_EQ(folder_name_hash(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(folder_name_hash("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(folder_name_hash("foobar"), 0x85944171f73967e8ULL);
    EXPECT_EQ(folder_name_hash("\xff\x80"), folder_name_hash(std::string("\xff\x80")));  // bytes, not chars
}

// Every shard names each of its modules' videos as the whole folder's run
// does: a module whose short name clashes with one in another shard still
// gets its whole name.
TEST(FolderShard, ShardsSplitTheFolderAndKeepItsVideoNames)
{
    std::string dir = fresh_dir("folder_shards");
    for (const char *name : {"tune", "tune.mod", "A.mod", "A.MOD", "b.xm", "c.it", "d.s3m", "e.mod", "f"})
        touch(dir + "/" + name);
    char reason[256] = "";
    std::vector<FOLDER_JOB> all;
    ASSERT_TRUE(folder_jobs(dir.c_str(), "/v", ".mp4", FOLDER_SHARD(), &all, reason, sizeof reason)) << reason;
    // The whole run's video paths, against which each shard's are checked below.
    std::set<std::string> outputs;
    for (const FOLDER_JOB &j : all)
        outputs.insert(j.output_path);

    // A multiset, so that a module taken by two shards counts twice and fails the final
    // comparison, just as one taken by no shard does.
    std::multiset<std::string> taken;
    // Shards count from 1, so these three together must cover the folder.
    for (int k = 1; k <= 3; k++) {
        std::vector<FOLDER_JOB> shard;
        ASSERT_TRUE(folder_jobs(dir.c_str(), "/v", ".mp4", FOLDER_SHARD{k, 3}, &shard, reason, sizeof reason));
        for (const FOLDER_JOB &j : shard) {
            taken.insert(j.name);
            // Catches a shard that looks for clashes among its own modules alone: "A.mod" without
            // "A.MOD" beside it would become "A.mp4", a path the whole run never gives.
            EXPECT_EQ(outputs.count(j.output_path), 1u) << j.name << " -> " << j.output_path;
            // The test for a single name must agree with the choice folder_jobs made.
            EXPECT_TRUE(folder_in_shard(j.name, FOLDER_SHARD{k, 3}));
        }
    }
    std::multiset<std::string> every;
    for (const FOLDER_JOB &j : all)
        every.insert(j.name);
    EXPECT_EQ(taken, every);
}
