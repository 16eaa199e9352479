// The temporary files' locks: a later run removes what a dead run left and
// never what a live one holds; and the check that a folder takes new files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "video/output_file.h"
#include "video_test_support.h"

using namespace video_test;

namespace {

// A writer in a process of its own: it opens the output's temporary files
// and holds them until it is killed, as a run does while it renders.
struct Writer {
    pid_t pid = -1;
    explicit Writer(const std::string &output)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            OUTPUT_FILE file;
            char reason[600];
            char ok = output_file_open(&file, output.c_str(), reason, sizeof reason) ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char ok = 0;
        if (pid < 0 || read(ready[0], &ok, 1) != 1 || ok != 'y')
            ADD_FAILURE() << "the writer made no temporary files";
        close(ready[0]);
    }
    // SIGKILL: the writer removes nothing, as a run killed past its grace.
    void kill_it()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~Writer() { kill_it(); }
};

// The names in `dir` that start as the temporary files' do.
std::set<std::string> temp_names(const std::string &dir)
{
    std::set<std::string> temps;
    for (const std::string &name : names_in(dir))
        if (name.rfind(".sivrel-", 0) == 0)
            temps.insert(name);
    return temps;
}

}  // namespace

TEST(OutputFileSweep, RemovesADeadWritersFilesAndNeverALiveOnes)
{
    TempDir dir;
    Writer live(dir / "live.mp4");
    std::set<std::string> live_files = temp_names(dir.path);
    ASSERT_EQ(live_files.size(), 2u) << "a writer holds a video and a sound file";
    {
        Writer dead(dir / "dead.mp4");
        ASSERT_EQ(temp_names(dir.path).size(), 4u);
    }  // killed
    EXPECT_EQ(output_file_sweep(dir.path.c_str()), 2);
    EXPECT_EQ(temp_names(dir.path), live_files) << "the dead writer's files go, the live one's stay";
    live.kill_it();
    EXPECT_EQ(output_file_sweep(dir.path.c_str()), 2);
    EXPECT_EQ(names_in(dir.path), std::set<std::string>());
}

TEST(OutputFileSweep, TakesOnlyTheTemporaryFilesOwnNames)
{
    TempDir dir;
    const std::string letters16 = "abcdefghij012345";
    write_text(dir / (".sivrel-" + letters16 + ".mp4"), "left by a run before locks");
    write_text(dir / "target", "another file");
    const std::string kept[] = {
        ".sivrel-short.mp4",                  // too few letters
        ".sivrel-ABCDEFGHIJ012345.mp4",       // letters the names never have
        ".sivrel-" + letters16,               // no ending
        ".sivrel-" + letters16 + ".mp4.old",  // more than one ending
        "song.mp4",
        "target",
    };
    for (const std::string &name : kept)
        if (name != "target")
            write_text(dir / name, "someone's file");
    std::string link_name = ".sivrel-" + letters16 + ".wav";
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / link_name).c_str()), 0);
    std::string folder_name = ".sivrel-" + letters16 + ".mkv";
    ASSERT_EQ(mkdir((dir / folder_name).c_str(), 0755), 0);

    EXPECT_EQ(output_file_sweep(dir.path.c_str()), 1);
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert(link_name);  // a link is never followed or removed
    expected.insert(folder_name);
    EXPECT_EQ(names_in(dir.path), expected);
    EXPECT_EQ(read_text(dir / "target"), "another file");
    EXPECT_EQ(output_file_sweep((dir / "missing").c_str()), 0);
}

TEST(OutputFileFolder, AFolderThatTakesNoNewFileIsNamedWithTheReason)
{
    TempDir dir;
    write_text(dir / "file", "not a folder");
    struct Case {
        std::string folder;
        bool takes;
        const char *why;
    } cases[] = {
        {dir.path, true, ""},
        {dir / "missing", false, "No such file or directory"},
        {dir / "file", false, "Not a directory"},
    };
    for (const Case &c : cases) {
        char reason[600] = "";
        EXPECT_EQ(output_file_folder_takes_files(c.folder.c_str(), reason, sizeof reason), c.takes) << c.folder;
        if (!c.takes) {
            EXPECT_EQ(std::string(reason), "cannot write to folder " + c.folder + ": " + c.why);
        }
    }
    EXPECT_EQ(names_in(dir.path), std::set<std::string>{"file"}) << "the check leaves no file";
}
