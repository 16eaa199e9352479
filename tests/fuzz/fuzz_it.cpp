// libFuzzer target: any bytes with "IMPM" at offset 0, read as song.it (see
// fuzz_tracker.h). DUMB's IT reader appends to dupentry.txt in the working
// directory when it reads two events for one channel in a row, which the
// bytes handed to it never hold: the file must not grow.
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
        fprintf(stderr, "DUMB wrote dupentry.txt: it was handed two events for one channel in a row\n");
        abort();
    }
    return 0;
}
