// The video's sound is stereo as the module pans its channels: both players
// place Amiga channels 0 and 3 on the left and 1 and 2 on the right, and so
// on for every further group of four (DUMB, for the four-channel MOD, partly:
// each is heard on the other side too, more quietly; libopenmpt, for the
// rest, fully). A note on one channel only must come out of the sound pass
// far louder on that channel's side.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "modwriter.h"
#include "module/module.h"
#include "playback/offline_player.h"
#include "render/render.h"
#include "video/video_format.h"

namespace {

// A module of `channels` channels and one pattern with a long looping tone
// started on row 0 of `channel` and nothing else.
MW_MODULE one_note_on(int channels, int channel)
{
    MW_MODULE m;
    m.channels = channels;
    m.tag = channels == 4 ? "M.K." : std::to_string(channels) + "CHN";
    m.title = "one channel";
    MW_SAMPLE &tone = m.samples[0];
    tone.name = "tone";
    for (int i = 0; i < 256; i++)
        tone.data.push_back((int8_t)(100 * std::sin(2 * M_PI * i / 32)));
    tone.loop_length = 256;
    m.order = {0};
    MW_PATTERN p;
    p.cell[0][channel] = mw_cell("C-2", 1);
    m.patterns.push_back(p);
    return m;
}

// The RMS of one channel of interleaved `sound` from sample frame `from` on.
double rms_of_channel(const std::vector<int16_t> &sound, int channel, size_t from = 0)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = from * VIDEO_SOUND_CHANNELS + channel; i < sound.size(); i += VIDEO_SOUND_CHANNELS, n++)
        sum += (double)sound[i] * sound[i];
    return n ? std::sqrt(sum / (double)n) : 0;
}

// DUMB pans a MOD's channels to a quarter of the way from either side, so
// the far side gets a third of the near one's level; 2 leaves room for a
// change of resampling or mixing while still telling a panned channel from a
// centred or swapped one.
const double LOUDER_BY_AT_LEAST = 2.0;

TEST(RenderStereo, ANoteOnOneChannelIsLouderOnThatChannelsSide)
{
    static_assert(VIDEO_SOUND_CHANNELS == 2, "left, then right");
    const struct {
        int channels, channel;
        bool left;
    } cases[] = {{4, 0, true}, {4, 1, false}, {4, 2, false}, {4, 3, true},
                 {8, 4, true}, {8, 6, false}, {8, 7, true}, {6, 5, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, channel " + std::to_string(c.channel));
        const std::string path = "stereo-" + std::to_string(c.channels) + "-channel-" + std::to_string(c.channel) + ".mod";
        ASSERT_TRUE(mw_write(path.c_str(), one_note_on(c.channels, c.channel))) << strerror(errno);
        char reason[256];
        MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
        ASSERT_NE(mod, nullptr) << reason;
        OFFLINE_PLAYER player = {};
        ASSERT_TRUE(offline_player_open(&player, mod, path.c_str(), reason, sizeof reason)) << reason;
        module_free(mod);
        std::vector<int16_t> sound;
        std::vector<FRAME_CUE> cues;
        render_sound_pass(&player, VIDEO_FPS, &sound, &cues);  // one second
        offline_player_close(&player);
        ASSERT_EQ(sound.size(), (size_t)VIDEO_SAMPLE_RATE * VIDEO_SOUND_CHANNELS);
        const double left = rms_of_channel(sound, 0), right = rms_of_channel(sound, 1);
        printf("channel %d: RMS left %.0f, right %.0f\n", c.channel, left, right);
        EXPECT_GT(left + right, 1000) << "the note is heard";
        const double near_side = c.left ? left : right, far_side = c.left ? right : left;
        EXPECT_GE(near_side, LOUDER_BY_AT_LEAST * far_side) << "left " << left << ", right " << right;
        // The tone lasts the whole second: every frame of the buffer is filled.
        const size_t last_frame = (size_t)(VIDEO_FPS - 1) * SOUND_SAMPLES_PER_FRAME;
        EXPECT_GT(rms_of_channel(sound, c.left ? 0 : 1, last_frame), near_side / 2);
    }
}

}  // namespace
