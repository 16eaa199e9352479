// The version line and the live program's command line.
#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Turns the live program's arguments into LIVE_OPTIONS and prints the version, the help and usage
// errors. One table drives both sides: the parser looks each option up in it and calls the row's
// function to store the value, while the help prints its option list from the same rows. The
// parser works from left to right and stops at the first error, or at a request for help or the
// version, so the options may be partly filled when it returns 0 or 2.
const char LIVE_DEFAULT_MODULE[] = "quorvela2.mod";

void print_version(FILE *to, const char *program)
{
    fprintf(to, "%s %s\n", program, SIVREL_VERSION);
}

// A whole number from 1 to LIVE_MOST_SCALE with nothing after it.
static bool take_scale(LIVE_OPTIONS *options, const char *value)
{
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so a value left by an earlier call would
    // make a good number look bad.
    errno = 0;
    long k = strtol(value, &end, 10);
    // The end pointer catches what strtol lets through: an empty value (end == value) and trailing
    // text, as in "2x". The range is tested while k is still a long, so the cast below cannot lose
    // anything.
    if (errno || end == value || *end || k < 1 || k > LIVE_MOST_SCALE)
        return false;
    options->scale = (int)k;
    return true;
}

bool parse_parts_choice(const char *value, PARTS_CHOICE *parts)
{
    // The match is exact and case-sensitive, and a null value is refused. On false *parts keeps
    // what it held.
    if (value && !strcmp(value, "table"))
        *parts = PARTS_TABLE;
    else if (value && !strcmp(value, "sound"))
        *parts = PARTS_SOUND;
    else
        return false;
    return true;
}

static bool take_parts(LIVE_OPTIONS *options, const char *value) { return parse_parts_choice(value, &options->parts); }
// The assignment's own value, true, is returned as success, so a flag never reaches the message
// for a refused value.
static bool take_shuffle(LIVE_OPTIONS *options, const char *) { return options->shuffle = true; }
static bool take_repeat(LIVE_OPTIONS *options, const char *) { return options->repeat = true; }
static bool take_fullscreen(LIVE_OPTIONS *options, const char *) { return options->fullscreen = true; }

// The options that set something in LIVE_OPTIONS; the help lists them in
// this order, from these texts. `value` names the option's value (nullptr
// for one without); `take` stores it, false for a value it refuses, which
// `allowed` then describes.
struct LIVE_OPTION {
    const char *name;
    // Also decides the syntax: parse_live_arguments demands a value when this is set and refuses
    // one when it is null.
    const char *value;
    bool (*take)(LIVE_OPTIONS *, const char *);
    const char *help;
    // Must be set wherever `value` is, because the error messages append it to a std::string,
    // which cannot take a null pointer.
    const char *allowed;
};
// The limits in the --scale texts are written out, so they must change together with
// LIVE_MOST_SCALE.
static const LIVE_OPTION LIVE_OPTION_TABLE[] = {
    {"--shuffle", nullptr, take_shuffle, "play the modules in a random order", nullptr},
    {"--repeat", nullptr, take_repeat, "after the last module, play the list again from its start", nullptr},
    {"--scale", "K", take_scale,
     "draw each pixel of the scene as a K x K block, K from 1 to 4\n"
     "(default: the largest that fits the screen)",
     "a whole number from 1 to 4"},
    {"--fullscreen", nullptr, take_fullscreen, "start in full screen", nullptr},
    {"--parts", "P", take_parts,
     "what a four-channel MOD shows: table (the default), its\n"
     "fixed table, or sound, its parts chosen note by note as for\n"
     "every other module, with a line per voice in the report",
     "table or sound"},
};

// An option's name and value as the help's left column shows them.
static std::string option_label(const LIVE_OPTION &o) { return std::string(o.name) + (o.value ? " " : "") + (o.value ? o.value : ""); }

// The text is also the manual page (help2man): its paragraph headings become
// the page's sections.
void print_live_usage(FILE *to)
{
    fprintf(to,
            "Usage: sivrel [OPTIONS] [MODULE|FOLDER]...\n"
            "Shows tracker modules (MOD of 1 to 32 channels, XM, S3M or IT; the format is\n"
            "told by the content, never by the name): prints a dump of each and an analysis\n"
            "of its channels, then plays it and draws a scene that follows its pattern data\n"
            "in a window. A folder stands for the modules in it and in its folders, in name\n"
            "order; files that are not modules are named on standard error and skipped.\n"
            "One module goes round until Escape is pressed; of several, each plays once,\n"
            "and the program ends after the last.\n"
            "\n"
            "Options:\n");
    // The --help and --version lines below are aligned to this column by hand. Padding never
    // shortens a label, so one of 19 characters or more would push its text out of line.
    const int column = 19;  // where the options' texts start
    for (const LIVE_OPTION &o : LIVE_OPTION_TABLE) {
        std::string label = "  " + option_label(o);
        fprintf(to, "%-*s", column, label.c_str());
        for (const char *line = o.help; *line;) {
            const char *end = strchr(line, '\n');
            size_t n = end ? (size_t)(end - line) : strlen(line);
            // A line inside the text has no terminator of its own, so its length limits what is
            // printed. The first line follows the label; later ones are indented to the column.
            fprintf(to, "%s%.*s\n", line == o.help ? "" : std::string(column, ' ').c_str(), (int)n, line);
            // Steps over the newline if there was one; otherwise it lands on the terminator, which
            // ends the loop.
            line += n + (end ? 1 : 0);
        }
    }
    // This text is a format string whose one %s takes LIVE_DEFAULT_MODULE; a literal percent sign
    // added here must be doubled.
    fprintf(to,
            "  --help           print this help and exit\n"
            "  --version        print the version and exit\n"
            "\n"
            "Keys:\n"
            "  Space            pause, and resume\n"
            "  Left, Right      the previous or the next song position\n"
            "  Page Up, P       the previous module\n"
            "  Page Down, N     the next module\n"
            "  F, Alt+Enter     full screen, and back to the window\n"
            "  Escape           quit\n"
            "\n"
            "Files:\n"
            "  MODULE           a module to show; without any, %s from the\n"
            "                   working directory, or else the demo installed in\n"
            "                   ../share/sivrel/ from the program's folder\n"
            "  FOLDER           the modules in it, and in its folders, in name order\n"
            "  sivrel2.dat      the pictures and the palette: beside the program, or\n"
            "                   else in ../share/sivrel/ from the program's folder\n"
            "                   (where the package installs it)\n"
            "\n"
            "Exit status:\n"
            "  0  Escape ended the program, or the last module of several ended\n"
            "  1  start-up failed: no module can be shown, the datafile cannot be used (a\n"
            "     message box names the file), or there is no display; or the display\n"
            "     went away (a message on standard error)\n"
            "  2  wrong arguments\n"
            "\n"
            "Examples:\n"
            "  sivrel song.xm            show song.xm\n"
            "  sivrel --shuffle mods/    every module under mods/, in a random order\n"
            "  sivrel -- -odd.mod        a module whose name starts with a dash\n"
            "  xvfb-run sivrel song.xm   without a display of your own\n",
            LIVE_DEFAULT_MODULE);
}

// Writes a usage error on `err` as one line and the pointer to the help;
// returns its status.
static int usage_error(FILE *err, const std::string &what)
{
    fprintf(err, "sivrel: %s\nTry 'sivrel --help'.\n", what.c_str());
    return 2;
}

// The table's option named `arg`, or up to an '=' in it (`*value` then
// points past it); nullptr for none.
static const LIVE_OPTION *find_option(const char *arg, const char **value)
{
    const char *equals = strchr(arg, '=');
    // For "--scale=2" the length is 7 and the value "2". Comparing lengths as well as characters
    // keeps a shortened name such as "--sca" from matching.
    size_t length = equals ? (size_t)(equals - arg) : strlen(arg);
    for (const LIVE_OPTION &o : LIVE_OPTION_TABLE)
        if (strlen(o.name) == length && !strncmp(arg, o.name, length)) {
            *value = equals ? equals + 1 : nullptr;
            return &o;
        }
    return nullptr;
}

int parse_live_arguments(int argc, char **argv, LIVE_OPTIONS *options, FILE *out, FILE *err)
{
    *options = LIVE_OPTIONS();
    bool options_done = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // A lone "-" and an empty argument count as inputs, and so does everything after "--",
        // even a second "--".
        if (options_done || arg[0] != '-' || arg[1] == 0) {
            options->inputs.push_back(arg);
            continue;
        }
        if (!strcmp(arg, "--")) {
            options_done = true;
            continue;
        }
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            print_live_usage(out);
            return 0;
        }
        if (!strcmp(arg, "--version")) {
            print_version(out, "sivrel");
            return 0;
        }
        const char *value = nullptr;
        const LIVE_OPTION *o = find_option(arg, &value);
        if (!o)
            return usage_error(err, std::string("unknown option ") + arg);
        // "--shuffle=" is refused too: its value is empty but not null.
        if (!o->value && value)
            return usage_error(err, std::string(o->name) + " takes no value");
        if (o->value && !value) {
            if (i + 1 >= argc)
                return usage_error(err, std::string(o->name) + " needs a value: " + o->allowed);
            // The next argument is taken whatever it looks like, so "--scale --repeat" fails with
            // "--repeat" as the refused value. Advancing i keeps the value from being read again
            // as an input.
            value = argv[++i];
        }
        if (!o->take(options, value))
            return usage_error(err, std::string(o->name) + " takes " + o->allowed + ", not '" + value + "'");
    }
    return -1;
}
