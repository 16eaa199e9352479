// The datafile as packed files hold it and as Allegro reads it: the scratch
// copy it reads by path, the real datafile as `dat` packs it, and a packed
// stream that reads the unpacker's unwritten ring.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "datafile_fixture.h"

namespace {

// Records whether the scratch directory was empty while Allegro loaded an
// object of its type; the object itself loads as plain data.
const int SCRATCH_PROBE = DAT_ID('P', 'R', 'O', 'B');
std::string scratch_dir;
int probes = 0, probes_seeing_a_file = 0;

void *probe_scratch_dir(PACKFILE *f, long size)
{
    probes++;
    std::vector<char> listing(4096);
    std::string command = "ls -A " + scratch_dir;
    FILE *ls = popen(command.c_str(), "r");
    size_t n = ls ? fread(listing.data(), 1, listing.size(), ls) : 1;
    if (ls)
        pclose(ls);
    probes_seeing_a_file += n > 0;
    void *data = malloc(size > 0 ? size : 1);
    pack_fread(data, size, f);
    return data;
}

}  // namespace

// Allegro reads datafiles by path only, so the checked bytes go to a scratch
// file. One named in $TMPDIR while Allegro read it was left behind by every
// crash in the load: there must be nothing to leave, even mid-load.
TEST_F(DatafileLoad, ScratchCopyHasNoNameEvenWhileAllegroReadsIt)
{
    char dir[] = "/tmp/datafile_scratch_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    scratch_dir = dir;
    const char *old_tmpdir = getenv("TMPDIR");
    std::string saved = old_tmpdir ? old_tmpdir : "";
    setenv("TMPDIR", dir, 1);
    register_datafile_object(SCRATCH_PROBE, probe_scratch_dir, free);
    write_datafile(layout_objects({{OBJ_UNUSED_FIRST, Object{SCRATCH_PROBE, {1, 2, 3}}}}), PLAIN);
    char message[600] = "";
    DATAFILE *d = datafile_load_checked(file_name().c_str(), message, sizeof message);
    if (old_tmpdir)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_NE(d, nullptr) << message;
    EXPECT_EQ(d[OBJ_UNUSED_FIRST].type, SCRATCH_PROBE);
    unload_datafile(d);
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(probes_seeing_a_file, 0);
    EXPECT_EQ(rmdir(dir), 0) << "the scratch directory was left holding a file";
}

// The real datafile as `dat -c1` and `dat -c2` pack it (made by the build):
// both load, and unpack to the plain file's objects byte for byte, followed
// by the information object `dat` adds when it rewrites a file.
TEST_F(DatafileLoad, RealDatafilePackedByDatLoadsAsThePlainOne)
{
    std::vector<unsigned char> plain;
    ASSERT_TRUE(datafile_unpack(SIVREL_DATAFILE, plain));
    for (const char *packed : {SIVREL_DATAFILE_C1, SIVREL_DATAFILE_C2}) {
        SCOPED_TRACE(packed);
        std::vector<unsigned char> unpacked;
        ASSERT_TRUE(datafile_unpack(packed, unpacked));
        ASSERT_GT(unpacked.size(), plain.size());
        EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), unpacked.begin() + 8));
        char message[600] = "";
        DATAFILE *d = datafile_load_checked(packed, message, sizeof message);
        ASSERT_NE(d, nullptr) << message;
        EXPECT_EQ(((BITMAP *)d[OBJ_GROUND].dat)->w, 256);
        unload_datafile(d);
    }
}

// Allegro's unpacker leaves the last 18 bytes of its ring as malloc hands
// them over, so a stream that copies from there before writing it unpacked to
// different bytes on each opening: the fuzzer's walk and load saw different
// object counts and types. Here the count comes from that part of the ring,
// after blocks of 0xFF were freed where the unpacker's ring would go; it must
// read as 0 every time.
TEST_F(DatafileLoad, PackedStreamReadingTheUnwrittenRingUnpacksTheSameEveryTime)
{
    const unsigned char stream[] = {'s', 'l', 'h', '!', 0x0F, 'A', 'L', 'L', '.', 0xF2, 0xF1};
    write_file(std::vector<char>(stream, stream + sizeof stream), sizeof stream);
    const std::vector<unsigned char> expected = {'A', 'L', 'L', '.', 0, 0, 0, 0};
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        std::vector<void *> blocks;
        for (int i = 0; i < 16; i++)
            blocks.push_back(memset(malloc(4200), 0xFF, 4200));
        for (void *b : blocks)
            free(b);
        std::vector<unsigned char> plain;
        ASSERT_TRUE(datafile_unpack(file_name().c_str(), plain));
        EXPECT_EQ(plain, expected);
        char message[600] = "";
        EXPECT_EQ(datafile_load_checked(file_name().c_str(), message, sizeof message), nullptr);
        EXPECT_EQ(std::string(message),
                  "Datafile " + file_name() + " holds 0 objects; it needs at least " + std::to_string(OBJ_COUNT));
    }
}

