// The live program's list of modules: what follows a song's end, where the
// keys for the next and previous module lead, and the files refused on the
// way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/playlist.h"

namespace {

PLAYLIST list_of(int size, int current, bool repeat)
{
    std::vector<std::string> paths;
    for (int i = 0; i < size; i++)
        paths.push_back(std::string(1, (char)('a' + i)) + ".mod");
    PLAYLIST list = playlist_make(paths, false, repeat, 0);
    list.current = current;
    return list;
}

// A step as text, for the tables: "round", "over" or the index opened.
std::string shown(PLAYLIST_STEP s)
{
    return s.kind == PLAYLIST_GO_ROUND ? "round" : s.kind == PLAYLIST_OVER ? "over" : std::to_string(s.index);
}

}  // namespace

TEST(Playlist, WhatFollowsASongsEndAndTheModuleKeys)
{
    struct {
        int size, current;
        bool repeat;
        const char *after_end, *next, *previous;
    } cases[] = {
        // One module goes round; the keys open it again.
        {1, 0, false, "round", "0", "0"},
        {1, 0, true, "round", "0", "0"},
        // Of several, each once; the previous of the first is the first.
        {3, 0, false, "1", "1", "0"},
        {3, 1, false, "2", "2", "0"},
        {3, 2, false, "over", "over", "1"},
        // With --repeat, a ring.
        {3, 2, true, "0", "0", "1"},
        {3, 0, true, "1", "1", "2"},
        {2, 1, true, "0", "0", "0"},
        {0, 0, false, "over", "over", "over"},
    };
    for (const auto &c : cases) {
        PLAYLIST list = list_of(c.size, c.current, c.repeat);
        SCOPED_TRACE(std::to_string(c.size) + " modules at " + std::to_string(c.current) + (c.repeat ? ", repeat" : ""));
        EXPECT_EQ(shown(playlist_after_end(list)), c.after_end);
        EXPECT_EQ(shown(playlist_move(list, 1)), c.next);
        EXPECT_EQ(shown(playlist_move(list, -1)), c.previous);
    }
}

TEST(Playlist, ShuffleIsAnOrderOfTheSameModulesFromItsSeed)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 40; i++)
        paths.push_back("song" + std::to_string(i) + ".xm");
    PLAYLIST a = playlist_make(paths, true, false, 7), b = playlist_make(paths, true, false, 7);
    PLAYLIST c = playlist_make(paths, true, false, 8);
    EXPECT_EQ(a.paths, b.paths);
    EXPECT_NE(a.paths, paths);
    EXPECT_NE(a.paths, c.paths);
    std::vector<std::string> sorted = a.paths;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = paths;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(playlist_make(paths, false, true, 7).paths, paths);
    EXPECT_EQ(a.current, 0);
}

// A refused module leaves the list; play goes on in the direction it was
// going, from where the refused one stood.
TEST(Playlist, ARefusedModuleIsTakenOutAndPlayGoesOnInItsDirection)
{
    struct {
        int size, current;
        bool repeat;
        int dropped, by;
        const char *then;
        int current_after;
    } cases[] = {
        {3, 0, false, 1, 1, "1", 0},   // b refused on the way to it: c, now at 1
        {3, 0, false, 2, 1, "over", 0},  // the last refused: over
        {3, 0, true, 2, 1, "0", 0},    // ... or the first again
        {3, 2, false, 1, -1, "0", 1},  // going back from c, b refused: a
        {3, 1, false, 0, -1, "0", 0},  // going back from b, a refused: b, now first
        {3, 1, true, 0, -1, "1", 0},   // ... with repeat, round to the last, c
        {1, 0, false, 0, 1, "over", 0},
        {2, 0, false, 0, 1, "0", 0},   // the first refused at the start: the other
    };
    for (const auto &c : cases) {
        PLAYLIST list = list_of(c.size, c.current, c.repeat);
        SCOPED_TRACE("drop " + std::to_string(c.dropped) + " of " + std::to_string(c.size));
        std::string gone = list.paths[c.dropped];
        EXPECT_EQ(shown(playlist_drop(&list, c.dropped, c.by)), c.then);
        EXPECT_EQ((int)list.paths.size(), c.size - 1);
        EXPECT_EQ(std::count(list.paths.begin(), list.paths.end(), gone), 0);
        EXPECT_EQ(list.current, c.current_after);
    }
}

namespace {

// Opens every file but those whose name starts with "bad", and notes what
// it was asked to open.
std::vector<std::string> opened;
bool open_unless_bad(const char *path, char *reason, size_t size)
{
    opened.push_back(path);
    if (strncmp(path, "bad", 3) != 0)
        return true;
    snprintf(reason, size, "Module file %s is no module", path);
    return false;
}

struct OPEN_RUN {
    PLAYLIST_OPENED result;
    std::string err, reason;
    PLAYLIST list;
};

OPEN_RUN open_from(std::vector<std::string> paths, int current, PLAYLIST_STEP step, int by)
{
    OPEN_RUN run;
    run.list = playlist_make(paths, false, false, 0);
    run.list.current = current;
    opened.clear();
    char *text = nullptr;
    size_t size = 0;
    FILE *err = open_memstream(&text, &size);
    char reason[200] = "";
    run.result = playlist_open(&run.list, step, by, open_unless_bad, err, reason, sizeof reason);
    fclose(err);
    run.err = text;
    free(text);
    run.reason = reason;
    return run;
}

}  // namespace

TEST(Playlist, OpeningSkipsTheFilesThatAreNoModulesOneLineEach)
{
    OPEN_RUN run = open_from({"bad1.txt", "bad2", "song.xm", "tune.it"}, 0, {PLAYLIST_OPEN, 0}, 1);
    EXPECT_EQ(run.result, PLAYLIST_OPENED_ONE);
    EXPECT_EQ(opened, (std::vector<std::string>{"bad1.txt", "bad2", "song.xm"}));
    EXPECT_EQ(run.err, "sivrel: Module file bad1.txt is no module (skipped)\n"
                       "sivrel: Module file bad2 is no module (skipped)\n");
    EXPECT_EQ(run.list.paths, (std::vector<std::string>{"song.xm", "tune.it"}));
    EXPECT_EQ(run.list.current, 0);

    // Backwards from tune.it past a refused one.
    run = open_from({"song.xm", "bad.mod", "tune.it"}, 2, {PLAYLIST_OPEN, 1}, -1);
    EXPECT_EQ(run.result, PLAYLIST_OPENED_ONE);
    EXPECT_EQ(run.list.paths[run.list.current], "song.xm");

    // Refused ones up to the end of the list: the list is over.
    run = open_from({"song.xm", "tune.it", "bad.mod", "bad.it"}, 1, {PLAYLIST_OPEN, 2}, 1);
    EXPECT_EQ(run.result, PLAYLIST_PASSED_END);
    EXPECT_EQ(run.list.paths, (std::vector<std::string>{"song.xm", "tune.it"}));

    // ... unless one module is all that is left: a list of one goes round.
    run = open_from({"song.xm", "bad.mod", "bad.it"}, 0, {PLAYLIST_OPEN, 1}, 1);
    EXPECT_EQ(run.result, PLAYLIST_OPENED_ONE);
    EXPECT_EQ(run.list.paths, std::vector<std::string>{"song.xm"});
    EXPECT_EQ(shown(playlist_after_end(run.list)), "round");
}

TEST(Playlist, NoModuleLeft)
{
    // A single file refused: its own reason, nothing on the error stream,
    // as the program says it for the one module it was given.
    OPEN_RUN run = open_from({"bad.mod"}, 0, {PLAYLIST_OPEN, 0}, 1);
    EXPECT_EQ(run.result, PLAYLIST_NONE_LEFT);
    EXPECT_EQ(run.reason, "Module file bad.mod is no module");
    EXPECT_EQ(run.err, "");

    run = open_from({"bad1", "bad2", "bad3"}, 0, {PLAYLIST_OPEN, 0}, 1);
    EXPECT_EQ(run.result, PLAYLIST_NONE_LEFT);
    EXPECT_EQ(run.reason, "None of the 3 files given is a module that can be shown");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3);
    EXPECT_TRUE(run.list.paths.empty());
}
