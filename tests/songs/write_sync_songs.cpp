// Writes every song of the sync table into a folder, as NAME.mod:
//   write_sync_songs DIR
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "sync_songs.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: write_sync_songs DIR\n");
        return 2;
    }
    for (const SYNC_SONG &s : sync_songs()) {
        std::string path = std::string(argv[1]) + "/" + s.name + ".mod";
        if (!mw_write(path.c_str(), s.module)) {
            fprintf(stderr, "write_sync_songs: cannot write %s: %s\n", path.c_str(), strerror(errno));
            return 1;
        }
    }
    return 0;
}
