// Draws one picture of a packed sivrel2.dat at the sizes the scene stretches
// melody sprites to (20, 64, 136 and 272 pixels square), on the sky next to a
// tower and a hill, so a redrawn sprite can be judged against its neighbours:
//   sizes DATAFILE OBJECT OUT.pcx
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "scene/datafile_layout.h"
#include "scene/picture_size.h"

namespace {

const int sky_colour = COLOR_SKY;
const int tower_object = OBJ_TOWER;
const int hill_object = OBJ_HILL_FAR + 2;
const int palette_object = OBJ_PALETTE;

// The bitmap at index i, or null when the file holds fewer objects or another kind.
BITMAP *bitmap_object(DATAFILE *d, int i)
{
    for (int k = 0; k <= i; k++)
        if (d[k].type == DAT_END)
            return nullptr;
    return d[i].type == DAT_BITMAP ? (BITMAP *)d[i].dat : nullptr;
}

// Tower and hill behind, then the sprite at each size; overlaps on purpose so
// the outline shows against stone and grass as well as sky.
void draw_sheet(BITMAP *page, BITMAP *sprite, BITMAP *tower, BITMAP *hill)
{
    clear_to_color(page, sky_colour);
    masked_blit(tower, page, 0, 0, 385, 0, tower->w, tower->h);
    masked_blit(hill, page, 0, 0, 0, 480 - hill->h, hill->w, hill->h);
    masked_blit(hill, page, 0, 0, 300, 480 - hill->h, hill->w, hill->h);
    const int placed[][3] = {{4, 204, 272}, {290, 20, 136}, {300, 200, 64}, {390, 280, 20}, {20, 40, 20}};
    for (const auto &p : placed)
        stretch_sprite(page, sprite, p[0], p[1], p[2], p[2]);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: sizes DATAFILE OBJECT OUT.pcx\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "sizes: cannot start Allegro\n");
        return 1;
    }
    set_color_depth(8);
    DATAFILE *d = load_datafile(argv[1]);
    if (!d) {
        fprintf(stderr, "sizes: cannot load %s\n", argv[1]);
        return 1;
    }
    BITMAP *sprite = bitmap_object(d, atoi(argv[2]));
    BITMAP *tower = bitmap_object(d, tower_object), *hill = bitmap_object(d, hill_object);
    if (!sprite || !tower || !hill || d[palette_object].type != DAT_PALETTE) {
        fprintf(stderr, "sizes: %s lacks object %s, the tower, the hill or the palette\n", argv[1], argv[2]);
        return 1;
    }
    RGB *pal = (RGB *)d[palette_object].dat;
    BITMAP *page = create_bitmap(PICTURE_WIDTH, PICTURE_HEIGHT);
    if (!page) {
        fprintf(stderr, "sizes: out of memory\n");
        return 1;
    }
    draw_sheet(page, sprite, tower, hill);
    if (save_bitmap(argv[3], page, pal) != 0) {
        fprintf(stderr, "sizes: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
