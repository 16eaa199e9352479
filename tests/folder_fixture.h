// What the folder tests share: fresh directories, removed when the test
// program ends, and the report a run writes.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace folder_test {

// The directories fresh_dir made, removed with all they hold when the test
// program ends, so that runs leave nothing in the temporary folder.
struct MADE_DIRS {
    std::vector<std::string> paths;
    ~MADE_DIRS()
    {
        for (const std::string &path : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};
inline MADE_DIRS made_dirs;

// A fresh directory under the test's temporary one.
inline std::string fresh_dir(const char *what)
{
    static int made = 0;
    std::string dir = testing::TempDir() + what + "_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    EXPECT_EQ(mkdir(dir.c_str(), 0777), 0) << dir;
    made_dirs.paths.push_back(dir);
    return dir;
}

inline void touch(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fclose(f);
}

inline std::set<std::string> names_in(const std::string &dir)
{
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, ".."))
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// What folder_render wrote to its report.
struct Report {
    char *text = nullptr;
    size_t size = 0;
    FILE *file = open_memstream(&text, &size);
    Report() = default;
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;
    ~Report()
    {
        fclose(file);
        free(text);
    }
    std::string read()
    {
        fflush(file);
        return std::string(text, size);
    }
};

}  // namespace folder_test
