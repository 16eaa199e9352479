// The version line and the live program's command line.
#include "app/command_line.h"

#include <cstring>

const char LIVE_DEFAULT_MODULE[] = "quorvela2.mod";

void print_version(FILE *to, const char *program)
{
    fprintf(to, "%s %s\n", program, SIVREL_VERSION);
}

// The text is also the manual page (help2man): its paragraph headings become
// the page's sections.
void print_live_usage(FILE *to)
{
    fprintf(to,
            "Usage: sivrel [--parts P] [MODULE]\n"
            "Shows a tracker module (MOD of 1 to 32 channels, XM, S3M or IT; the format is\n"
            "told by the content, never by the name): prints a dump of it and an analysis of\n"
            "its channels, then plays it and draws a scene that follows its pattern data in\n"
            "a 640 x 480 window until Escape is pressed.\n"
            "\n"
            "Options:\n"
            "  --parts P    what a four-channel MOD shows: table (the default), its fixed\n"
            "               table, or sound, its parts chosen note by note as for every\n"
            "               other module, with a line per voice in the report\n"
            "  --help       print this help and exit\n"
            "  --version    print the version and exit\n"
            "\n"
            "Files:\n"
            "  MODULE       the module to show; without one, %s from the working\n"
            "               directory\n"
            "  sivrel2.dat  the pictures and the palette: beside the program, or else in\n"
            "               ../share/sivrel/ from the program's folder (where the\n"
            "               package installs it)\n"
            "\n"
            "Exit status:\n"
            "  0  Escape ended the program\n"
            "  1  start-up failed: the module or the datafile cannot be used (a message\n"
            "     box names the file), or there is no display (a message on standard error)\n"
            "  2  wrong arguments\n"
            "\n"
            "Examples:\n"
            "  sivrel song.xm       show song.xm\n"
            "  sivrel -- -odd.mod   a module whose name starts with a dash\n"
            "  xvfb-run sivrel song.xm   without a display of your own\n",
            LIVE_DEFAULT_MODULE);
}

bool parse_parts_choice(const char *value, PARTS_CHOICE *parts)
{
    if (value && !strcmp(value, "table"))
        *parts = PARTS_TABLE;
    else if (value && !strcmp(value, "sound"))
        *parts = PARTS_SOUND;
    else
        return false;
    return true;
}

// Prints what is wrong and the usage on `err`; returns the usage error's status.
static int usage_error(FILE *err, const char *what, const char *arg)
{
    fprintf(err, "sivrel: %s %s\n", what, arg);
    print_live_usage(err);
    return 2;
}

int parse_live_arguments(int argc, char **argv, const char **module, FILE *out, FILE *err, PARTS_CHOICE *parts)
{
    *module = NULL;
    PARTS_CHOICE choice = PARTS_TABLE;
    bool options_done = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!options_done && !strcmp(arg, "--")) {
            options_done = true;
        } else if (!options_done && (!strcmp(arg, "--help") || !strcmp(arg, "-h"))) {
            print_live_usage(out);
            return 0;
        } else if (!options_done && !strcmp(arg, "--version")) {
            print_version(out, "sivrel");
            return 0;
        } else if (!options_done && !strcmp(arg, "--parts")) {
            if (i + 1 >= argc || !parse_parts_choice(argv[i + 1], &choice))
                return usage_error(err, "--parts takes table or sound, not", i + 1 < argc ? argv[i + 1] : "nothing");
            i++;
        } else if (!options_done && arg[0] == '-' && arg[1] != 0) {
            return usage_error(err, "wrong argument", arg);
        } else if (*module) {
            return usage_error(err, "takes one module, not a second:", arg);
        } else {
            *module = arg;
        }
    }
    if (!*module)
        *module = LIVE_DEFAULT_MODULE;
    if (parts)
        *parts = choice;
    return -1;
}
