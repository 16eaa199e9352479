// Draws the scene's pictures as 8-bit PCX files sharing one palette; the build
// then packs them into sivrel2.dat with Allegro's `dat` tool, in object order.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <string>

static PALETTE pal;

static void make_palette()
{
    for (int i = 0; i < 256; i++) {
        pal[i].r = (unsigned char)(i >> 2);
        pal[i].g = (unsigned char)(i >> 2);
        pal[i].b = (unsigned char)(i >> 2);
    }
    pal[0].r = pal[0].g = pal[0].b = 0;  // true black, also the mask colour
    pal[252].r = 30; pal[252].g = 44; pal[252].b = 63;   // sky
    pal[116].r = 20; pal[116].g = 40; pal[116].b = 12;   // ground band
}

static bool save(const std::string &dir, const char *name, BITMAP *b)
{
    std::string path = dir + "/" + name;
    bool ok = save_pcx(path.c_str(), b, pal) == 0;
    destroy_bitmap(b);
    if (!ok)
        fprintf(stderr, "mkassets: cannot write %s\n", path.c_str());
    return ok;
}

static BITMAP *solid(int w, int h, int color)
{
    BITMAP *b = create_bitmap(w, h);
    clear_to_color(b, 0);
    rectfill(b, 2, 2, w - 3, h - 3, color);
    return b;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkassets OUTPUT_DIR\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(8);
    make_palette();
    std::string dir = argv[1];
    bool ok = save(dir, "00_tile.pcx", solid(127, 127, 40)) &&
              save(dir, "01_ground.pcx", solid(256, 256, 90)) &&
              save(dir, "02_hill.pcx", solid(255, 127, 60)) &&
              save(dir, "03_hill.pcx", solid(255, 127, 70)) &&
              save(dir, "04_hill.pcx", solid(255, 127, 80)) &&
              save(dir, "05_hill.pcx", solid(255, 127, 100)) &&
              save(dir, "06_hill.pcx", solid(255, 127, 110)) &&
              save(dir, "07_bug.pcx", solid(32, 32, 200)) &&
              save(dir, "08_bug.pcx", solid(32, 32, 210)) &&
              save(dir, "09_block.pcx", solid(255, 255, 150)) &&
              save(dir, "10_palette.pcx", solid(8, 8, 1)) &&
              save(dir, "11_unused.pcx", solid(8, 8, 1)) &&
              save(dir, "12_unused.pcx", solid(8, 8, 1)) &&
              save(dir, "13_drum.pcx", solid(127, 127, 230));
    return ok ? 0 : 1;
}
