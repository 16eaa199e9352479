// libFuzzer target: any bytes as quorvela2.mod through the reader, the song's
// player and a second of its sound (fuzz_play), the dump, the analysis and a
// few frames of the row clock and the scene state. The reader must refuse what
// does not fit, and the player must play what it takes; nothing may read or
// write out of bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "module/module.h"
#include "playback/clock.h"
#include "fuzz_tracker.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The dump and the analysis report are long; libFuzzer reports on stderr.
    if (!freopen("/dev/null", "w", stdout))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FILE *f = fmemopen((void *)bytes, size, "rb");
    if (!f)
        return 0;
    MODULE *mod = module_read_stream(f, "quorvela2.mod", NULL, 0);
    fclose(f);
    if (!mod)
        return 0;
    std::vector<unsigned char> image(bytes, bytes + size);
    fuzz_play(mod, image);
    module_print_dump(mod);
    // The title's first 16 bytes, free for any value in a module, drive four
    // frames: the player's tempo, speed, order and row, and the clock's ticks,
    // all of them as odd as a hostile module or a missing player can make them.
    fuzz_analyse_and_run_frames(mod, "quorvela2.mod", bytes);
    module_free(mod);
    return 0;
}
