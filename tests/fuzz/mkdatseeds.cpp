// Writes seeds for the datafile fuzzer that the real datafile does not give:
// the picture layout with a font and a sample in the unused slots, and more
// fonts, samples and a MIDI object after it; bitmaps of every depth Allegro
// loads and an object packed on its own; each in every storage `dat` writes.
// Then bitmap headers of huge sizes with no pixels, one per file, which once
// crashed start-up: the fuzzer mutates sizes from there.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "written_datafile.h"

static bool write_seed(const char *dir, const std::string &name, const std::vector<Object> &objects, Storage storage)
{
    std::string path = std::string(dir) + "/" + name;
    if (write_datafile(path.c_str(), objects, storage))
        return true;
    fprintf(stderr, "mkdatseeds: cannot write %s\n", path.c_str());
    return false;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkdatseeds DIR\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "mkdatseeds: Allegro could not start\n");
        return 1;
    }
    std::vector<Object> kinds = layout_objects({{OBJ_UNUSED_FIRST, font_object(1)}, {OBJ_UNUSED_LAST, sample_object(8, 40)}});
    kinds.push_back(font_object(8));
    kinds.push_back(font_object(16));
    kinds.push_back(sample_object(-16, 20));
    kinds.push_back(midi_object());
    std::map<int, Object> bitmaps;
    const int depths[] = {8, 15, 16, 24, 32, -32}, pixel_bytes[] = {1, 2, 2, 3, 3, 4};
    for (int i = 0; i < 6; i++)
        bitmaps[i] = Object{DAT_BITMAP, Bytes().u16(depths[i]).u16(4).u16(3).fill(12 * pixel_bytes[i], 0x21 * i).b};
    bitmaps[OBJ_UNUSED_FIRST] = packed_zeros(DAT_DATA, 4);
    const struct {
        const char *name;
        std::vector<Object> objects;
    } files[] = {{"kinds", kinds}, {"bitmaps", layout_objects(bitmaps)}};
    const struct {
        Storage storage;
        const char *suffix;
    } storages[] = {{PLAIN, ".dat"}, {PACKED_BY_OBJECT, "-c1.dat"}, {PACKED_AS_A_WHOLE, "-c2.dat"}};
    for (const auto &file : files)
        for (const auto &s : storages)
            if (!write_seed(argv[1], std::string(file.name) + s.suffix, file.objects, s.storage))
                return 1;
    const struct {
        int depth, width, height;
    } huge[] = {{32, 32767, 32767}, {24, 23171, 23171}, {-32, 23171, 23171}, {16, 4096, 4096}};
    for (const auto &h : huge) {
        Object header{DAT_BITMAP, Bytes().u16(h.depth).u16(h.width).u16(h.height).b};
        std::string name = "bitmap-" + std::to_string(h.depth) + "-" + std::to_string(h.width) + ".dat";
        if (!write_seed(argv[1], name, {header}, PLAIN))
            return 1;
    }
    return 0;
}
