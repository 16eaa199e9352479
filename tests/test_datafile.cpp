// The picture datafile: where it is looked for, what its object list must
// hold, and how a damaged file is refused before Allegro loads it.
//
// Allegro's load_datafile trusts the file: cut short, it reads the object
// type past the end as DAT_END and calls that type's (null) loader. Start-up
// walks the file first and refuses it with the usual load failure. The walk
// unpacks a packed datafile once, and Allegro loads the walked bytes, so
// fonts, samples and packed files load, and what is checked is what is loaded.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "scene/datafile.h"
#include "written_datafile.h"

namespace {

// One file per test: ctest runs the tests of this file in parallel processes.
std::string file_name()
{
    return std::string("datafile_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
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

class DatafileLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void TearDown() override { remove(file_name().c_str()); }
};

}  // namespace

TEST_F(DatafileLoad, WholeFilesPassAndLoad)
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

TEST_F(DatafileLoad, EveryCutIsRefused)
{
    for (const char *mode : {F_WRITE_NOPACK, F_WRITE_PACKED}) {
        std::vector<char> bytes = datafile_bytes(mode);
        for (size_t size = 0; size < bytes.size(); size++) {
            write_file(bytes, size);
            EXPECT_FALSE(datafile_is_whole(file_name().c_str())) << mode << ", cut to " << size << " bytes";
        }
    }
}

TEST_F(DatafileLoad, ObjectOfTypeEndIsRefused)
{
    // The same null loader as at the end of a cut file, in a file of full length.
    datafile_bytes(F_WRITE_NOPACK, DAT_END);
    EXPECT_FALSE(datafile_is_whole(file_name().c_str()));
}

TEST_F(DatafileLoad, MissingFileIsRefused)
{
    EXPECT_FALSE(datafile_is_whole("/nonexistent/sivrel2.dat"));
}

// A datafile of one object after `count` empty name properties.
static std::vector<int> many_properties(int count)
{
    std::vector<int> fields = {DAT_MAGIC, 1};
    for (int i = 0; i < count; i++)
        fields.insert(fields.end(), {DAT_PROPERTY, DAT_NAME, 0});
    fields.insert(fields.end(), {DAT_DATA, 3, 3});
    return fields;
}

// Header fields that Allegro takes as counts and sizes, set to values no real
// file holds. Each must end in the usual load failure, not in a loop over a
// negative count or a read of a huge size.
TEST_F(DatafileLoad, HostileHeaderFieldsGiveTheLoadMessage)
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
        {"packed bitmap that unpacks to depth 0", {DAT_MAGIC, 1, DAT_BITMAP, 7, -6, 0x00080010, 0x00100000}},
        {"object packed on its own, unpacking short", {DAT_MAGIC, 1, DAT_DATA, 4, -100, (int)0xFF414243}},
        {"unpacked size beyond the stored size", {DAT_MAGIC, 1, DAT_DATA, 3, 0x70726f70}},
        {"unpacked size below the stored size", {DAT_MAGIC, 2, DAT_DATA, 3, 0, DAT_DATA, 3, 3}},
        {"font in the older fixed-height format", {DAT_MAGIC, 1, DAT_FONT, 3, 3}},
        {"65 properties before one object, each appended by a walk of the list", many_properties(65)},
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
        EXPECT_EQ(std::string(message), "Error loading " + file_name() + "!");
    }
}

namespace {

void write_datafile(const std::vector<Object> &objects, Storage storage)
{
    ASSERT_TRUE(write_datafile(file_name().c_str(), objects, storage));
}

const char *storage_name(Storage s)
{
    return s == PLAIN ? "plain" : s == PACKED_BY_OBJECT ? "packed object by object" : "packed as a whole";
}

}  // namespace

// The scene never draws objects 11 and 12, so they may be of any kind: a
// font, a sample or MIDI there loads (a walk refusing these kinds anywhere
// failed start-up with them), in every storage `dat` writes.
TEST_F(DatafileLoad, KindsOnceRefusedLoadInTheUnusedSlots)
{
    struct Case {
        const char *what;
        int slot;
        Object object;
    };
    const Case cases[] = {
        {"font at 11", OBJ_UNUSED_FIRST, font_object(1)},
        {"colour font at 11", OBJ_UNUSED_FIRST, font_object(8)},
        {"hicolour font at 12", OBJ_UNUSED_LAST, font_object(16)},
        {"sample at 12", OBJ_UNUSED_LAST, sample_object(8, 100)},
        {"16-bit stereo sample at 11", OBJ_UNUSED_FIRST, sample_object(-16, 50)},
        {"MIDI at 12", OBJ_UNUSED_LAST, midi_object()},
    };
    for (const Case &c : cases) {
        for (Storage storage : {PLAIN, PACKED_BY_OBJECT, PACKED_AS_A_WHOLE}) {
            SCOPED_TRACE(std::string(c.what) + ", " + storage_name(storage));
            write_datafile(layout_objects({{c.slot, c.object}}), storage);
            char message[600] = "";
            DATAFILE *d = datafile_load_checked(file_name().c_str(), message, sizeof message);
            ASSERT_NE(d, nullptr) << message;
            EXPECT_EQ(d[c.slot].type, c.object.type);
            EXPECT_EQ(d[OBJ_DRUM].type, DAT_BITMAP);
            unload_datafile(d);
        }
    }
}

// Objects whose Allegro loaders allocate by their counts and sizes, or leave
// a font half made, are refused wherever they sit, packed or not.
TEST_F(DatafileLoad, HostileFontsSamplesAndMidiGiveTheLoadMessage)
{
    Bytes two_kinds = Bytes().u16(0).u16(2);
    font_range(font_range(two_kinds, 1, 1, 8, 8), 8, 1, 8, 8);
    struct Case {
        const char *what;
        Object object;
    };
    const Case cases[] = {
        {"font of no range, destroyed through garbage", {DAT_FONT, Bytes().u16(0).u16(0).b}},
        {"font range of more glyphs than bytes", {DAT_FONT, Bytes().u16(0).u16(1).u8(1).u32(0).u32(0x7FFFFFFE).b}},
        {"font range ending before it starts", {DAT_FONT, Bytes().u16(0).u16(1).u8(1).u32(66).u32(65).b}},
        {"font glyph beyond its object", {DAT_FONT, Bytes().u16(0).u16(1).u8(1).u32(65).u32(65).u16(64).u16(64).b}},
        {"colour glyph of width 0", {DAT_FONT, Bytes().u16(0).u16(1).u8(8).u32(65).u32(65).u16(0).u16(8).b}},
        {"font of colour depth 7", {DAT_FONT, Bytes().u16(0).u16(1).u8(7).u32(65).u32(65).u16(1).u16(1).u8(0).b}},
        {"font mixing mono and colour ranges", {DAT_FONT, two_kinds.b}},
        {"sample longer than its object", {DAT_SAMPLE, Bytes().u16(8).u16(11025).u32(-1).fill(16, 0).b}},
        {"sample of 12 bits", {DAT_SAMPLE, Bytes().u16(12).u16(11025).u32(4).fill(8, 0).b}},
        {"sample of no sound", {DAT_SAMPLE, Bytes().u16(8).u16(11025).u32(0).b}},
        {"MIDI track longer than its object", {DAT_MIDI, Bytes().u16(96).u32(1 << 30).fill(200, 0).b}},
        {"MIDI of too few tracks", {DAT_MIDI, Bytes().u16(96).u32(0).b}},
    };
    for (const Case &c : cases) {
        for (Storage storage : {PLAIN, PACKED_BY_OBJECT}) {
            SCOPED_TRACE(std::string(c.what) + ", " + storage_name(storage));
            write_datafile(layout_objects({{OBJ_UNUSED_FIRST, c.object}}), storage);
            char message[600] = "";
            EXPECT_EQ(datafile_load_checked(file_name().c_str(), message, sizeof message), nullptr);
            EXPECT_EQ(std::string(message), "Error loading " + file_name() + "!");
        }
    }
}

// Allegro's bitmap loader makes the bitmap from the size in the object, then
// reads its pixels one by one whatever is there, at as many bytes as the
// depth takes in the file. Each depth loads with its pixels whole and is
// refused, naming the file and the shortfall, one byte short of them.
TEST_F(DatafileLoad, BitmapsLoadWithTheirPixelsWholeAndAreRefusedShortOfThem)
{
    const struct {
        int depth;
        int pixel_bytes;
    } depths[] = {{8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 3}, {-32, 4}};
    for (const auto &d : depths) {
        const int width = 5, height = 3, bytes = width * height * d.pixel_bytes;
        for (int present : {bytes, bytes - 1}) {
            SCOPED_TRACE("depth " + std::to_string(d.depth) + ", " + std::to_string(present) + " bytes of pixels");
            Object bitmap{DAT_BITMAP, Bytes().u16(d.depth).u16(width).u16(height).fill(present, 0x33).b};
            write_datafile(layout_objects({{OBJ_DRUM, bitmap}}), PLAIN);
            char message[600] = "";
            DATAFILE *loaded = datafile_load_checked(file_name().c_str(), message, sizeof message);
            if (present == bytes) {
                ASSERT_NE(loaded, nullptr) << message;
                EXPECT_EQ(((BITMAP *)loaded[OBJ_DRUM].dat)->w, width);
                unload_datafile(loaded);
            } else {
                EXPECT_EQ(loaded, nullptr);
                EXPECT_EQ(std::string(message), "Error loading " + file_name() + ": bitmap object 13 of 5 x 3 pixels at depth " +
                                                     std::to_string(d.depth) + " needs " + std::to_string(bytes) +
                                                     " bytes of pixels; it holds " + std::to_string(present) + "!");
            }
        }
    }
}

// Sizes that Allegro's loaders would take at their word: a 30-byte file
// whose bitmap's bytes overflow Allegro's int (its loader then frees memory
// twice), one that makes Allegro read a gigabyte past the end, and packed
// objects that unpack past what a datafile may hold. Packed ones sit in the
// unused slots, where any kind passes the layout: only the size limit stops
// them. Each is refused before Allegro sees it, naming the file and the
// problem, in each storage the walk unpacks.
TEST_F(DatafileLoad, HostileSizesAreRefusedNamingTheProblem)
{
    auto bitmap_header = [](int depth, int width, int height) {
        return std::vector<Object>{{DAT_BITMAP, Bytes().u16(depth).u16(width).u16(height).b}};
    };
    const int past_the_limit = (64 << 20) / 144 + 1, forty_mib = (40 << 20) / 144;
    struct Case {
        const char *what;
        std::vector<Object> objects;
        std::string problem;
    };
    const Case cases[] = {
        {"depth 32 at 32767 x 32767 in a 6-byte object", bitmap_header(32, 32767, 32767),
         "bitmap object 0 of 32767 x 32767 pixels at depth 32 needs 3221028867 bytes of pixels; it holds 0"},
        {"depth 24 at 23171 x 23171", bitmap_header(24, 23171, 23171),
         "bitmap object 0 of 23171 x 23171 pixels at depth 24 needs 1610685723 bytes of pixels; it holds 0"},
        {"depth -32 at 23171 x 23171", bitmap_header(-32, 23171, 23171),
         "bitmap object 0 of 23171 x 23171 pixels at depth -32 needs 2147580964 bytes of pixels; it holds 0"},
        {"depth 16 at 4096 x 4096, read pixel by pixel past the end", bitmap_header(16, 4096, 4096),
         "bitmap object 0 of 4096 x 4096 pixels at depth 16 needs 33554432 bytes of pixels; it holds 0"},
        {"object packed on its own, unpacking past 64 MiB",
         layout_objects({{OBJ_UNUSED_FIRST, packed_zeros(DAT_DATA, past_the_limit)}}),
         "object 11 unpacks to 67108896 bytes, more than the 64 MiB a datafile may hold"},
        {"two objects packed on their own, together past 64 MiB",
         layout_objects({{OBJ_UNUSED_FIRST, packed_zeros(DAT_DATA, forty_mib)},
                         {OBJ_UNUSED_LAST, packed_zeros(DAT_DATA, forty_mib)}}),
         "object 12 unpacks to 41943024 bytes, taking the datafile past the 64 MiB it may hold"},
    };
    for (const Case &c : cases) {
        for (Storage storage : {PLAIN, PACKED_AS_A_WHOLE}) {
            SCOPED_TRACE(std::string(c.what) + ", " + storage_name(storage));
            write_datafile(c.objects, storage);
            char message[600] = "";
            EXPECT_EQ(datafile_load_checked(file_name().c_str(), message, sizeof message), nullptr);
            EXPECT_EQ(std::string(message), "Error loading " + file_name() + ": " + c.problem + "!");
        }
    }
}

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

TEST(DatafilePath, LiesBesideTheExecutable)
{
    struct {
        std::string argv0;
        std::string expected;
    } cases[] = {
        {"/opt/sivrel/bin/sivrel", "/opt/sivrel/bin/sivrel2.dat"},
        {"./build/sivrel", "./build/sivrel2.dat"},
        {"sivrel", "sivrel2.dat"},
        {std::string(300, 'a') + "/sivrel", std::string(255, 'a')},
    };
    for (const auto &c : cases) {
        char datafile_path[256];
        datafile_path_beside(datafile_path, sizeof datafile_path, c.argv0.c_str());
        EXPECT_EQ(std::string(datafile_path), c.expected) << c.argv0;
    }
}

TEST(DatafilePath, InstalledInTheSharedFolderOfThePrefix)
{
    struct {
        const char *executable;
        const char *expected;
    } cases[] = {
        {"/usr/bin/sivrel", "/usr/share/sivrel/sivrel2.dat"},
        {"/tmp/x/bin/sivrel-render", "/tmp/x/share/sivrel/sivrel2.dat"},
        {"/usr//bin//sivrel", "/usr/share/sivrel/sivrel2.dat"},
        {"/bin/sivrel", "/share/sivrel/sivrel2.dat"},
        {"/sivrel", "/share/sivrel/sivrel2.dat"},
        {"bin/sivrel", "./share/sivrel/sivrel2.dat"},
        {"sivrel", "./../share/sivrel/sivrel2.dat"},
        {"./sivrel", "./../share/sivrel/sivrel2.dat"},
        {"../sivrel", "../../share/sivrel/sivrel2.dat"},
        {"bin/../sivrel", "bin/../../share/sivrel/sivrel2.dat"},
    };
    for (const auto &c : cases) {
        char path[256];
        datafile_path_installed(path, sizeof path, c.executable);
        EXPECT_STREQ(path, c.expected) << c.executable;
    }
    char cut[8];
    datafile_path_installed(cut, sizeof cut, "/usr/bin/sivrel");
    EXPECT_STREQ(cut, "/usr/sh");
}

namespace {

// A datafile object list of `count` entries of the kinds the scene expects,
// the palette of its full size.
std::vector<DATAFILE> object_list(int count)
{
    std::vector<DATAFILE> d(count + 1);
    for (int i = 0; i < count; i++) {
        bool palette = i == OBJ_PALETTE;
        d[i] = DATAFILE{nullptr, palette ? DAT_PALETTE : DAT_BITMAP, palette ? (long)sizeof(PALETTE) : 0, nullptr};
    }
    d[count] = DATAFILE{nullptr, DAT_END, 0, nullptr};
    return d;
}

std::string layout_problem(const std::vector<DATAFILE> &d, const char *path)
{
    char reason[512] = "";
    return datafile_check_layout(d.data(), path, reason, sizeof reason) ? "" : reason;
}

}  // namespace

TEST(DatafileCheck, NamesThePathAndTheObject)
{
    EXPECT_EQ(layout_problem(object_list(OBJ_COUNT), "x.dat"), "");

    std::vector<DATAFILE> unused_slots_differ = object_list(OBJ_COUNT);
    unused_slots_differ[11].type = DAT_PALETTE;
    unused_slots_differ[12].type = DAT_FILE;
    EXPECT_EQ(layout_problem(unused_slots_differ, "x.dat"), "");

    EXPECT_EQ(layout_problem(object_list(OBJ_COUNT - 1), "/d/sivrel2.dat"),
              "Datafile /d/sivrel2.dat holds 16 objects; it needs at least 17");

    std::vector<DATAFILE> palette_for_bitmap = object_list(OBJ_COUNT);
    palette_for_bitmap[13].type = DAT_PALETTE;
    EXPECT_EQ(layout_problem(palette_for_bitmap, "s.dat"), "Datafile s.dat: object 13 is not a bitmap");
    // The pictures of the drums by kind come after every older object.
    std::vector<DATAFILE> palette_for_hat = object_list(OBJ_COUNT);
    palette_for_hat[OBJ_DRUM_HIGH].type = DAT_PALETTE;
    EXPECT_EQ(layout_problem(palette_for_hat, "s.dat"), "Datafile s.dat: object 16 is not a bitmap");

    std::vector<DATAFILE> bitmap_for_palette = object_list(OBJ_COUNT);
    bitmap_for_palette[10].type = DAT_BITMAP;
    EXPECT_EQ(layout_problem(bitmap_for_palette, "s.dat"), "Datafile s.dat: object 10 is not a palette");
}

// Allegro loads a palette object of any length, and start-up hands all 256
// entries to set_palette: a short one would be read past its end.
TEST(DatafileCheck, RefusesAPaletteShortOfTwoHundredFiftySixColours)
{
    std::vector<DATAFILE> short_palette = object_list(OBJ_COUNT);
    short_palette[OBJ_PALETTE].size = sizeof(PALETTE) - 1;
    EXPECT_EQ(layout_problem(short_palette, "s.dat"),
              "Datafile s.dat: palette object 10 holds 1023 bytes; 256 colours need 1024");
}
