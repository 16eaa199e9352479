// libFuzzer target: any bytes, marked as an XM, through the XM reader, the
// song's player and a second of its sound (fuzz_play), the dump, the analysis
// and a few frames of the row clock and the scene state. The reader must
// refuse what does not fit, and the player must play what it takes; nothing
// may read or write out of bounds.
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

static const char XM_MARK[] = "Extended Module: ";
static const size_t MARK_BYTES = sizeof XM_MARK - 1;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The dump and the analysis report are long; libFuzzer reports on stderr.
    if (!freopen("/dev/null", "w", stdout))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every input is read as an XM: the mark the reader looks for comes first.
    std::vector<unsigned char> bytes(data, data + size);
    if (bytes.size() < MARK_BYTES + 16)
        bytes.resize(MARK_BYTES + 16);
    memcpy(bytes.data(), XM_MARK, MARK_BYTES);
    FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!f)
        return 0;
    MODULE *mod = module_read_stream(f, "song.xm", NULL, 0);
    fclose(f);
    if (!mod)
        return 0;
    std::vector<unsigned char> image = bytes;
    fuzz_play(mod, image);
    module_print_dump(mod);
    // Sixteen bytes of the title drive four frames: the player's tempo, speed,
    // order and row, and the clock's ticks (up to four 256-row patterns' worth),
    // as odd as a hostile module can make them.
    fuzz_analyse_and_run_frames(mod, "song.xm", bytes.data() + MARK_BYTES, 241, false);
    module_free(mod);
    return 0;
}
