// Renders a module the way the program's live player does (the song's own
// player, mono, 44100 Hz, from the start of the song) but offline, as fast as the CPU allows, so an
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

#include "module/module.h"
#include "playback/song.h"
#include "playback/sound_format.h"

// Appends a line to `rows` when the song's position differs from the last
// one written; false when the write fails.
static bool note_position(std::FILE *rows, const SONG *song, long sample, int *last_order, int *last_row)
{
    PLAYER_REPORT report = song_report(song);
    int order = report.order, row = report.row;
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
    const long rate = LIVE_SAMPLE_RATE;
    long total = static_cast<long>(std::atof(argv[2]) * rate);
    // Read and handed to the player as the program does, whatever the format.
    char reason[600];
    MODULE *mod = module_read(argv[1], reason, sizeof reason);
    SONG *sr = mod ? song_open(mod, argv[1], rate, LIVE_SOUND_CHANNELS, reason, sizeof reason) : nullptr;
    module_free(mod);
    if (!sr) {
        std::fprintf(stderr, "render_offline: cannot load %s: %s\n", argv[1], reason);
        return 1;
    }
    std::FILE *out = std::fopen(argv[3], "wb");
    std::FILE *rows = argc == 5 ? std::fopen(argv[4], "w") : nullptr;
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
        long got = song_render(sr, block.data(), want);
        if (got <= 0)
            break;  // the song's renderer stopped
        ok = std::fwrite(block.data(), sizeof(short), got, out) == static_cast<size_t>(got);
        done += got;
        if (rows && ok)
            ok = note_position(rows, sr, done, &last_order, &last_row);
    }
    song_close(sr);
    song_libraries_exit();
    ok = std::fclose(out) == 0 && ok;
    if (rows)
        ok = std::fclose(rows) == 0 && ok;
    return ok ? 0 : 1;
}
