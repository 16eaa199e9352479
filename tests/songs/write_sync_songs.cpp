// Writes every song of the sync table into a folder, as NAME.mod, the XM
// ones as NAME.xm and the S3M and IT songs under their own names:
//   write_sync_songs DIR
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sync_songs.h"
#include "tracker_songs.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: write_sync_songs DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    for (const SYNC_SONG &s : sync_songs())
        files.push_back({dir + "/" + s.name + ".mod", mw_build(s.module)});
    for (const XM_SYNC_SONG &s : xm_sync_songs())
        files.push_back({dir + "/" + s.name + ".xm", xw_build(s.module)});
    for (const WRITTEN_SONG &s : tracker_songs())
        files.push_back({dir + "/" + s.name, s.bytes});
    for (const auto &file : files)
        if (!mw_write_bytes(file.first.c_str(), file.second)) {
            fprintf(stderr, "write_sync_songs: cannot write %s: %s\n", file.first.c_str(), strerror(errno));
            return 1;
        }
    return 0;
}
