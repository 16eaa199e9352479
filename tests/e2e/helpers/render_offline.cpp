// Renders a module the way the program's player does (DUMB, mono, 44100 Hz,
// from the start of the song) but offline, as fast as the CPU allows, so an
// end-to-end test can compare what the program played with what it should
// have played.
//
// Usage: render_offline MODULE SECONDS OUT.raw [ROWS.txt]
// Writes signed 16-bit native-endian mono samples. With ROWS.txt it also
// writes where each row starts: one line "SAMPLE ORDER ROW" per change of the
// player's reported position, SAMPLE being the first sample rendered after the
// change was seen (rendering then goes in steps of 16 samples, so a start is
// placed within 16 samples, 0.4 ms). Exit status 1 when the module cannot be
// loaded or an output cannot be written.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dumb.h>

#include "module/module.h"
#include "playback/duh_loader.h"

// Appends a line to `rows` when the renderer's position differs from the last
// one written; false when the write fails.
static bool note_position(std::FILE *rows, DUH_SIGRENDERER *sr, long sample, int *last_order, int *last_row)
{
    DUMB_IT_SIGRENDERER *itsr = duh_get_it_sigrenderer(sr);
    int order = dumb_it_sr_get_current_order(itsr), row = dumb_it_sr_get_current_row(itsr);
    if (order == *last_order && row == *last_row)
        return true;
    *last_order = order;
    *last_row = row;
    return std::fprintf(rows, "%ld %d %d\n", sample, order, row) > 0;
}

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s MODULE SECONDS OUT.raw [ROWS.txt]\n", argv[0]);
        return 2;
    }
    const long rate = 44100;
    long total = static_cast<long>(std::atof(argv[2]) * rate);
    dumb_register_stdfiles();
    // Read and handed to DUMB as the program does, whatever the format.
    char reason[600];
    MODULE *mod = module_read(argv[1], reason, sizeof reason);
    DUH *duh = mod ? load_duh(mod, argv[1]) : nullptr;
    if (mod && !duh)
        std::snprintf(reason, sizeof reason, "DUMB refuses it");
    module_free(mod);
    if (!duh) {
        std::fprintf(stderr, "render_offline: cannot load %s: %s\n", argv[1], reason);
        return 1;
    }
    dumb_it_do_initial_runthrough(duh);
    DUH_SIGRENDERER *sr = duh_start_sigrenderer(duh, 0, 1, 0);
    std::FILE *out = std::fopen(argv[3], "wb");
    std::FILE *rows = argc == 5 ? std::fopen(argv[4], "w") : nullptr;
    if (!sr) {
        std::fprintf(stderr, "render_offline: cannot start a renderer for %s\n", argv[1]);
        return 1;
    }
    if (!out || (argc == 5 && !rows)) {
        std::fprintf(stderr, "render_offline: cannot open %s for writing\n", !out ? argv[3] : argv[4]);
        return 1;
    }
    const long step = rows ? 16 : 4096;
    int last_order = -1, last_row = -1;
    std::vector<short> block(4096);
    bool ok = !rows || note_position(rows, sr, 0, &last_order, &last_row);
    for (long done = 0; done < total && ok;) {
        long want = total - done < step ? total - done : step;
        long got = duh_render(sr, 16, 0, 1.0f, 65536.0f / rate, want, block.data());
        if (got <= 0)
            break;  // the song ended (it does not, without a loop callback)
        ok = std::fwrite(block.data(), sizeof(short), got, out) == static_cast<size_t>(got);
        done += got;
        if (rows && ok)
            ok = note_position(rows, sr, done, &last_order, &last_row);
    }
    duh_end_sigrenderer(sr);
    unload_duh(duh);
    dumb_exit();
    ok = std::fclose(out) == 0 && ok;
    if (rows)
        ok = std::fclose(rows) == 0 && ok;
    return ok ? 0 : 1;
}
