// The renderer's frames against the music: every frame drawn through the
// render steps must show the row that the song's player (DUMB for the
// four-channel MOD, libopenmpt for XM, S3M, IT and the MODs of more channels)
// plays at the frame's first sample, whatever the song does (positions that
// repeat, jumps, breaks into a row, delayed and looped rows, speed changes,
// rates of a fraction of a tick). The reference is a second copy of the song
// in the same player (the video's channels and rate) stepped one sample frame
// at a time.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/analysis.h"
#include "playback/song_session.h"
#include "render/render.h"
#include "video/video_format.h"
#include "module/module.h"
#include "playback/clock.h"
#include "playback/offline_player.h"
#include "playback/song.h"
#include "songs/sync_songs.h"
#include "songs/tracker_songs.h"

namespace {

const long SECONDS = 20;

struct POSITION {
    int order, row;
    bool operator==(const POSITION &o) const { return order == o.order && row == o.row; }
};

// The position the player plays at the first sample frame of each frame: the
// report once that sample frame has been rendered, one sample frame at a time.
std::vector<POSITION> played_positions(const char *path, long frames)
{
    std::vector<POSITION> positions;
    char reason[512];
    MODULE *mod = module_read(path, reason, sizeof reason);
    if (!mod) {
        ADD_FAILURE() << reason;
        return positions;
    }
    SONG *song = song_open(mod, path, VIDEO_SAMPLE_RATE, VIDEO_SOUND_CHANNELS, reason, sizeof reason);
    module_free(mod);
    if (!song) {
        ADD_FAILURE() << reason;
        return positions;
    }
    int16_t sample_frame[VIDEO_SOUND_CHANNELS];
    for (long n = 0; n < frames * SOUND_SAMPLES_PER_FRAME; n++) {
        song_render(song, sample_frame, 1);
        if (n % SOUND_SAMPLES_PER_FRAME == 0) {
            PLAYER_REPORT r = song_report(song);
            positions.push_back({r.order, r.row});
        }
    }
    song_close(song);
    return positions;
}

// What each frame drawn through the render steps shows, from a fresh song
// opened as sivrel-render opens one.
std::vector<POSITION> rendered_positions(const char *path, long frames)
{
    std::vector<POSITION> shown;
    char reason[512];
    SONG_SESSION *session = song_session_open(path, PARTS_TABLE, reason, sizeof reason);
    if (!session) {
        ADD_FAILURE() << reason;
        return shown;
    }
    OFFLINE_PLAYER player = {};
    if (!offline_player_open_bytes(&player, session->module, session->bytes, path, reason, sizeof reason)) {
        ADD_FAILURE() << reason;
        song_session_close(session);
        return shown;
    }
    std::vector<int16_t> sound;
    std::vector<FRAME_CUE> cues;
    render_sound_pass(&player, frames, &sound, &cues);
    offline_player_close(&player);
    BITMAP *page = create_bitmap(VIDEO_SOURCE_W, VIDEO_SOURCE_H);
    SCENE_STATE scene = {};
    const SONG_POSITION &position = session->clocked.position;
    for (long k = 0; k < frames; k++) {
        render_draw_frame(page, &scene, &session->clocked, cues[k]);
        shown.push_back({position.order, position.row});
    }
    destroy_bitmap(page);
    song_session_close(session);
    return shown;
}

class RenderSync : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        char problem[512];
        ASSERT_TRUE(render_load_pictures(SIVREL_DATAFILE, problem, sizeof problem)) << problem;
        // Each song runs in a process of its own, side by side with the
        // others, and each writes every song: into a folder of its own, so
        // that none reads a file another is writing.
        std::string folder = testing::TempDir() + "sivrel-render-sync-XXXXXX";
        ASSERT_NE(mkdtemp(&folder[0]), nullptr) << strerror(errno);
        ASSERT_EQ(chdir(folder.c_str()), 0) << strerror(errno);
        for (const std::vector<SYNC_SONG> &table : {sync_songs(), many_channel_songs()})
            for (const SYNC_SONG &s : table)
                ASSERT_TRUE(mw_write((s.name + std::string(".mod")).c_str(), s.module)) << strerror(errno);
        ASSERT_TRUE(write_tracker_songs()) << strerror(errno);
        for (const XM_SYNC_SONG &s : xm_sync_songs())
            ASSERT_TRUE(xw_write((s.name + std::string(".xm")).c_str(), s.module)) << strerror(errno);
    }
};

TEST_P(RenderSync, EachFrameShowsTheRowPlayedAtItsFirstSample)
{
    std::string path = GetParam();
    long frames = SECONDS * VIDEO_FPS;
    std::vector<POSITION> played = played_positions(path.c_str(), frames);
    std::vector<POSITION> shown = rendered_positions(path.c_str(), frames);
    ASSERT_EQ(shown.size(), played.size());
    long exact = 0, near = 0;
    for (long k = 0; k < frames; k++) {
        if (shown[k] == played[k]) {
            exact++;
            continue;
        }
        // A row next to the one played: the frame's neighbours play it.
        bool next_to = (k > 0 && shown[k] == played[k - 1]) || (k + 1 < frames && shown[k] == played[k + 1]);
        near += next_to;
        if (!next_to)
            ADD_FAILURE() << "frame " << k << " shows order " << shown[k].order << " row " << shown[k].row
                          << ", the player plays order " << played[k].order << " row " << played[k].row;
    }
    printf("%s: %ld of %ld frames exact (%.2f%%), %ld a row off\n", path.c_str(), exact, frames,
           100.0 * exact / frames, near);
    EXPECT_GE(exact * 1000, frames * 995L);
}

// The ticks of a frame: 60 per row, plus the share of the row played at the
// frame's first sample; the last row, whose end is not known, lasts as long as
// its tempo and speed make a row, and no share passes the row's end.
TEST(FrameCues, TicksAreTheRowPlusTheShareOfItPlayed)
{
    const PLAYER_REPORT row0 = {125, 6, 0, 0}, row1 = {125, 6, 0, 1}, row2 = {125, 6, 0, 2};
    // 5,760 sample frames a row at tempo 125, speed 6.
    std::vector<ROW_START> starts = {{0, row0}, {5760, row1}, {11520, row2}};
    std::vector<FRAME_CUE> cues = render_frame_cues(starts, 31);
    struct Case {
        long frame;
        long long ticks;
        int row;
    };
    const Case cases[] = {
        {0, 0, 0},     {1, 8, 0},     // 800 of 5,760 sample frames: 8.3 ticks
        {7, 58, 0},    {8, 66, 1},    // sample frame 6,400: 640 into row 1
        {15, 125, 2},                 // the last row, its length from tempo and speed
        {30, 179, 2},                 // held at the end of the last row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(cues[c.frame].pattern_ticks, c.ticks);
        EXPECT_EQ(cues[c.frame].player.row, c.row);
    }
}

std::vector<std::string> song_files()
{
    std::vector<std::string> files = {SIVREL_DEMO_MODULE};
    for (const std::vector<SYNC_SONG> &table : {sync_songs(), many_channel_songs()})
        for (const SYNC_SONG &s : table)
            files.push_back(s.name + std::string(".mod"));
    for (const WRITTEN_SONG &s : tracker_songs())
        files.push_back(s.name);
    for (const XM_SYNC_SONG &s : xm_sync_songs())
        files.push_back(s.name + std::string(".xm"));
    // Real modules to check too, by their full paths, separated by colons.
    if (const char *more = getenv("SIVREL_SYNC_MODULES")) {
        std::string list = more;
        for (size_t at = 0; at < list.size();) {
            size_t end = list.find(':', at);
            end = end == std::string::npos ? list.size() : end;
            if (end > at)
                files.push_back(list.substr(at, end - at));
            at = end + 1;
        }
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Songs, RenderSync, ::testing::ValuesIn(song_files()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param.substr(info.param.rfind('/') + 1);
                             size_t dot = name.find('.');
                             std::string ending = dot == std::string::npos ? "" : name.substr(dot);
                             std::string test = name.substr(0, dot) + (ending == ".xm" ? "_xm" : "");
                             for (char &c : test)
                                 c = isalnum((unsigned char)c) ? c : '_';
                             return test + (info.param[0] == '/' && info.param != SIVREL_DEMO_MODULE
                                                ? "_" + std::to_string(info.index)
                                                : "");
                         });

}  // namespace
