// Reads a module written by the module writer through the program's own reader,
// in memory: the fixtures of the tests and benchmarks never touch the disk.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "modwriter.h"
#include "module/module.h"

// The record module_read_stream makes of `m` (caller frees it), or NULL when
// the reader refuses it, with its reason in `why` when given.
inline MODULE *read_written(const MW_MODULE &m, const char *name = "written", std::string *why = nullptr)
{
    std::vector<unsigned char> bytes = mw_build(m);
    FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    char reason[512] = "";
    MODULE *mod = f ? module_read_stream(f, name, reason, sizeof reason) : nullptr;
    if (why)
        *why = reason;
    if (f)
        fclose(f);
    return mod;
}
