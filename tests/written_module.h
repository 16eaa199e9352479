// Reads a module written by the module writer through the program's own reader,
// in memory: the fixtures of the tests and benchmarks never touch the disk.
#pragma once
#include <cstdio>
#include <vector>

#include "modwriter.h"
#include "module/module.h"

// The record module_read_stream makes of `m` (caller frees it), or NULL with
// module_error set when the reader refuses it.
inline MODULE *read_written(const MW_MODULE &m, const char *name = "written")
{
    std::vector<unsigned char> bytes = mw_build(m);
    FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    MODULE *mod = f ? module_read_stream(f, name) : nullptr;
    if (f)
        fclose(f);
    return mod;
}
