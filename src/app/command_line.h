// The command lines of the two programs where they share a rule: the version
// line, and the live program's own arguments. Read before Allegro starts, so
// that --help, --version and a usage error need no display.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis.h"

// The module the live program shows when it is given none: read from the
// working directory.
extern const char LIVE_DEFAULT_MODULE[];

// The live program's scale is at most this: each pixel of the scene drawn
// as a block of SCALE x SCALE.
enum { LIVE_MOST_SCALE = 4 };

// What the live program was asked for.
struct LIVE_OPTIONS {
    std::vector<std::string> inputs;  // modules and folders, as given; none for the default module
    bool shuffle = false;             // play the list in a random order
    bool repeat = false;              // after the last module, the list again from its start
    bool fullscreen = false;          // start in full screen
    int scale = 0;                    // 1 to LIVE_MOST_SCALE; 0: the largest that fits the screen
    PARTS_CHOICE parts = PARTS_TABLE; // --parts: what a four-channel MOD shows
};

// Prints "PROGRAM VERSION" and a line end on `to`, the version being the
// CMake project's.
void print_version(FILE *to, const char *program);

// Prints the live program's help on `to`: usage, options, keys, files, exit
// status and examples. It is also the manual page.
void print_live_usage(FILE *to);

// The value of --parts, shared by both programs: "table" (a four-channel MOD
// shows its table, the default) or "sound" (its parts note by note). False
// for anything else.
bool parse_parts_choice(const char *value, PARTS_CHOICE *parts);

// Reads `sivrel [OPTIONS] [--] [MODULE|FOLDER]...` into `*options`. Returns
// -1 to go on, else the exit status: 0 after printing the help or the
// version on `out`; 2 after a usage error, written on `err` as one line
// saying what is wrong and the line "Try 'sivrel --help'.". An option's
// value comes as the next argument or after '=' ("--scale 2", "--scale=2").
int parse_live_arguments(int argc, char **argv, LIVE_OPTIONS *options, FILE *out, FILE *err);
