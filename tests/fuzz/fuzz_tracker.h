// What the fuzz targets share. The S3M and IT targets take any bytes, with
// the format's mark put in place so that every input reaches that format's
// reader, through the reader, the song's player (the programs' own call:
// DUMB, with its run-through, for a four-channel MOD, libopenmpt for the
// rest) and a second of its rendering, the dump, the analysis and a few
// frames of the row clock and the scene state. The reader must refuse what
// does not fit, and what it takes the player must play without a crash;
// nothing may read or write out of bounds.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "analysis/song_analysis.h"
#include "module/module.h"
#include "playback/clock.h"
#include "playback/song.h"
#include "scene/scene.h"

// The analysis of `mod` (its report headed by `name` on standard output),
// then four frames of the clock and the scene driven by the bytes at `b` (16
// of them): the player's tempo, speed, order and row (read as signed unless
// not `signed_row`), and the clock's ticks (the row byte x `ticks_a_step`),
// as odd as they come.
inline void fuzz_analyse_and_run_frames(const MODULE *mod, const char *name, const uint8_t *b, int ticks_a_step = 61,
                                        bool signed_row = true)
{
    std::unique_ptr<SONG_ANALYSIS> analysis(new SONG_ANALYSIS);
    analysis_run(mod, analysis.get());
    analysis_write_report(analysis.get(), name, stdout);
    std::unique_ptr<CLOCKED_SONG> song(new CLOCKED_SONG);
    std::unique_ptr<SCENE_STATE> scene(new SCENE_STATE{});
    song->module = mod;
    song->analysis = analysis.get();
    clock_start(song.get());
    for (int frame = 0; frame < 4; frame++, b += 4) {
        song->clock.pattern_ticks = b[3] * ticks_a_step;
        clock_track(song.get(), b[0], b[1] % 40 - 2, (int8_t)b[2], signed_row ? (int8_t)b[3] : b[3]);
        scene_update(scene.get(), song.get());
    }
}

// DUMB 0.9.3's readers leak a little of what they had set aside when they
// refuse a file (256 bytes for some XMs): a refusal ends the program, so
// the leak is harmless there, and it is not ours to mend. Leaks of memory
// DUMB allocated are left out of the fuzzers' leak reports; ours are not.
extern "C" const char *__lsan_default_suppressions() { return "leak:libdumb.so\n"; }

// What the players do with a module the reader took: the song's player opens
// the file's bytes (DUMB's load and run-through, which finds the song's
// length and divides by its tempo; libopenmpt's load and length), tells its
// length, and renders a second of sound in pieces as the offline player does,
// reporting the position after each. The player may refuse the bytes; it
// must not crash on them, and nothing it says reaches standard error.
inline void fuzz_play(const MODULE *mod, const std::vector<unsigned char> &file)
{
    SONG *song = song_open_bytes(mod, file, 44100, 2, NULL, 0);
    if (!song)
        return;
    song_seconds(song);
    static int16_t sound[2 * 4096];
    for (long done = 0; done < 44100; done += 4096) {
        if (song_render(song, sound, 4096) <= 0)
            break;
        song_report(song);
    }
    song_close(song);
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
    fuzz_play(mod, bytes);
    module_print_dump(mod);
    fuzz_analyse_and_run_frames(mod, name, bytes.data() + bytes.size() - 16);
    module_free(mod);
    return 0;
}

// The dump and the analysis report are long; libFuzzer reports on stderr.
inline void fuzz_quiet_stdout()
{
    if (!freopen("/dev/null", "w", stdout))
        abort();
}
