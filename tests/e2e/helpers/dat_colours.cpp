// Lists what an end-to-end test needs to recognise the asset datafile's
// pictures in a screenshot without knowing how they are drawn: the palette
// and, for every picture, the palette indices used in the part of it that the
// program draws.
//
// Usage: dat_colours DATAFILE
// Output, one record a line:
//   palette INDEX R G B          (Allegro's 6-bit components, 0-63), 256 lines
//   object INDEX I1 I2 ...       (indices used in the drawn region, ascending)
// Exit status 1 when the datafile cannot be loaded or has no palette object where the layout puts it.
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "scene/datafile_layout.h"

// The region of each bitmap that the frame drawing takes (from the top-left
// corner); 0 means the whole bitmap.
static void drawn_size(int object, BITMAP *bmp, int *w, int *h)
{
    int width = 0, height = 0;
    switch (object) {
    case OBJ_TILE: case OBJ_DRUM: width = 127; height = 127; break;
    case OBJ_GROUND: width = 256; height = 256; break;
    case OBJ_TOWER: width = 255; height = 255; break;
    default:
        if (object >= OBJ_HILL_FAR && object <= OBJ_HILL_NEAR) {
            width = 255;
            height = 127;
        }
        break;
    }
    *w = width && width < bmp->w ? width : bmp->w;
    *h = height && height < bmp->h ? height : bmp->h;
}

static void print_object(int object, BITMAP *bmp)
{
    bool used[256] = {};
    int w, h;
    drawn_size(object, bmp, &w, &h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            used[getpixel(bmp, x, y) & 255] = true;
    std::printf("object %d", object);
    for (int i = 0; i < 256; i++)
        if (used[i])
            std::printf(" %d", i);
    std::printf("\n");
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATAFILE\n", argv[0]);
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(8);
    set_color_conversion(COLORCONV_NONE);
    DATAFILE *dat = load_datafile(argv[1]);
    if (!dat) {
        std::fprintf(stderr, "dat_colours: cannot load %s\n", argv[1]);
        return 1;
    }
    int count = 0;
    while (dat[count].type != DAT_END)
        count++;
    if (count <= OBJ_PALETTE || dat[OBJ_PALETTE].type != DAT_PALETTE) {
        std::fprintf(stderr, "dat_colours: object %d of %s is not a palette\n", OBJ_PALETTE, argv[1]);
        return 1;
    }
    const RGB *palette = static_cast<const RGB *>(dat[OBJ_PALETTE].dat);
    for (int i = 0; i < 256; i++)
        std::printf("palette %d %d %d %d\n", i, palette[i].r, palette[i].g, palette[i].b);
    for (int i = 0; i < count; i++)
        if (dat[i].type == DAT_BITMAP)
            print_object(i, static_cast<BITMAP *>(dat[i].dat));
    unload_datafile(dat);
    return 0;
}
END_OF_MAIN()
