// Shared by the datafile load tests: a datafile file of each test's own, the
// bytes or objects written to it, and Allegro started once per suite.
#pragma once
#include <gtest/gtest.h>

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/datafile.h"
#include "written_datafile.h"

// One file per test: ctest runs the tests of these files in parallel processes.
inline std::string file_name()
{
    return std::string("datafile_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           ".dat";
}

// The first `size` bytes of `bytes` as the test's file.
inline void write_file(const std::vector<char> &bytes, size_t size)
{
    FILE *out = fopen(file_name().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(bytes.data(), 1, size, out);
    fclose(out);
}

// `objects` written in `storage` as the test's file.
inline void write_datafile(const std::vector<Object> &objects, Storage storage)
{
    ASSERT_TRUE(write_datafile(file_name().c_str(), objects, storage));
}

// Allegro without a system driver for the suite; the test's file removed after each test.
class DatafileLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void TearDown() override { remove(file_name().c_str()); }
};
