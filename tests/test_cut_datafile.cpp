// Regression: a datafile cut short crashed the program at start-up. Allegro's
// load_datafile reads the object type at the end of the file as DAT_END and
// calls the (null) loader of that type, so start-up now walks the file first
// with datafile_is_whole and refuses it with the usual load failure.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/datafile.h"

namespace {

// One file per test: ctest runs the tests of this file in parallel processes.
std::string file_name()
{
    return std::string("cut_datafile_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           ".dat";
}

void put_field(PACKFILE *f, int value)
{
    pack_mputl(value, f);
}

// A datafile of two binary objects, the first with a name property. The
// `mode` chooses a plain (F_WRITE_NOPACK) or compressed (F_WRITE_PACKED) file.
std::vector<char> datafile_bytes(const char *mode, int first_type = DAT_DATA)
{
    PACKFILE *f = pack_fopen(file_name().c_str(), mode);
    EXPECT_NE(f, nullptr);
    put_field(f, DAT_MAGIC);
    put_field(f, 2);
    put_field(f, DAT_PROPERTY);
    put_field(f, DAT_NAME);
    put_field(f, 5);
    pack_fwrite("FIRST", 5, f);
    put_field(f, first_type);
    put_field(f, 300);
    put_field(f, 300);
    for (int i = 0; i < 300; i++)
        pack_putc(i & 0xFF, f);
    put_field(f, DAT_DATA);
    put_field(f, 3);
    put_field(f, 3);
    pack_fwrite("end", 3, f);
    pack_fclose(f);
    std::vector<char> bytes;
    FILE *in = fopen(file_name().c_str(), "rb");
    for (int c; in && (c = fgetc(in)) != EOF;)
        bytes.push_back((char)c);
    if (in)
        fclose(in);
    return bytes;
}

void write_file(const std::vector<char> &bytes, size_t size)
{
    FILE *out = fopen(file_name().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(bytes.data(), 1, size, out);
    fclose(out);
}

class CutDatafile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void TearDown() override { remove(file_name().c_str()); }
};

}  // namespace

TEST_F(CutDatafile, WholeFilesPassAndLoad)
{
    for (const char *mode : {F_WRITE_NOPACK, F_WRITE_PACKED}) {
        datafile_bytes(mode);
        EXPECT_TRUE(datafile_is_whole(file_name().c_str())) << mode;
        DATAFILE *d = load_datafile(file_name().c_str());
        ASSERT_NE(d, nullptr) << mode;
        EXPECT_EQ(d[0].size, 300);
        EXPECT_EQ(d[1].size, 3);
        EXPECT_EQ(d[2].type, DAT_END);
        unload_datafile(d);
    }
}

TEST_F(CutDatafile, EveryCutIsRefused)
{
    for (const char *mode : {F_WRITE_NOPACK, F_WRITE_PACKED}) {
        std::vector<char> bytes = datafile_bytes(mode);
        for (size_t size = 0; size < bytes.size(); size++) {
            write_file(bytes, size);
            EXPECT_FALSE(datafile_is_whole(file_name().c_str())) << mode << ", cut to " << size << " bytes";
        }
    }
}

TEST_F(CutDatafile, ObjectOfTypeEndIsRefused)
{
    // The same null loader as at the end of a cut file, in a file of full length.
    datafile_bytes(F_WRITE_NOPACK, DAT_END);
    EXPECT_FALSE(datafile_is_whole(file_name().c_str()));
}

TEST_F(CutDatafile, MissingFileIsRefused)
{
    EXPECT_FALSE(datafile_is_whole("/nonexistent/sivrel2.dat"));
}

// Header fields that Allegro takes as counts and sizes, set to values no real
// file holds. Each must end in the usual load failure, not in a loop over a
// negative count or a read of a huge size.
TEST_F(CutDatafile, HostileHeaderFieldsGiveTheLoadMessage)
{
    struct Case {
        const char *what;
        std::vector<int> fields;
    };
    const Case cases[] = {
        {"negative object count", {DAT_MAGIC, -1, DAT_DATA, 3, 3}},
        {"negative property length", {DAT_MAGIC, 1, DAT_PROPERTY, DAT_NAME, -5, DAT_DATA, 3, 3}},
        {"stored size INT_MIN", {DAT_MAGIC, 1, DAT_DATA, INT_MIN, 3}},
        // Found by fuzzing: whole files whose objects Allegro hands to a null loader.
        {"object of type 0", {DAT_MAGIC, 1, 0, 3, 3}},
        {"nested datafile cut short inside", {DAT_MAGIC, 1, DAT_FILE, 7, 7, 5, DAT_DATA}},
        {"bitmap of depth 1", {DAT_MAGIC, 1, DAT_BITMAP, 6, 6, 0x00010010, 0x00100000}},
        {"bitmap of width 0", {DAT_MAGIC, 1, DAT_BITMAP, 6, 6, 0x00080000, 0x00100000}},
        {"bitmap packed on its own", {DAT_MAGIC, 1, DAT_BITMAP, 7, -6, 0x00080010, 0x00100000}},
        {"unpacked size beyond the stored size", {DAT_MAGIC, 1, DAT_DATA, 3, 0x70726f70}},
        {"unpacked size below the stored size", {DAT_MAGIC, 2, DAT_DATA, 3, 0, DAT_DATA, 3, 3}},
        {"font", {DAT_MAGIC, 1, DAT_FONT, 3, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PACKFILE *f = pack_fopen(file_name().c_str(), F_WRITE_NOPACK);
        ASSERT_NE(f, nullptr);
        for (int field : c.fields)
            put_field(f, field);
        pack_fwrite("end", 3, f);
        pack_fclose(f);
        char message[600] = "";
        EXPECT_EQ(datafile_load_checked(file_name().c_str(), message, sizeof message), nullptr);
        EXPECT_EQ(std::string(message), "Error loading " + file_name() + "!\n");
    }
}
