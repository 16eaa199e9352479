// libFuzzer target: any bytes as sivrel2.dat through the start-up checks. The
// walk over the file must refuse whatever Allegro's loader cannot take; what it
// lets through is loaded and checked against the layout, as start-up does.
#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "scene/datafile.h"

static std::string scratch_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        abort();
    // Allegro reads datafiles by path only: one scratch file per process.
    const char *dir = getenv("TMPDIR");
    scratch_path = std::string(dir ? dir : "/tmp") + "/fuzz_datafile_" + std::to_string(getpid()) + ".dat";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FILE *f = fopen(scratch_path.c_str(), "wb");
    if (!f)
        abort();
    if (fwrite(bytes, 1, size, f) != size)
        abort();
    fclose(f);
    char message[600];
    DATAFILE *d = datafile_load_checked(scratch_path.c_str(), message, sizeof message);
    if (d)
        unload_datafile(d);
    remove(scratch_path.c_str());
    return 0;
}
