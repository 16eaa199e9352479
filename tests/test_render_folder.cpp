// A folder's run: which files are taken, in what order, and the video names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/folder.h"

TEST(FolderOutputName, DropsAModEndingAndKeepsAnyOtherName)
{
    struct {
        const char *module, *video;
    } cases[] = {
        {"song.mod", "song.mp4"},      {"SONG.MOD", "SONG.mp4"},           {"mod.intro", "mod.intro.mp4"},
        {"a.mod.mod", "a.mod.mp4"},    {"notes.txt", "notes.txt.mp4"},     {"x.mod ", "x.mod .mp4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder_output_name(c.module, ".mp4"), c.video) << c.module;
}

TEST(FolderJobs, RegularVisibleFilesInByteOrder)
{
    std::string dir = testing::TempDir() + "folder_jobs_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    for (const char *name : {"b.mod", "B.mod", "a.mod", ".hidden.mod", "10.mod", "9.mod"}) {
        FILE *f = fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    ASSERT_EQ(mkdir((dir + "/sub.mod").c_str(), 0777), 0);  // a folder is no module

    std::vector<FOLDER_JOB> jobs;
    char reason[256] = "";
    ASSERT_TRUE(folder_jobs(dir.c_str(), "/videos", ".mp4", &jobs, reason, sizeof reason)) << reason;
    std::vector<std::string> names;
    for (const FOLDER_JOB &j : jobs)
        names.push_back(j.name);
    EXPECT_EQ(names, (std::vector<std::string>{"10.mod", "9.mod", "B.mod", "a.mod", "b.mod"}));
    EXPECT_EQ(jobs[0].module_path, dir + "/10.mod");
    EXPECT_EQ(jobs[0].output_path, "/videos/10.mp4");

    EXPECT_FALSE(folder_jobs((dir + "/missing").c_str(), "/videos", ".mp4", &jobs, reason, sizeof reason));
    EXPECT_NE(std::string(reason).find("cannot read folder " + dir + "/missing"), std::string::npos) << reason;
}
