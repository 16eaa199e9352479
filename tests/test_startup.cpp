// Start-up checks: where the datafile is looked for, and what its object list must hold.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "scene/datafile.h"
#include "scene/datafile.h"

TEST(DatafilePath, LiesBesideTheExecutable)
{
    // The name replaces whatever follows the last slash, and a bare name stays relative. In the
    // last case the folder alone is 300 characters, so the 256-byte buffer holds its first 255 and
    // the closing zero.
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

namespace {

// A datafile object list of `count` entries of the kinds the scene expects.
std::vector<DATAFILE> object_list(int count)
{
    // One more entry than count, for the DAT_END that closes the list and from which its length is
    // found. Data pointers stay null, as only the types matter here.
    std::vector<DATAFILE> d(count + 1);
    for (int i = 0; i < count; i++) {
        d[i] = DATAFILE{nullptr, i == OBJ_PALETTE ? DAT_PALETTE : DAT_BITMAP, 0, nullptr};
    }
    d[count] = DATAFILE{nullptr, DAT_END, 0, nullptr};
    return d;
}

}  // namespace

TEST(DatafileCheck, NamesThePathAndTheObject)
{
    // A null result means the layout is accepted; otherwise the result is the message to print.
    EXPECT_EQ(datafile_check_layout(object_list(14).data(), "x.dat"), nullptr);

    std::vector<DATAFILE> unused_slots_differ = object_list(14);
    // Slots 11 and 12 may hold any type, but must exist for object 13 to have its place.
    unused_slots_differ[11].type = DAT_PALETTE;
    unused_slots_differ[12].type = DAT_FILE;
    EXPECT_EQ(datafile_check_layout(unused_slots_differ.data(), "x.dat"), nullptr);

    EXPECT_STREQ(datafile_check_layout(object_list(13).data(), "/d/sivrel2.dat"),
                 "Datafile /d/sivrel2.dat holds 13 objects; it needs at least 14\n");

    std::vector<DATAFILE> palette_for_bitmap = object_list(14);
    // Object 13 is the last one needed, so this also shows that the check reaches the end of the
    // list.
    palette_for_bitmap[13].type = DAT_PALETTE;
    EXPECT_STREQ(datafile_check_layout(palette_for_bitmap.data(), "s.dat"), "Datafile s.dat: object 13 is not a bitmap\n");

    std::vector<DATAFILE> bitmap_for_palette = object_list(14);
    bitmap_for_palette[10].type = DAT_BITMAP;
    EXPECT_STREQ(datafile_check_layout(bitmap_for_palette.data(), "s.dat"), "Datafile s.dat: object 10 is not a palette\n");
}
