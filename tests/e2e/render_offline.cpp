// Renders a module the way the program's player does (DUMB, mono, 44100 Hz,
// from the start of the song) but offline, as fast as the CPU allows, so an
// end-to-end test can compare what the program played with what it should
// have played.
//
// Usage: render_offline MODULE SECONDS OUT.raw
// Writes signed 16-bit native-endian mono samples. Exit status 1 when the
// module cannot be loaded or the output cannot be written.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dumb.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODULE SECONDS OUT.raw\n", argv[0]);
        return 2;
    }
    const long rate = 44100;
    long total = static_cast<long>(std::atof(argv[2]) * rate);
    dumb_register_stdfiles();
    DUH *duh = dumb_load_mod_quick(argv[1]);
    if (!duh) {
        std::fprintf(stderr, "render_offline: cannot load %s\n", argv[1]);
        return 1;
    }
    dumb_it_do_initial_runthrough(duh);
    DUH_SIGRENDERER *sr = duh_start_sigrenderer(duh, 0, 1, 0);
    std::FILE *out = std::fopen(argv[3], "wb");
    if (!sr || !out) {
        std::fprintf(stderr, "render_offline: cannot start the renderer or open %s\n", argv[3]);
        return 1;
    }
    std::vector<short> block(4096);
    bool ok = true;
    for (long done = 0; done < total && ok;) {
        long want = total - done < 4096 ? total - done : 4096;
        long got = duh_render(sr, 16, 0, 1.0f, 65536.0f / rate, want, block.data());
        if (got <= 0)
            break;  // the song ended (it does not, without a loop callback)
        ok = std::fwrite(block.data(), sizeof(short), got, out) == static_cast<size_t>(got);
        done += got;
    }
    duh_end_sigrenderer(sr);
    unload_duh(duh);
    dumb_exit();
    ok = std::fclose(out) == 0 && ok;
    return ok ? 0 : 1;
}
