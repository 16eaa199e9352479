// The command lines of the two programs where they share a rule: the version
// line, and the live program's own arguments. Read before Allegro starts, so
// that --help, --version and a usage error need no display.
#pragma once
#include <cstdio>

#include "analysis/analysis.h"

// The module the live program shows when it is given none: read from the
// working directory.
extern const char LIVE_DEFAULT_MODULE[];

// Prints "PROGRAM VERSION" and a line end on `to`, the version being the
// CMake project's.
void print_version(FILE *to, const char *program);

// Prints the live program's help on `to`: usage, options, files, exit status
// and examples.
void print_live_usage(FILE *to);

// The value of --parts, shared by both programs: "table" (a four-channel MOD
// shows its table, the default) or "sound" (its parts note by note). False
// for anything else.
bool parse_parts_choice(const char *value, PARTS_CHOICE *parts);

// Reads `sivrel [--help | --version | [--parts table|sound] [--] [MODULE]]`
// into `*module`: the file given, or LIVE_DEFAULT_MODULE, and `*parts` when
// given (PARTS_TABLE unless --parts says otherwise). Returns -1 to go on,
// else the exit status: 0 after printing the help or the version on `out`, 2
// after saying what is wrong and printing the usage on `err` (an unknown
// option, a wrong --parts, a second module).
int parse_live_arguments(int argc, char **argv, const char **module, FILE *out, FILE *err,
                         PARTS_CHOICE *parts = nullptr);
