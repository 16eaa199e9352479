// Songs opened one after another in one process: each gets exactly the state
// a fresh process gives it, and opening and closing leaves nothing behind.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "playback/offline_player.h"
#include "playback/song_session.h"
#include "scene_draw_fixture.h"
#include "xmwriter.h"

namespace {

// A four-channel MOD, its parts from the table: a bass, a melody with an
// arpeggio, a drum, over two patterns.
MW_MODULE table_song()
{
    MW_MODULE m;
    // Each sample is a square wave whose half period is 4 << s bytes: 4, 8 and 16. All three
    // periods (8, 16, 32) divide 64, so the loop over the whole sample joins without a jump.
    for (int s = 0; s < 3; s++) {
        m.samples[s].data.assign(64, 0);
        for (int i = 0; i < 64; i++)
            m.samples[s].data[i] = (int8_t)((i / (4 << s)) % 2 ? 60 : -60);
        m.samples[s].loop_length = 64;
    }
    m.patterns.resize(2);
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < 64; r += 4) {
            // The bass plays G-1 on rows 0, 8, 16 and C-1 on rows 4, 12, 20. The melody has A-3 on
            // every sixteenth row and E-3 on the others, with effect 0 and 0x37 as its arpeggio.
            // Drum rows run from 2 to 62, inside the pattern's 64; channel 2 stays empty.
            m.patterns[p].cell[r][0] = mw_cell(r % 8 ? "C-1" : "G-1", 1);
            m.patterns[p].cell[r][1] = mw_cell(r % 16 ? "E-3" : "A-3", 2, 0, 0x37);
            m.patterns[p].cell[r + 2][3] = mw_cell("C-2", 3);
        }
    m.order = {0, 1, 0};
    return m;
}

// An XM of six channels whose voices are heard: its parts are chosen note by note.
XW_MODULE heard_song()
{
    XW_MODULE m;
    m.channels = 6;
    m.instruments = {xw_tone("low", 64), xw_tone("high", 8), xw_tone("mid", 16)};
    const char *notes[] = {"C-3", "E-3", "G-3", "A-3"};
    for (int p = 0; p < 3; p++) {
        // The patterns are 32, 48 and 64 rows long, and the low part moves from channel 0 to 1 to
        // 2 with them, so no one channel is the bass throughout.
        XW_PATTERN pattern = xw_pattern(32 + 16 * p, 6);
        for (int r = 0; r < pattern.rows; r += 2) {
            pattern.at(r, p % 6) = xw_cell(r % 8 ? "C-2" : "F-2", 1);
            pattern.at(r, 4) = xw_cell(notes[(r / 2) % 4], 2);
            // Since r is even and the row count too, r + 1 is still a row of the pattern; the
            // notes fall on rows 1, 7, 13 and so on.
            if (r % 6 == 0)
                pattern.at(r + 1, 5) = xw_cell("D-4", 3, 0, 0, 0x47);
        }
        m.patterns.push_back(pattern);
    }
    m.order = {2, 0, 1, 2};
    return m;
}

std::string temp_path(const char *name)
{
    // An unset or empty TMPDIR falls back to /tmp. The process id keeps test runs going on at the
    // same time from overwriting each other's songs.
    const char *dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/sivrel-session-" + std::to_string(getpid()) + "-" + name;
}

template <class T> void append(std::string *out, const T &record)
{
    // Copies the bytes as they lie in memory, so T must hold neither pointers nor padding that may
    // differ between equal records. Such records are taken apart by the caller.
    out->append((const char *)&record, sizeof record);
}

void append_cell(std::string *out, const CELL &c)
{
    // Widening each field to unsigned gives an array without padding, so equal cells give equal
    // bytes.
    const unsigned fields[] = {c.note, c.octave, c.instrument, c.volume, c.effect, c.param, c.length, c.heard_note};
    append(out, fields);
}

class SongSession : public SceneDraw {
protected:
    // Written once for the suite and shared by its tests. A forked child inherits the finished
    // strings, so its own process id does not alter the paths.
    static inline std::string table_path, heard_path;


    static void SetUpTestSuite()
    {
        SceneDraw::SetUpTestSuite();
        table_path = temp_path("table.mod");
        heard_path = temp_path("heard.xm");
        ASSERT_TRUE(mw_write(table_path.c_str(), table_song()));
        ASSERT_TRUE(xw_write(heard_path.c_str(), heard_song()));
    }

    static void TearDownTestSuite()
    {
        remove(table_path.c_str());
        remove(heard_path.c_str());
        SceneDraw::TearDownTestSuite();
    }

    // Keeps the base's per-test set-up from running: play() makes its own scene and opens its own
    // song.
    void SetUp() override {}

    // Opens `path` as the live program does, plays `frames` frames of it
    // through the clock and the scene, closes it, and returns everything the
    // song's state held then, the last frame's pixels included.
    static std::string play(const std::string &path, int frames)
    {
        char reason[600];
        SONG_SESSION *session =
            song_session_open(path.c_str(), PARTS_TABLE, reason, sizeof reason);
        if (!session)
            return std::string("refused: ") + reason;
        SCENE_STATE scene = {};
        CLOCKED_SONG *song = &session->clocked;
        for (int f = 0; f < frames; f++) {
            // Rows run 0, 2, ... 30 and the order moves on every 16 frames; 30 is still a row in
            // the shortest pattern, of 32. In a song of length 3, frame 69 gives row 138 % 32 = 10
            // and order 4 % 3 = 1.
            int row = (f * 2) % 32, order = (f / 16) % session->module->song_length;
            // The position is computed from the frame number, not from elapsed time, so two runs
            // of the same length can be compared byte for byte. Row 10 is put at tick 617, 17
            // ticks into the row.
            clock_track_exact(song, 125, 6, order, row, 60LL * row + 17);
            scene_update(&scene, song);
            clock_advance_frame(&song->clock, 60);
        }
        // The page is shared by all calls of play(), so pixels of an earlier song must be cleared
        // before this one is drawn.
        clear_to_color(page, SKY);
        scene_draw(page, &scene, song);
        const SONG_ANALYSIS &an = session->analysis;
        char *text = nullptr;
        size_t length = 0;
        FILE *printout = open_memstream(&text, &length);
        song_session_print(session, printout);
        // The stream sets text and length when it is flushed or closed, so it is closed before
        // they are read. The buffer then belongs to the caller, who frees it.
        fclose(printout);
        std::string state(text, length);  // what the live program prints for the song
        free(text);
        append(&state, scene);
        // Field by field where a record has padding.
        const SONG_POSITION &at = song->position;
        // The list needs a single type, hence the casts to unsigned of the members that have
        // another.
        for (auto v : {(unsigned)at.order, (unsigned)at.pattern, (unsigned)at.row, (unsigned)at.player_row,
                       at.repeats, (unsigned)at.repeating, at.passes})
            append(&state, v);
        append(&state, at.song_fraction);
        for (const CELL &c : at.row_cells)
            append_cell(&state, c);
        append(&state, song->clock.ticks.load());
        append(&state, song->clock.pattern_ticks.load());
        append(&state, an.stats);
        const CHANNEL_ROLES &r = an.roles;
        for (int v : {(int)r.bass, (int)r.drum, (int)r.arpeggio, (int)r.melody, (int)r.most_notes,
                      (int)r.fewest_notes, r.status_channel_count})
            append(&state, v);
        append(&state, r.status_channels);
        append(&state, an.sound.profiled);
        append(&state, an.sound.rows);
        append(&state, an.sound.percussive_notes);
        append(&state, an.sound.beat_drum_notes);
        append(&state, an.sound.pitched_notes);
        append(&state, an.sound.median_heard_note);
        append(&state, an.sound.low_heard_note);
        append(&state, an.sound.distinct_heard_names);
        for (const ROW_PARTS &r : an.parts.rows) {  // field by field: the record has padding
            append(&state, r.channel);
            append(&state, r.length);
            append(&state, r.drum_kinds);
        }
        append(&state, an.parts.channel_of);
        append(&state, an.parts.by_channel);
        // Only the number of entries is kept for these three: append() on a container would copy
        // its pointers, which differ from run to run, and not its elements.
        append(&state, an.parts.first_row.size());
        append(&state, an.notes.notes.size());
        append(&state, an.voices.size());
        for (const CELL &c : an.cells)
            append_cell(&state, c);
        for (int y = 0; y < page->h; y++)
            state.append((const char *)page->line[y], (size_t)page->w);
        // Closing comes last because song, at, an and r all refer into the session.
        song_session_close(session);
        return state;
    }

    // The state of song `path` played in a process that opened no song before.
    static std::string play_in_fresh_process(const std::string &path, int frames)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return "no pipe";
        // Text still waiting in the stdout buffer would be copied into the child and could be
        // printed twice.
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            std::string state = play(path, frames);
            // A write to a pipe may take fewer bytes than offered, so the rest is offered again
            // until all are gone.
            for (size_t done = 0; done < state.size();) {
                ssize_t n = write(fds[1], state.data() + done, state.size() - done);
                if (n <= 0)
                    _exit(1);
                done += (size_t)n;
            }
            // _exit ends the child here, without running the exit handlers and static destructors
            // it shares with the test program.
            _exit(0);
        }
        // The read loop below ends only when no write end is open, so the parent must close its
        // own copy first.
        close(fds[1]);
        std::string state;
        char buffer[65536];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            state.append(buffer, (size_t)n);
        close(fds[0]);
        int status = 0;
        // Waiting comes after the pipe is drained: a child with more state than the pipe holds
        // blocks in write, and would never exit if the parent waited first.
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? state : "the child failed";
    }
};

TEST_F(SongSession, ASongOpenedAfterAnotherHasTheStateAFreshProcessGivesIt)
{
    struct CASE {
        const char *what;
        const std::string *first, *second;
    } cases[] = {{"a MOD after an XM", &heard_path, &table_path},
                 {"an XM after a MOD", &table_path, &heard_path},
                 {"an XM after itself", &heard_path, &heard_path}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        std::string fresh = play_in_fresh_process(*c.second, 70);
        // A refusal is at most about 600 characters and the other failure texts are shorter, so
        // the limit of 1000 tells them from a state and prints them.
        ASSERT_GT(fresh.size(), 1000u) << fresh;
        // The first song runs 90 frames against 70, so that even the same song stops elsewhere:
        // row 18 of order 1, not row 10 of order 0, for the XM of four orders.
        std::string first = play(*c.first, 90);
        ASSERT_GT(first.size(), 1000u) << first;
        std::string second = play(*c.second, 70);
        EXPECT_EQ(second.size(), fresh.size());
        size_t at = 0;
        while (at < second.size() && at < fresh.size() && second[at] == fresh[at])
            at++;
        // A comparison by EXPECT_EQ would print both states, pixels included; the first differing
        // offset is enough to find the field.
        EXPECT_TRUE(second == fresh) << "the second song's state differs from a fresh process's at byte " << at
                                     << " of " << fresh.size();
    }
}

TEST_F(SongSession, TheAnalysisLeavesTheModulesCellsAsTheFileHasThem)
{
    for (const std::string *path : {&table_path, &heard_path}) {
        char reason[600];
        SONG_SESSION *session = song_session_open(path->c_str(), PARTS_SOUND, reason, sizeof reason);
        ASSERT_NE(session, nullptr) << reason;
        // A second reading of the same bytes, which no analysis has touched, serves as the
        // measure. It is the test's own and is freed below.
        MODULE *fresh = module_read_bytes(session->bytes, path->c_str(), reason, sizeof reason);
        ASSERT_NE(fresh, nullptr) << reason;
        const std::vector<CELL> &kept = session->module->cells, &marked = session->analysis.cells;
        ASSERT_EQ(fresh->cells.size(), kept.size());
        ASSERT_EQ(marked.size(), kept.size());
        size_t lengths = 0, heard = 0;
        for (size_t i = 0; i < kept.size(); i++) {
            const CELL &a = fresh->cells[i], &b = kept[i];
            ASSERT_TRUE(a.note == b.note && a.octave == b.octave && a.instrument == b.instrument &&
                        a.volume == b.volume && a.effect == b.effect && a.param == b.param && b.length == 0 &&
                        b.heard_note == 0)
                << *path << " cell " << i;
            lengths += marked[i].length > 0;
            heard += marked[i].heard_note > 0;
        }
        // Without marks in the analysis's copy, finding the module's cells unmarked would prove
        // nothing.
        EXPECT_GT(lengths, 0u) << "the analysis marks the note lengths in its own cells";
        EXPECT_GT(heard, 0u) << "and the heard notes";
        module_free(fresh);
        song_session_close(session);
    }
}

TEST_F(SongSession, AFileThatCannotBeReadOrDecodedIsRefusedNamingIt)
{
    std::string junk = temp_path("junk.mod");
    ASSERT_TRUE(mw_write_bytes(junk.c_str(), std::vector<unsigned char>(100, 7)));
    for (const std::string &path : {junk, temp_path("missing.xm")}) {
        // Starting empty, a reason that was never filled in fails the search for the path instead
        // of being read uninitialised.
        char reason[600] = "";
        EXPECT_EQ(song_session_open(path.c_str(), PARTS_TABLE, reason, sizeof reason),
                  nullptr);
        EXPECT_NE(std::string(reason).find(path), std::string::npos) << reason;
    }
    remove(junk.c_str());
}

// Twenty songs opened, played a little and closed, each with its players as
// sivrel-render opens them: the heap in use after the last is what it was
// after the second (the first fills the libraries' caches). Under
// AddressSanitizer the leak checker judges instead.
TEST_F(SongSession, TwentySongsOpenedAndClosedLeaveTheHeapAsItWas)
{
    size_t in_use_after_two = 0;
    for (int i = 0; i < 20; i++) {
        const std::string &path = i % 2 ? heard_path : table_path;
        char reason[600];
        SONG_SESSION *session =
            song_session_open(path.c_str(), PARTS_TABLE, reason, sizeof reason);
        ASSERT_NE(session, nullptr) << reason;
        OFFLINE_PLAYER player = {};
        ASSERT_TRUE(offline_player_open_bytes(&player, session->module, session->bytes, path.c_str(), reason,
                                              sizeof reason))
            << reason;
        std::vector<int16_t> sound(2 * 4096);
        offline_player_render(&player, sound.data(), 4096);
        // The player was opened on the session's module, so it is closed before the session is.
        offline_player_close(&player);
        song_session_close(session);
        // At i == 1 both songs have been opened and closed once. The reading includes this round's
        // sound buffer, which lives to the end of the loop body.
        if (i == 1)
            in_use_after_two = mallinfo2().uordblks;
    }
    size_t in_use = mallinfo2().uordblks;
    // The allowance spread over the eighteen later songs is about 3.6 KB each. The unsigned
    // difference is printed only on failure, when it cannot wrap.
    EXPECT_LE(in_use, in_use_after_two + 64 * 1024) << "the heap grew by " << in_use - in_use_after_two << " bytes";
}

}  // namespace
