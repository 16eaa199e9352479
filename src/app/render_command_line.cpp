// The command line of sivrel-render: its option table, its help text.
#include "app/render_command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/command_line.h"
#include "video/video_format.h"

// 1200 seconds. The help text spells this limit out by hand, as "20 minutes" and "1200", so a
// change here must be made there too.
const double RENDER_LONGEST_SECONDS = 20 * 60;

// The two %d in the text take the scale and the crf of a default VIDEO_OPTIONS, in that order, so
// the defaults shown follow the struct. The text is a format string: a literal percent sign in it
// must be doubled.
void print_render_usage(FILE *to)
{
    fprintf(to,
            "Usage: sivrel-render [options] MODULE OUTPUT\n"
            "  or:  sivrel-render [options] DIR OUTDIR\n"
            "Renders the scene of a tracker module with its sound to an MP4\n"
            "(H.264 and stereo AAC, 60 frames per second, 640 x 480 times K; Matroska\n"
            "when OUTPUT ends in .mkv). Given a folder, renders every module file in it,\n"
            "in name order, to OUTDIR/NAME.mp4 (.mkv with --lossless): NAME is the file\n"
            "name less a .mod, .xm, .it or .s3m ending, or all of it where two modules\n"
            "would share one. Files ending in .mp4 or .mkv are videos, not modules.\n"
            "\n"
            "Options:\n"
            "  --seconds N  length of the video (default: the song once through, at\n"
            "               most 20 minutes; N at most 1200)\n"
            "  --scale K    1, 2 or 3: each pixel of the scene becomes K x K (default %d)\n"
            "  --crf N      x264 quality, 0 to 51: lower is better and bigger (default %d)\n"
            "  --lossless   a master for video editors: every pixel as drawn (H.264 RGB)\n"
            "               and FLAC sound; OUTPUT must end in .mkv\n"
            "  --force      render over a video that exists (in a folder: render modules\n"
            "               whose video exists too); without it such a video is skipped\n"
            "  --shard K/N  in a folder, render only shard K of N (1 <= K <= N): the\n"
            "               modules whose name's hash modulo N is K - 1, so that N runs,\n"
            "               on as many machines, share the folder\n"
            "  --parts P    what a four-channel MOD shows: table (the default), its fixed\n"
            "               table, or sound, its parts chosen note by note as for every\n"
            "               other module\n"
            "  --help       print this help and exit\n"
            "  --version    print the version and exit\n"
            "\n"
            "Files:\n"
            "  sivrel2.dat  the pictures and the palette: beside the program, or else in\n"
            "               ../share/sivrel/ from the program's folder (where the\n"
            "               package installs it)\n"
            "  ffmpeg       the encoder, found on PATH\n"
            "\n"
            "Exit status:\n"
            "  0        every module rendered, skipped (its video exists), or refused\n"
            "           as no module it can show (\"refused\" on its line)\n"
            "  1        a module failed for another reason (the encoder, the disk, a\n"
            "           signal), or the output folder cannot be written\n"
            "  2        wrong arguments\n"
            "  128+N    stopped by signal N (130 for Ctrl-C, 143 for SIGTERM); no partial\n"
            "           video is left, and a folder's run goes on when started again\n"
            "\n"
            "Examples:\n"
            "  sivrel-render song.xm song.mp4              the song once through\n"
            "  sivrel-render --seconds 30 song.mod a.mp4   its first 30 seconds\n"
            "  sivrel-render modules/ videos/              every module of a folder; run\n"
            "                                              again, it skips what is done\n"
            "  sivrel-render --shard 2/4 mods/ videos/     the second of four shards, one\n"
            "                                              per machine, over a shared folder\n"
            "  sivrel-render --lossless song.it a.mkv      a master for video editors\n",
            VIDEO_OPTIONS().scale, VIDEO_OPTIONS().crf);
}

// A number in [low, high] with nothing after it; false otherwise.
static bool parse_number(const char *text, double low, double high, double *value)
{
    char *end = NULL;
    // strtod sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    double v = strtod(text, &end);
    // `end == text` catches text with no number in it, `*end` catches a tail as in "30s". The
    // range test is written as a negation so that "nan", for which both comparisons are false, is
    // refused too.
    if (errno || end == text || *end || !(v >= low && v <= high))
        return false;
    *value = v;
    return true;
}

// A whole number in [low, high] from argv[*i + 1], taken (and *i moved on)
// when the option at argv[*i] is `name`; false otherwise.
static bool take_whole_number(int argc, char **argv, int *i, const char *name, double low, double high,
                              int *value)
{
    double v = 0;
    // The order of the tests matters: argv[*i + 1] is read only once it is known to exist, and `v`
    // is cast to int only once it is in range. "2.0" passes as 2, while "1.5" differs from its
    // cast 1 and is refused. On false neither *i nor *value has changed, so the caller can go on
    // to the next option.
    if (strcmp(argv[*i], name) != 0 || *i + 1 >= argc || !parse_number(argv[*i + 1], low, high, &v) ||
        v != (int)v)
        return false;
    *value = (int)v;
    ++*i;
    return true;
}

// Takes the option at argv[*i] (and its value, moving *i on) into `request`.
// False for an option that is wrong there: unknown, a bad value, or --crf
// and --lossless together.
static bool take_option(int argc, char **argv, int *i, RENDER_REQUEST *request)
{
    const char *arg = argv[*i];
    VIDEO_OPTIONS *video = &request->video;
    // The lower bound keeps 0 out, since 0 seconds in the request stands for the song once
    // through. A missing or bad value falls through the tests below to the final false.
    if (!strcmp(arg, "--seconds") && *i + 1 < argc &&
        parse_number(argv[*i + 1], 0.001, RENDER_LONGEST_SECONDS, &request->seconds)) {
        ++*i;
        return true;
    }
    if (take_whole_number(argc, argv, i, "--scale", 1, VIDEO_MAX_SCALE, &video->scale))
        return true;
    // Together with the --lossless test below, this refuses the pair in either order: whichever
    // comes second matches no branch and ends as a wrong argument.
    if (!video->lossless && take_whole_number(argc, argv, i, "--crf", 0, 51, &video->crf)) {
        request->crf_given = true;
        return true;
    }
    if (!strcmp(arg, "--lossless") && !request->crf_given) {
        video->lossless = true;
        return true;
    }
    if (!strcmp(arg, "--force")) {
        request->force = true;
        return true;
    }
    if (!strcmp(arg, "--parts") && *i + 1 < argc && parse_parts_choice(argv[*i + 1], &request->parts)) {
        ++*i;
        return true;
    }
    return false;
}

// Takes "--shard K/N" at argv[*i] into `request`. Returns -1 when the option
// is another, 1 when taken (*i moved on), 2 after saying what is wrong.
static int take_shard(int argc, char **argv, int *i, RENDER_REQUEST *request)
{
    // Kept apart from take_option because it prints its own message, so the caller must add only
    // the usage, not a second complaint.
    if (strcmp(argv[*i], "--shard") != 0)
        return -1;
    // NULL when --shard is the last argument; the message then says "not nothing", without the
    // quotes that a given value gets.
    const char *given = *i + 1 < argc ? argv[*i + 1] : NULL;
    if (!given || !folder_parse_shard(given, &request->shard)) {
        fprintf(stderr, "sivrel-render: --shard takes K/N, whole numbers with 1 <= K <= N such as 2/3, "
                        "not %s%s%s\n",
                given ? "\"" : "", given ? given : "nothing", given ? "\"" : "");
        return 2;
    }
    request->sharded = true;
    ++*i;
    return 1;
}

// Arguments are taken from left to right and the first that decides the outcome returns: --help
// after a wrong option is never reached. An option with a value moves `i` onto that value, and the
// loop's own step then passes it: in "--scale 2 a.xm b.mp4", `i` goes from 1 to 2, then on to 3.
int parse_render_arguments(int argc, char **argv, RENDER_REQUEST *request)
{
    *request = RENDER_REQUEST{NULL, NULL, 0, VIDEO_OPTIONS(), false, false, false, FOLDER_SHARD(), PARTS_TABLE};
    std::vector<const char *> paths;
    bool options_done = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // A lone "-" counts as a path, and after "--" so does everything, which lets a file name
        // start with '-'.
        if (options_done || arg[0] != '-' || !strcmp(arg, "-")) {
            paths.push_back(arg);
        } else if (!strcmp(arg, "--")) {
            options_done = true;
        } else if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            print_render_usage(stdout);
            return 0;
        } else if (!strcmp(arg, "--version")) {
            print_version(stdout, "sivrel-render");
            // -1 means another option, which goes on to take_option below; 1 needs nothing more
            // here.
            return 0;
        } else if (int shard = take_shard(argc, argv, &i, request); shard >= 0) {
            if (shard == 2) {
                print_render_usage(stderr);
                return 2;
            }
        } else if (!take_option(argc, argv, &i, request)) {
            // A refused option leaves `i` where it was, so argv[i + 1] is still the value that was
            // given, if there is one.
            if (!strcmp(arg, "--parts"))
                fprintf(stderr, "sivrel-render: --parts takes table or sound, not %s\n",
                        i + 1 < argc ? argv[i + 1] : "nothing");
            else
                fprintf(stderr, "sivrel-render: wrong argument %s\n", arg);
            print_render_usage(stderr);
            return 2;
        }
    }
    // Checked after the loop, so that options may stand before, between or after the two paths.
    if (paths.size() != 2) {
        print_render_usage(stderr);
        return 2;
    }
    // These point into argv and are not copies, so argv must outlive the request. Whether the
    // input is a folder, as --shard needs, is left to the caller, which keeps the parsing off the
    // disk.
    request->input_path = paths[0];
    request->output_path = paths[1];
    return -1;
}
