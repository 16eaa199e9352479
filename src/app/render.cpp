// The offline renderer's steps: the pictures, the sound pass and one frame.
#include "app/render.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "video/video_format.h"
#include "playback/clock.h"
#include "playback/offline_player.h"
#include "scene/datafile.h"
#include "scene/scene.h"

// The datafile sits beside the executable; /proc/self/exe finds it even when
// the renderer was started through PATH.
void render_datafile_path(char *path, int size, const char *argv0)
{
    char executable[4096];
    ssize_t n = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (n > 0) {
        executable[n] = 0;
        datafile_path_beside(path, size, executable);
    } else {
        datafile_path_beside(path, size, argv0);
    }
}

bool render_load_pictures(const char *path, char *problem, int size)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        snprintf(problem, size, "cannot start Allegro");
        return false;
    }
    set_color_depth(8);
    scene_datafile = datafile_load_checked(path, problem, size);
    if (!scene_datafile)
        return false;
    // Without a screen this only makes the palette current, for makecol.
    set_palette((RGB *)scene_datafile[OBJ_PALETTE].dat);
    return true;
}

void render_sound_pass(long frames, std::vector<int16_t> *sound, std::vector<PLAYER_REPORT> *reports)
{
    sound->assign((size_t)frames * SOUND_SAMPLES_PER_FRAME, 0);
    reports->resize(frames);
    for (long k = 0; k < frames; k++) {
        (*reports)[k] = offline_player_report();
        offline_player_render(sound->data() + k * SOUND_SAMPLES_PER_FRAME, SOUND_SAMPLES_PER_FRAME);
    }
}

void render_draw_frame(BITMAP *page, const PLAYER_REPORT &player)
{
    clock_track(player.tempo, player.speed, player.order, player.row);
    scene_update();
    clear_to_color(page, COLOR_SKY);
    scene_draw(page);
    clock_advance_frame(VIDEO_FPS);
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
