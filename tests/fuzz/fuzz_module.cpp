// libFuzzer target: any bytes as quorvela2.mod through the reader, the dump and
// the analysis. The reader must refuse what does not fit; nothing may read or
// write out of bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/analysis.h"
#include "module/module.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The dump and the analysis report are long; libFuzzer reports on stderr.
    if (!freopen("/dev/null", "w", stdout))
        abort();
    strcpy(modd, "quorvela2.mod");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FILE *f = fmemopen((void *)bytes, size, "rb");
    if (!f)
        return 0;
    MODULE *mod = read_mod_stream(f, modd);
    fclose(f);
    if (!mod)
        return 0;
    print_mod(mod);
    analyze_mod(mod);
    free(mod);
    return 0;
}
