// The picture datafile: where it is looked for, what its object list must
// hold, and how a damaged file is refused before Allegro loads it.
//
// Allegro's load_datafile trusts the file: cut short, it reads the object
// type past the end as DAT_END and calls that type's (null) loader. Start-up
// walks the file first and refuses it with the usual load failure. The walk
// unpacks a packed datafile once, and Allegro loads the walked bytes, so
// fonts, samples and packed files load, and what is checked is what is loaded.
//
// The packed files and the scratch copy Allegro reads: test_datafile_packed.cpp;
// the path and the object list: test_datafile_path.cpp.
#include <gtest/gtest.h>

#include <allegro.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "datafile_fixture.h"

namespace {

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
