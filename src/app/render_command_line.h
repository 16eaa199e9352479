// The command line of sivrel-render: its options, its help, and what a run
// was asked for. Read before anything else, so that --help, --version and a
// usage error need no encoder and no module.
#pragma once
#include <cstdio>

#include "analysis/analysis.h"
#include "render/folder.h"
#include "video/video_options.h"

// The longest video, in seconds: the default length cap, and the most
// --seconds takes.
extern const double RENDER_LONGEST_SECONDS;

// What a run of sivrel-render was asked for.
struct RENDER_REQUEST {
    const char *input_path;   // a module, or a folder of them
    const char *output_path;  // the video, or the folder for the videos
    double seconds;           // 0: the song once through
    VIDEO_OPTIONS video;
    bool crf_given;  // --crf was there: --lossless cannot be
    bool force;      // a folder's run renders modules whose video exists too
    bool sharded;    // --shard was given: only for a folder
    FOLDER_SHARD shard;
    PARTS_CHOICE parts;  // --parts: what a four-channel MOD shows
};

// Prints sivrel-render's help on `to`: usage, options, files, exit status
// and examples.
void print_render_usage(FILE *to);

// Fills `request` from the command line. Returns -1 to go on, else the exit
// status: 0 after --help or --version (printed on standard output), 2 after
// printing what is wrong and the usage on standard error.
int parse_render_arguments(int argc, char **argv, RENDER_REQUEST *request);
