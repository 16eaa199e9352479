// Draws one frame of the offline renderer's scene, the way sivrel-render draws
// it, as raw RGB (640 x 480, 3 bytes a pixel), so a test can set a frame
// decoded from the video beside it.
//
// Usage: render_still DATAFILE MODULE FRAME OUT.rgb
// Exit status 1 when the datafile or the module cannot be used.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/analysis.h"
#include "playback/song_session.h"
#include "render/render.h"
#include "scene/picture_size.h"
#include "module/module.h"
#include "playback/clock.h"
#include "playback/offline_player.h"

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: render_still DATAFILE MODULE FRAME OUT.rgb\n");
        return 2;
    }
    char problem[1200];
    if (!render_load_pictures(argv[1], problem, sizeof problem)) {
        fprintf(stderr, "render_still: %s", problem);
        return 1;
    }
    OFFLINE_PLAYER player = {};
    SONG_SESSION *song = song_session_open(argv[2], PARTS_TABLE, problem, sizeof problem);
    if (!song || !offline_player_open_bytes(&player, song->module, song->bytes, argv[2], problem, sizeof problem)) {
        fprintf(stderr, "render_still: cannot use %s\n", argv[2]);
        return 1;
    }
    long frame = atol(argv[3]);
    std::vector<int16_t> sound;
    std::vector<FRAME_CUE> reports;
    render_sound_pass(&player, frame + 1, &sound, &reports);

    BITMAP *page = create_bitmap(PICTURE_WIDTH, PICTURE_HEIGHT);
    SCENE_STATE scene = {};
    for (long k = 0; k <= frame; k++)
        render_draw_frame(page, &scene, &song->clocked, reports[k]);
    uint8_t palette[256][3];
    render_screen_palette(palette);
    FILE *out = fopen(argv[4], "wb");
    if (!out)
        return 1;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            fwrite(palette[page->line[y][x]], 1, 3, out);
    return fclose(out) == 0 ? 0 : 1;
}
