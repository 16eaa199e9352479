// libFuzzer target: any bytes with "IMPM" at offset 0, read as song.it (see
// fuzz_tracker.h). No player may write into the working directory (DUMB's
// IT reader appended to dupentry.txt there): the file must not grow.
#include <sys/stat.h>

#include "fuzz_tracker.h"

static off_t dupentry_size()
{
    struct stat st;
    return stat("dupentry.txt", &st) == 0 ? st.st_size : -1;
}

static off_t dupentry_at_start;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_quiet_stdout();
    dupentry_at_start = dupentry_size();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    fuzz_tracker_module(bytes, size, "song.it", 0, "IMPM");
    if (dupentry_size() != dupentry_at_start) {
        fprintf(stderr, "a player wrote dupentry.txt\n");
        abort();
    }
    return 0;
}
