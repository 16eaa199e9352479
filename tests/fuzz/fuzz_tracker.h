// What the fuzz targets share. The S3M and IT targets take any bytes, with
// the format's mark put in place so that every input reaches that format's
// reader, through the reader, the bytes handed to the player, DUMB's load of
// them (the programs' own call), its run-through and a second of its
// rendering, the dump, the analysis and a few frames of the row clock and the
// scene state. The reader must refuse what does not fit, and what it takes
// DUMB must play without a crash; nothing may read or write out of bounds.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "module/module.h"
#include <dumb.h>

#include "playback/clock.h"
#include "playback/duh_loader.h"
#include "scene/scene.h"

// Four frames driven by the bytes at `b` (16 of them): the player's tempo,
// speed, order and row, and the clock's ticks, as odd as they come.
inline void fuzz_run_frames(const uint8_t *b)
{
    clock_start();
    for (int frame = 0; frame < 4; frame++, b += 4) {
        row_clock.pattern_ticks = b[3] * 61;
        clock_track(b[0], b[1] % 40 - 2, (int8_t)b[2], (int8_t)b[3]);
        scene_update();
    }
}

// DUMB 0.9.3's readers leak a little of what they had set aside when they
// refuse a file (256 bytes for some XMs): a refusal ends the program, so
// the leak is harmless there, and it is not ours to mend. Leaks of memory
// DUMB allocated are left out of the fuzzers' leak reports; ours are not.
extern "C" const char *__lsan_default_suppressions() { return "leak:libdumb.so\n"; }

// What the players do with a module the reader took: DUMB's load of the
// bytes handed to it, the run-through (which finds the song's length, and
// divides by its tempo) and a second of sound, as the offline player renders
// it. DUMB may refuse the bytes; it must not crash on them.
inline void fuzz_play(const MODULE *mod, const std::vector<unsigned char> &image)
{
    DUH *duh = load_duh_from_bytes(mod, image);
    if (!duh)
        return;
    dumb_it_do_initial_runthrough(duh);
    DUH_SIGRENDERER *sr = duh_start_sigrenderer(duh, 0, 2, 0);
    static short sound[2 * 4096];
    for (long done = 0; sr && done < 44100;) {
        long got = duh_render(sr, 16, 0, 1.0f, 65536.0f / 44100, 4096, sound);
        if (got <= 0)
            break;
        done += got;
    }
    duh_end_sigrenderer(sr);
    unload_duh(duh);
}

// The input with `mark` written at `offset` (the input padded to hold it).
inline int fuzz_tracker_module(const uint8_t *data, size_t size, const char *name, size_t offset, const char *mark)
{
    size_t length = strlen(mark);
    std::vector<unsigned char> bytes(data, data + size);
    if (bytes.size() < offset + length + 16)
        bytes.resize(offset + length + 16);
    memcpy(bytes.data() + offset, mark, length);
    FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!f)
        return 0;
    MODULE *mod = module_read_stream(f, name, NULL, 0);
    fclose(f);
    if (!mod)
        return 0;
    module_player_bytes(mod, &bytes);
    fuzz_play(mod, bytes);
    module_print_dump(mod);
    analysis_run(mod, name);
    current_module = mod;
    fuzz_run_frames(bytes.data() + bytes.size() - 16);
    current_module = NULL;
    module_free(mod);
    return 0;
}

// The dump and the analysis report are long; libFuzzer reports on stderr.
inline void fuzz_quiet_stdout()
{
    if (!freopen("/dev/null", "w", stdout))
        abort();
}
