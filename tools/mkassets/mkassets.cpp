// Draws the scene's pictures as 8-bit PCX files sharing one palette; the build
// then packs them into sivrel2.dat with Allegro's `dat` tool, in object order.
#include "paint.h"
#include "pictures.h"

#include <cerrno>
#include <cstdio>
#include <string>

static bool save(const std::string &dir, const char *name, BITMAP *b)
{
    std::string path = dir + "/" + name;
    if (!b) {
        fprintf(stderr, "mkassets: out of memory drawing %s\n", name);
        return false;
    }
    bool ok = save_pcx(path.c_str(), b, asset_palette) == 0;
    destroy_bitmap(b);
    if (!ok)
        fprintf(stderr, "mkassets: cannot write %s\n", path.c_str());
    return ok;
}

// Objects 10-12 are not pictures the scene draws: the palette is taken from
// the file's palette, the unused slots just hold a tiny blank bitmap.
static BITMAP *placeholder()
{
    return blank_bitmap(8, 8);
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
    build_palette();
    std::string dir = argv[1];
    bool ok = save(dir, "00_tile.pcx", draw_fence_tile()) &&
              save(dir, "01_ground.pcx", draw_ground_texture()) &&
              save(dir, "02_hill.pcx", draw_hill(0)) &&
              save(dir, "03_hill.pcx", draw_hill(1)) &&
              save(dir, "04_hill.pcx", draw_hill(2)) &&
              save(dir, "05_hill.pcx", draw_hill(3)) &&
              save(dir, "06_hill.pcx", draw_hill(4)) &&
              save(dir, "07_bug.pcx", draw_creature(true)) &&
              save(dir, "08_bug.pcx", draw_creature(false)) &&
              save(dir, "09_block.pcx", draw_tower()) &&
              save(dir, "10_palette.pcx", placeholder()) &&
              save(dir, "11_unused.pcx", placeholder()) &&
              save(dir, "12_unused.pcx", placeholder()) &&
              save(dir, "13_drum.pcx", draw_drum());
    return ok ? 0 : 1;
}
