// The live program's row clock against the player, frame by frame, on songs
// that repeat positions, jump, break into rows, delay and loop rows and change
// speed. The player is the song's own (DUMB for the four-channel MOD,
// libopenmpt for the rest) rendering offline, one frame's samples at a time;
// the timer is stood in for by clock_advance_frame at the rate the
// clock installs. From the first new pass on (before it the clock starts at 0
// wherever the player is), nearly every frame shows the player's row or one
// next to it, and none shows a row the player has not reached.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "module/module.h"
#include "playback/clock.h"
#include "playback/offline_player.h"
#include "playback/song_session.h"
#include "playback/sound_format.h"
#include "scene/scene.h"
#include "songs/sync_songs.h"
#include "songs/tracker_songs.h"

// A song shows as its name in the test list, not as the bytes of its record.
void PrintTo(const SYNC_SONG &song, std::ostream *out) { *out << song.name; }
void PrintTo(const WRITTEN_SONG &song, std::ostream *out) { *out << song.name; }
void PrintTo(const XM_SYNC_SONG &song, std::ostream *out) { *out << song.name; }

namespace {

const int FPS = 60;  // a frame loop as fast as a screen's refresh
const long SAMPLES_PER_FRAME = VIDEO_SAMPLE_RATE / FPS;  // sample frames, at the offline player's rate
const long SECONDS = 25;
OFFLINE_PLAYER player = {};  // the song followed, closed after each test

SONG_SESSION *session;  // the song followed, closed after each test

class ClockSongsBase : public ::testing::Test {
protected:
    void TearDown() override
    {
        offline_player_close(&player);
        song_session_close(session);
        session = nullptr;
    }
};

class ClockSongs : public ClockSongsBase, public ::testing::WithParamInterface<SYNC_SONG> {};

// Follows the song in the file `path` for SECONDS, as the test says above.
void follow_the_player(const std::string &path)
{
    char reason[512];
    session = song_session_open(path.c_str(), PARTS_TABLE, reason, sizeof reason);
    ASSERT_NE(session, nullptr) << reason;
    ASSERT_TRUE(offline_player_open_bytes(&player, session->module, session->bytes, path.c_str(), reason,
                                          sizeof reason))
        << reason;
    CLOCKED_SONG &song = session->clocked;
    SONG_POSITION &song_position = song.position;
    SCENE_STATE scene = {};

    std::vector<int16_t> sound(SAMPLES_PER_FRAME * VIDEO_SOUND_CHANNELS);
    long counted = 0, within = 0, early = 0, passes = 0;
    unsigned repeats_before = 0;
    int order_before = 0;
    for (long k = 0; k < SECONDS * FPS; k++) {
        PLAYER_REPORT heard = offline_player_report(&player);
        clock_track(&song, heard.tempo, heard.speed, heard.order, heard.row);
        bool new_pass = song_position.order != order_before || song_position.repeats != repeats_before;
        passes += new_pass;
        order_before = song_position.order;
        repeats_before = song_position.repeats;
        if (passes > 0) {
            counted++;
            bool near = song_position.order == heard.order && abs(song_position.row - heard.row) <= 1;
            within += near;
            early += song_position.order == heard.order && song_position.row > heard.row;
        }
        scene_update(&scene, &song);  // the scene follows every pass without reading out of its tables
        offline_player_render(&player, sound.data(), SAMPLES_PER_FRAME);
        clock_advance_frame(&song.clock, FPS);
    }
    printf("%s: %ld passes, %ld of %ld frames within a row (%.1f%%), %ld ahead\n", path.c_str(), passes, within,
           counted, 100.0 * within / (counted ? counted : 1), early);
    EXPECT_GE(passes, 2) << "the song should start a new pass more than once";
    EXPECT_GE(within * 100, counted * 97);
    EXPECT_EQ(early, 0) << "frames showing a row before the player reached it";
}

TEST_P(ClockSongs, ShownRowStaysWithinARowOfThePlayers)
{
    const SYNC_SONG &song = GetParam();
    std::string path = song.name + std::string(".mod");
    ASSERT_TRUE(mw_write(path.c_str(), song.module)) << strerror(errno);
    follow_the_player(path);
}

// The S3M and IT songs: positions past skip markers, patterns of their own
// lengths, pattern loops and delays.
class ClockTrackerSongs : public ClockSongsBase, public ::testing::WithParamInterface<WRITTEN_SONG> {};

TEST_P(ClockTrackerSongs, ShownRowStaysWithinARowOfThePlayers)
{
    const WRITTEN_SONG &song = GetParam();
    ASSERT_TRUE(mw_write_bytes(song.name, song.bytes)) << strerror(errno);
    follow_the_player(song.name);
}

std::vector<SYNC_SONG> every_song()
{
    std::vector<SYNC_SONG> songs = sync_songs(), more = many_channel_songs();
    songs.insert(songs.end(), more.begin(), more.end());
    return songs;
}

INSTANTIATE_TEST_SUITE_P(Songs, ClockSongs, ::testing::ValuesIn(every_song()),
                         [](const ::testing::TestParamInfo<SYNC_SONG> &info) { return std::string(info.param.name); });
// The MOD songs in XM form, and patterns of their own lengths with key-offs.
class XmClockSongs : public ClockSongsBase, public ::testing::WithParamInterface<XM_SYNC_SONG> {};

TEST_P(XmClockSongs, ShownRowStaysWithinARowOfThePlayers)
{
    const XM_SYNC_SONG &song = GetParam();
    std::string path = song.name + std::string(".xm");
    ASSERT_TRUE(xw_write(path.c_str(), song.module)) << strerror(errno);
    follow_the_player(path);
}

INSTANTIATE_TEST_SUITE_P(Songs, XmClockSongs, ::testing::ValuesIn(xm_sync_songs()),
                         [](const ::testing::TestParamInfo<XM_SYNC_SONG> &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Songs, ClockTrackerSongs, ::testing::ValuesIn(tracker_songs()),
                         [](const ::testing::TestParamInfo<WRITTEN_SONG> &info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
