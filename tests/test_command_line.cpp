// The live program's command line and the version line both programs print.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

struct PARSED {
    int status;
    LIVE_OPTIONS options;
    std::string out, err;
};

// Runs the parser on `args` (argv[0] added), catching what it prints.
PARSED parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "sivrel");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    char *out_text = nullptr, *err_text = nullptr;
    size_t out_size = 0, err_size = 0;
    FILE *out = open_memstream(&out_text, &out_size), *err = open_memstream(&err_text, &err_size);
    PARSED p;
    p.status = parse_live_arguments((int)args.size(), argv.data(), &p.options, out, err);
    fclose(out);
    fclose(err);
    p.out = out_text;
    p.err = err_text;
    free(out_text);
    free(err_text);
    return p;
}

}  // namespace

TEST(LiveArguments, ModulesFoldersAndOptions)
{
    typedef std::vector<std::string> ARGS;
    struct {
        ARGS args;
        ARGS inputs;
        bool shuffle, repeat, fullscreen;
        int scale;
    } cases[] = {
        {{}, {}, false, false, false, 0},
        {{"song.xm"}, {"song.xm"}, false, false, false, 0},
        {{"a.mod", "mods/", "b.it"}, {"a.mod", "mods/", "b.it"}, false, false, false, 0},
        {{"--shuffle", "mods", "--repeat"}, {"mods"}, true, true, false, 0},  // options after modules too
        {{"--scale", "2", "a.mod"}, {"a.mod"}, false, false, false, 2},
        {{"--scale=4", "--fullscreen"}, {}, false, false, true, 4},
        {{"--scale", "1", "--scale", "3"}, {}, false, false, false, 3},  // the last one given
        {{"--", "-odd.mod", "--help"}, {"-odd.mod", "--help"}, false, false, false, 0},
        {{"-"}, {"-"}, false, false, false, 0},  // a file named "-": no standard input here
    };
    for (const auto &c : cases) {
        PARSED p = parse(c.args);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(p.status, -1) << p.err;
        EXPECT_EQ(p.options.inputs, c.inputs);
        EXPECT_EQ(p.options.shuffle, c.shuffle);
        EXPECT_EQ(p.options.repeat, c.repeat);
        EXPECT_EQ(p.options.fullscreen, c.fullscreen);
        EXPECT_EQ(p.options.scale, c.scale);
        EXPECT_EQ(p.out + p.err, "");
    }
    EXPECT_STREQ(LIVE_DEFAULT_MODULE, "quorvela2.mod");
}

// A usage error is one line saying what is wrong and the pointer to the
// help, as Debian's tools write them; never the help itself.
TEST(LiveArguments, AUsageErrorIsOneLineAndThePointerToTheHelp)
{
    struct {
        std::vector<std::string> args;
        const char *line;
    } cases[] = {
        {{"--bogus"}, "sivrel: unknown option --bogus"},
        {{"-x", "song.mod"}, "sivrel: unknown option -x"},
        {{"--shuf"}, "sivrel: unknown option --shuf"},  // no abbreviations
        {{"--scale"}, "sivrel: --scale needs a value: a whole number from 1 to 4"},
        {{"--scale", "0"}, "sivrel: --scale takes a whole number from 1 to 4, not '0'"},
        {{"--scale=5"}, "sivrel: --scale takes a whole number from 1 to 4, not '5'"},
        {{"--scale", "2x"}, "sivrel: --scale takes a whole number from 1 to 4, not '2x'"},
        {{"--scale="}, "sivrel: --scale takes a whole number from 1 to 4, not ''"},
        {{"--scale", "a.mod"}, "sivrel: --scale takes a whole number from 1 to 4, not 'a.mod'"},
        {{"--repeat=yes"}, "sivrel: --repeat takes no value"},
        {{"a.mod", "--fullscreen=1"}, "sivrel: --fullscreen takes no value"},
        {{"--parts", "chords", "a.mod"}, "sivrel: --parts takes table or sound, not 'chords'"},
        {{"a.mod", "--parts"}, "sivrel: --parts needs a value: table or sound"},
    };
    for (const auto &c : cases) {
        PARSED p = parse(c.args);
        EXPECT_EQ(p.status, 2) << c.args[0];
        EXPECT_EQ(p.err, std::string(c.line) + "\nTry 'sivrel --help'.\n");
        EXPECT_EQ(p.out, "");
    }
}

// --parts chooses what a four-channel MOD shows, wherever it stands.
TEST(LiveArguments, PartsTableOrSound)
{
    struct {
        std::vector<std::string> args;
        PARTS_CHOICE parts;
    } cases[] = {
        {{"song.mod"}, PARTS_TABLE},
        {{"--parts", "sound", "song.mod"}, PARTS_SOUND},
        {{"song.mod", "--parts=table"}, PARTS_TABLE},
        {{"--parts", "sound", "--parts", "table"}, PARTS_TABLE},  // the last one given
    };
    for (const auto &c : cases) {
        PARSED p = parse(c.args);
        EXPECT_EQ(p.status, -1) << p.err;
        EXPECT_EQ(p.options.parts, c.parts) << c.args[0];
    }
}

TEST(LiveArguments, HelpAndVersionEndAtTheFirstOfThem)
{
    struct {
        std::vector<std::string> args;
        const char *starts;
    } cases[] = {
        {{"--help"}, "Usage: sivrel [OPTIONS] [MODULE|FOLDER]...\n"},
        {{"-h"}, "Usage: "},
        {{"song.mod", "--version"}, "sivrel " SIVREL_VERSION "\n"},
        {{"--version", "--bogus"}, "sivrel " SIVREL_VERSION "\n"},
        {{"--scale", "2", "--help", "--scale", "9"}, "Usage: "},
    };
    for (const auto &c : cases) {
        PARSED p = parse(c.args);
        EXPECT_EQ(p.status, 0) << c.args[0];
        EXPECT_EQ(p.out.rfind(c.starts, 0), 0u) << p.out;
        EXPECT_EQ(p.err, "");
    }
}

// The manual page is made from the help: it must name every option and key
// under the headings that become its sections, each name followed by two
// spaces at least, which is how help2man tells a name from its text.
TEST(LiveArguments, HelpNamesEveryOptionEveryKeyAndTheSectionsOfTheManualPage)
{
    PARSED p = parse({"--help"});
    for (const char *part :
         {"\nOptions:\n", "  --shuffle  ", "  --repeat  ", "  --scale K  ", "  --fullscreen  ", "  --parts P  ", "  --help  ",
          "  --version  ", "\nKeys:\n", "  Space  ", "  Left, Right  ", "  Page Up, P  ", "  Page Down, N  ",
          "  F, Alt+Enter  ", "  Escape  ", "\nFiles:\n", "sivrel2.dat", "../share/sivrel/", "\nExit status:\n", "\nExamples:\n"})
        EXPECT_NE(p.out.find(part), std::string::npos) << part;
    size_t start = 0;
    for (size_t end; (end = p.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << p.out.substr(start, end - start);
}

TEST(Version, ProgramNameAndTheProjectsVersion)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    print_version(out, "sivrel-render");
    fclose(out);
    std::string line = text;
    free(text);
    EXPECT_TRUE(std::regex_match(line, std::regex("sivrel-render [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << line;
    EXPECT_EQ(line, "sivrel-render " SIVREL_VERSION "\n");
}
