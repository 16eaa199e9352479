// The command lines of the two programs where they share a rule: the version
// line, and the live program's own arguments. Read before Allegro starts, so
// that --help, --version and a usage error need no display.
#pragma once
#include <cstdio>

// The module the live program shows when it is given none: read from the
// working directory.
extern const char LIVE_DEFAULT_MODULE[];

// Prints "PROGRAM VERSION" and a line end on `to`, the version being the
// CMake project's.
void print_version(FILE *to, const char *program);

// Prints the live program's help on `to`: usage, options, files, exit status
// and examples.
void print_live_usage(FILE *to);

// Reads `sivrel [--help | --version | [--] [MODULE]]` into `*module`: the file
// given, or LIVE_DEFAULT_MODULE. Returns -1 to go on, else the exit status:
// 0 after printing the help or the version on `out`, 2 after saying what is
// wrong and printing the usage on `err` (an unknown option, a second module).
int parse_live_arguments(int argc, char **argv, const char **module, FILE *out, FILE *err);
