// Writes seeds for the datafile fuzzer that the real datafile does not give:
// the picture layout with a font and a sample in the unused slots, and more
// fonts, samples and a MIDI object after it, in each storage `dat` writes.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "written_datafile.h"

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
    std::vector<Object> objects = layout_objects({{OBJ_UNUSED_FIRST, font_object(1)}, {OBJ_UNUSED_LAST, sample_object(8, 40)}});
    objects.push_back(font_object(8));
    objects.push_back(font_object(16));
    objects.push_back(sample_object(-16, 20));
    objects.push_back(midi_object());
    const struct {
        Storage storage;
        const char *name;
    } files[] = {{PLAIN, "kinds.dat"}, {PACKED_BY_OBJECT, "kinds-c1.dat"}, {PACKED_AS_A_WHOLE, "kinds-c2.dat"}};
    for (const auto &file : files) {
        std::string path = std::string(argv[1]) + "/" + file.name;
        if (!write_datafile(path.c_str(), objects, file.storage)) {
            fprintf(stderr, "mkdatseeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
