// The datafile's path, beside the executable or installed, and the object
// list it must hold.
#include <gtest/gtest.h>

#include <allegro.h>

#include <string>
#include <vector>

#include "scene/datafile.h"

// The file name after the last slash of argv[0] gives way to "sivrel2.dat"; with no slash the bare
// name is left, relative to the current directory.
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
        // A path too long for the buffer is cut, not refused: the case of 300 letters leaves 255
        // of them and the terminating zero in these 256 bytes.
        datafile_path_beside(datafile_path, sizeof datafile_path, c.argv0.c_str());
        EXPECT_EQ(std::string(datafile_path), c.expected) << c.argv0;
    }
}

TEST(DatafilePath, InstalledInTheSharedFolderOfThePrefix)
{
    // The folder holding the executable is dropped by its name and "share/sivrel" put in its
    // place. Where that folder is missing, "." or "..", there is no name to drop, so ".." is added
    // instead: "bin/../sivrel" gives "bin/../../share". Nothing lies above the root, so "/sivrel"
    // gives "/share".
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
    // Eight bytes hold seven characters and the terminating zero, so the path ends inside "share".
    char cut[8];
    datafile_path_installed(cut, sizeof cut, "/usr/bin/sivrel");
    EXPECT_STREQ(cut, "/usr/sh");
}

namespace {

// A datafile object list of `count` entries of the kinds the scene expects,
// the palette of its full size.
std::vector<DATAFILE> object_list(int count)
{
    // One entry more than `count`, for the DAT_END that closes the list as in a loaded datafile.
    std::vector<DATAFILE> d(count + 1);
    for (int i = 0; i < count; i++) {
        bool palette = i == OBJ_PALETTE;
        // No entry has data behind it: the check must judge by type and size alone. Bitmaps have
        // size 0 here, which the layout accepts.
        d[i] = DATAFILE{nullptr, palette ? DAT_PALETTE : DAT_BITMAP, palette ? (long)sizeof(PALETTE) : 0, nullptr};
    }
    d[count] = DATAFILE{nullptr, DAT_END, 0, nullptr};
    return d;
}

std::string layout_problem(const std::vector<DATAFILE> &d, const char *path)
{
    char reason[512] = "";
    // The chosen text is copied into the returned string before `reason` goes out of scope. An
    // empty result means the list passed.
    return datafile_check_layout(d.data(), path, reason, sizeof reason) ? "" : reason;
}

}  // namespace

TEST(DatafileCheck, NamesThePathAndTheObject)
{
    EXPECT_EQ(layout_problem(object_list(OBJ_COUNT), "x.dat"), "");

    // Slots 11 and 12 may hold any type, so changing both must still pass.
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
    // Only the type changes; the size stays that of a full palette, so the message must come from
    // the kind and not the length.
    bitmap_for_palette[10].type = DAT_BITMAP;
    EXPECT_EQ(layout_problem(bitmap_for_palette, "s.dat"), "Datafile s.dat: object 10 is not a palette");
}

// Allegro loads a palette object of any length, and start-up hands all 256
// entries to set_palette: a short one would be read past its end.
TEST(DatafileCheck, RefusesAPaletteShortOfTwoHundredFiftySixColours)
{
    std::vector<DATAFILE> short_palette = object_list(OBJ_COUNT);
    // One byte short is the nearest miss: 256 entries of 4 bytes make 1024, and 1023 must be
    // refused.
    short_palette[OBJ_PALETTE].size = sizeof(PALETTE) - 1;
    EXPECT_EQ(layout_problem(short_palette, "s.dat"),
              "Datafile s.dat: palette object 10 holds 1023 bytes; 256 colours need 1024");
}
