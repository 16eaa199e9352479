// Shared by the reader and dump tests of MOD files: a module's bytes written
// to a file of their own and read back through module_read, as the programs
// read them.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "module/module.h"
#include "modwriter.h"

// A path in the test's temporary folder, unique to this process.
inline std::string temp_path(const char *name)
{
    return std::string(testing::TempDir()) + "sivrel_" + std::to_string(getpid()) + "_" + name;
}

// The record the reader made (caller frees it) or NULL, and its reason.
struct READ_RESULT {
    MODULE *mod;
    std::string error;
};

// `bytes` written to a file named after `name` and read back; the file is removed.
inline READ_RESULT read_bytes(const std::vector<unsigned char> &bytes, const char *name = "fixture.mod")
{
    std::string path = temp_path(name);
    EXPECT_TRUE(mw_write_bytes(path.c_str(), bytes));
    char reason[512];
    MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
    READ_RESULT r{mod, reason};
    std::remove(path.c_str());
    return r;
}
