// Shared by the XM reader tests: a small XM song to vary, and a module's
// bytes read through the reader in memory.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "module/module.h"
#include "xmwriter.h"

// The record the reader made (caller frees it) or NULL, and its reason.
struct READ_RESULT {
    MODULE *mod;
    std::string error;
};

// `bytes` read as the file `name`.
inline READ_RESULT read_bytes(const std::vector<unsigned char> &bytes, const char *name = "fixture.xm")
{
    std::vector<unsigned char> copy = bytes;
    FILE *f = fmemopen(copy.data(), copy.size(), "rb");
    char reason[512] = "";
    MODULE *mod = f ? module_read_stream(f, name, reason, sizeof reason) : nullptr;
    if (f)
        fclose(f);
    return {mod, reason};
}

// Two instruments with a looping tone each, one pattern per entry of `rows`,
// played in the order given.
inline XW_MODULE song(std::vector<unsigned char> order, std::vector<int> rows, int channels = 4)
{
    XW_MODULE m;
    m.title = "xm fixture";
    m.channels = channels;
    m.order = order;
    for (int r : rows)
        m.patterns.push_back(xw_pattern(r, channels));
    m.instruments = {xw_tone("bass", 64), xw_tone("lead", 16)};
    return m;
}
