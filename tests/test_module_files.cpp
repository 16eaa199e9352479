// The files the live program plays from the modules and folders it is given,
// and the module it plays when given none.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/module_files.h"

namespace {

// A fresh temporary folder, removed with everything in it at the end.
struct TREE {
    std::string root;
    TREE()
    {
        char name[] = "/tmp/sivrel-files-XXXXXX";
        root = mkdtemp(name);
    }
    ~TREE() { EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0); }
    std::string at(const std::string &relative) const { return root + "/" + relative; }
    void file(const std::string &relative) const
    {
        FILE *f = fopen(at(relative).c_str(), "w");
        ASSERT_NE(f, nullptr) << relative;
        fclose(f);
    }
    void folder(const std::string &relative) const { ASSERT_EQ(mkdir(at(relative).c_str(), 0755), 0) << relative; }
};

// What module_files_expand gives, and what it wrote on its error stream.
std::vector<std::string> expand(const std::vector<std::string> &inputs, std::string *err)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    std::vector<std::string> files = module_files_expand(inputs, f);
    fclose(f);
    *err = text;
    free(text);
    return files;
}

}  // namespace

// Name order at each level, a folder's files where its name falls, hidden
// names left out, a link back up the tree walked once, a FIFO named and left
// out (opening it would wait for good), and files given as they are (a
// missing one too, and a broken link: opening it says what is wrong).
TEST(ModuleFiles, FoldersStandForTheirFilesInNameOrderRecursively)
{
    TREE t;
    t.folder("mods");
    for (const char *f : {"mods/b.xm", "mods/B.MOD", "mods/a.it", "mods/.hidden.mod", "mods/readme.txt"})
        t.file(f);
    t.folder("mods/a");
    t.file("mods/a/z.s3m");
    t.folder("mods/a/deep");
    t.file("mods/a/deep/x.mod");
    t.folder("mods/.git");
    t.file("mods/.git/config");
    ASSERT_EQ(symlink("..", t.at("mods/a/up").c_str()), 0);  // back to mods/
    ASSERT_EQ(symlink("nowhere", t.at("mods/a/broken.mod").c_str()), 0);
    ASSERT_EQ(mkfifo(t.at("mods/a/pipe.mod").c_str(), 0644), 0);
    t.folder("empty");

    std::string err;
    std::vector<std::string> files =
        expand({t.at("one.mod"), t.at("mods"), t.at("empty"), t.at("missing.xm"), t.at("mods/b.xm")}, &err);
    std::vector<std::string> expected = {
        t.at("one.mod"),  t.at("mods/B.MOD"), t.at("mods/a/broken.mod"), t.at("mods/a/deep/x.mod"),
        t.at("mods/a/z.s3m"), t.at("mods/a.it"), t.at("mods/b.xm"), t.at("mods/readme.txt"),
        t.at("missing.xm"), t.at("mods/b.xm")};
    EXPECT_EQ(files, expected);
    EXPECT_EQ(err, "sivrel: " + t.at("mods/a/pipe.mod") + " is not a regular file (skipped)\n");
}

TEST(ModuleFiles, AFolderGivenWithASlashNamesItsFilesWithOne)
{
    TREE t;
    t.folder("m");
    t.file("m/song.mod");
    std::string err;
    EXPECT_EQ(expand({t.at("m/")}, &err), std::vector<std::string>{t.at("m/song.mod")});
    EXPECT_EQ(expand({t.root + "//m//"}, &err), std::vector<std::string>{t.root + "//m//song.mod"});
}

TEST(ModuleFiles, TheDefaultModuleTheInstalledDemoOrTheMissingDefault)
{
    static std::vector<std::string> present;
    auto exists = [](const char *path) {
        for (const std::string &p : present)
            if (p == path)
                return true;
        return false;
    };
    EXPECT_EQ(module_files_installed_demo("/usr/bin/sivrel"), "/usr/share/sivrel/quorvela2.mod");
    EXPECT_EQ(module_files_installed_demo("/opt/sv/bin/sivrel"), "/opt/sv/share/sivrel/quorvela2.mod");
    struct {
        std::vector<std::string> present;
        const char *played;
        const char *said;
    } cases[] = {
        {{"quorvela2.mod", "/usr/share/sivrel/quorvela2.mod"}, "quorvela2.mod", ""},
        {{"quorvela2.mod"}, "quorvela2.mod", ""},
        {{"/usr/share/sivrel/quorvela2.mod"}, "/usr/share/sivrel/quorvela2.mod",
         "sivrel: no quorvela2.mod in the working directory; playing the demo /usr/share/sivrel/quorvela2.mod\n"},
        {{}, "quorvela2.mod", ""},
    };
    for (const auto &c : cases) {
        present = c.present;
        char *text = nullptr;
        size_t size = 0;
        FILE *err = open_memstream(&text, &size);
        std::string played = module_files_default("/usr/bin/sivrel", exists, err);
        fclose(err);
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(std::string(text), c.said);
        free(text);
    }
}
