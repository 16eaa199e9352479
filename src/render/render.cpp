// The offline renderer's steps: the pictures, the sound pass and one frame.
#include "render/render.h"

#include <cerrno>
#include <cstdio>

#include "playback/clock.h"
#include "scene/datafile.h"
#include "scene/scene.h"
#include "video/video_format.h"

bool render_load_pictures(const char *path, char *reason, size_t size)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        snprintf(reason, size, "cannot start Allegro");
        return false;
    }
    set_color_depth(8);
    scene_datafile = datafile_load_checked(path, reason, size);
    if (!scene_datafile)
        return false;
    // Without a screen this only makes the palette current, for makecol.
    set_palette((RGB *)scene_datafile[OBJ_PALETTE].dat);
    return true;
}

static bool same_position(const PLAYER_REPORT &a, const PLAYER_REPORT &b)
{
    return a.order == b.order && a.row == b.row;
}

// Renders one frame's sound into `out`, adding a row start wherever the
// player's position changes. A change seen after the n-th sample frame of the
// call makes that sample frame the first of the new row.
static void render_frame_sound(OFFLINE_PLAYER *player, int16_t *out, long first_sample,
                               std::vector<ROW_START> *starts)
{
    long done = 0;
    while (done < SOUND_SAMPLES_PER_FRAME) {
        done += offline_player_render_to_row_change(player, out + done * VIDEO_SOUND_CHANNELS,
                                                    SOUND_SAMPLES_PER_FRAME - done);
        PLAYER_REPORT now = offline_player_report(player);
        if (same_position(now, starts->back().player))
            continue;
        long sample = first_sample + done - 1;
        if (starts->back().sample == sample)
            starts->back().player = now;  // the song's very first sample settles where it starts
        else
            starts->push_back({sample, now});
    }
}

bool render_sound_pass(OFFLINE_PLAYER *player, long frames, std::vector<int16_t> *sound, std::vector<FRAME_CUE> *cues,
                       const volatile sig_atomic_t *stop)
{
    const long frame_samples = SOUND_SAMPLES_PER_FRAME * VIDEO_SOUND_CHANNELS;
    cues->clear();
    sound->clear();
    // Reserved, not filled: filling 20 minutes of sound at once takes long
    // enough to hold up a stop. Each frame's share is filled as it comes.
    sound->reserve((size_t)frames * frame_samples);
    std::vector<ROW_START> starts = {{0, offline_player_report(player)}};
    // A frame's sound takes microseconds: a stop is seen at once, even in
    // the minutes of sound a long song takes to render.
    for (long k = 0; k < frames; k++) {
        if (stop && *stop)
            return false;
        sound->resize(sound->size() + frame_samples);
        render_frame_sound(player, sound->data() + k * frame_samples, k * SOUND_SAMPLES_PER_FRAME, &starts);
    }
    *cues = render_frame_cues(starts, frames);
    return true;
}

// Sample frames a row lasts at the player's tempo and speed (a tick is
// 2.5 / tempo seconds): for the last row, whose end the sound pass has not
// reached.
static long expected_row_samples(const PLAYER_REPORT &player)
{
    if (player.tempo <= 0 || player.speed <= 0)
        return SOUND_SAMPLES_PER_FRAME;
    return (long)player.speed * VIDEO_SAMPLE_RATE * 5 / (2L * player.tempo);
}

// 60 x the row + the share of it played at `sample`, kept inside the row.
static long long ticks_within_row(const ROW_START &row, long row_samples, long sample)
{
    long long played = (long long)(sample - row.sample) * TICKS_PER_ROW / (row_samples > 0 ? row_samples : 1);
    if (played > TICKS_PER_ROW - 1)
        played = TICKS_PER_ROW - 1;
    int r = row.player.row > 0 ? row.player.row : 0;
    return (long long)TICKS_PER_ROW * r + (played > 0 ? played : 0);
}

std::vector<FRAME_CUE> render_frame_cues(const std::vector<ROW_START> &starts, long frames)
{
    std::vector<FRAME_CUE> cues(frames);
    size_t i = 0;
    for (long k = 0; k < frames && !starts.empty(); k++) {
        long sample = k * SOUND_SAMPLES_PER_FRAME;
        while (i + 1 < starts.size() && starts[i + 1].sample <= sample)
            i++;
        long row_samples = i + 1 < starts.size() ? starts[i + 1].sample - starts[i].sample
                                                 : expected_row_samples(starts[i].player);
        cues[k] = {starts[i].player, ticks_within_row(starts[i], row_samples, sample)};
    }
    return cues;
}

void render_draw_frame(BITMAP *page, SCENE_STATE *scene, CLOCKED_SONG *song, const FRAME_CUE &cue)
{
    const PLAYER_REPORT &p = cue.player;
    clock_track_exact(song, p.tempo, p.speed, p.order, p.row, cue.pattern_ticks);
    scene_update(scene, song);
    clear_to_color(page, COLOR_SKY);
    scene_draw(page, scene, song);
    clock_advance_frame(&song->clock, VIDEO_FPS);  // the tick count on the position line runs on at the clock's rate
}

void render_screen_palette(uint8_t out[256][3])
{
    const RGB *pal = (const RGB *)scene_datafile[OBJ_PALETTE].dat;
    for (int i = 0; i < 256; i++) {
        const unsigned char c[3] = {pal[i].r, pal[i].g, pal[i].b};
        for (int k = 0; k < 3; k++)
            out[i][k] = (uint8_t)((c[k] & 63) << 2 | (c[k] & 63) >> 4);
    }
}
