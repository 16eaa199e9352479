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

static BITMAP *draw_object(int object)
{
    if (object >= OBJ_HILL_FAR && object <= OBJ_HILL_NEAR)
        return draw_hill(object - OBJ_HILL_FAR);
    switch (object) {
    case OBJ_TILE: return draw_fence_tile();
    case OBJ_GROUND: return draw_ground_texture();
    case OBJ_CREATURE_B: return draw_creature(true);
    case OBJ_CREATURE_A: return draw_creature(false);
    case OBJ_TOWER: return draw_tower();
    case OBJ_DRUM: return draw_drum();
    case OBJ_DRUM_LOW: return draw_kick();
    case OBJ_DRUM_MIDDLE: return draw_snare();
    case OBJ_DRUM_HIGH: return draw_hat();
    default: return placeholder();
    }
}

// What the object is, as `dat -l` lists it.
static const char *object_name(int object)
{
    if (object >= OBJ_HILL_FAR && object <= OBJ_HILL_NEAR)
        return "hill";
    switch (object) {
    case OBJ_TILE: return "tile";
    case OBJ_GROUND: return "ground";
    case OBJ_CREATURE_B: case OBJ_CREATURE_A: return "creature";
    case OBJ_TOWER: return "tower";
    case OBJ_PALETTE: return "palette";
    case OBJ_DRUM: return "drum";
    case OBJ_DRUM_LOW: return "kick";
    case OBJ_DRUM_MIDDLE: return "snare";
    case OBJ_DRUM_HIGH: return "hat";
    default: return "unused";
    }
}

// The file name puts the object number first, so that sorting the names gives
// the object order; the packing step adds the file named "palette" as the palette.
static std::string file_name(int object)
{
    const char *what = object_name(object);
    char name[32];
    snprintf(name, sizeof name, "%02d_%s.pcx", object, what);
    return name;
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
    for (int object = 0; object < OBJ_COUNT; object++)
        if (!save(dir, file_name(object).c_str(), draw_object(object)))
            return 1;
    return 0;
}
