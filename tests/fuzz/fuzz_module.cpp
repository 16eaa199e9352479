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

// The title's first 16 bytes, free for any value in a current_module, drive four
// frames: the player's tempo, speed, order and row, and the clock's ticks, all
// of them as odd as a hostile module or a missing player can make them.
static void run_frames(const uint8_t *title)
{
    clock_start();
    for (int frame = 0; frame < 4; frame++) {
        const uint8_t *b = title + 4 * frame;
        row_clock.pattern_ticks = b[3] * 61;  // up to four patterns' worth of ticks
        clock_track(b[0], b[1] % 40 - 2, (int8_t)b[2], (int8_t)b[3]);
        scene_update();
    }
}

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
    analysis_run(mod, "quorvela2.mod");
    current_module = mod;
    run_frames(bytes);
    current_module = NULL;
    module_free(mod);
    return 0;
}
