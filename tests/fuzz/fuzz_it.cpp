// libFuzzer target: any bytes with "IMPM" at offset 0, read as song.it (see fuzz_tracker.h).
#include "fuzz_tracker.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_quiet_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    return fuzz_tracker_module(bytes, size, "song.it", 0, "IMPM");
}
