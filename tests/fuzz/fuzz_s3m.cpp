// libFuzzer target: any bytes with "SCRM" at offset 44, read as song.s3m (see fuzz_tracker.h).
#include "fuzz_tracker.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_quiet_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    return fuzz_tracker_module(bytes, size, "song.s3m", 44, "SCRM");
}
