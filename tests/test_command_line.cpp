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
    const char *module;
    std::string out, err;
    PARTS_CHOICE parts;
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
    p.module = nullptr;
    p.parts = (PARTS_CHOICE)-1;
    p.status = parse_live_arguments((int)args.size(), argv.data(), &p.module, out, err, &p.parts);
    fclose(out);
    fclose(err);
    p.out = out_text;
    p.err = err_text;
    free(out_text);
    free(err_text);
    // A module path must outlive argv: only the default, a static, is kept as is.
    if (p.module && p.module != LIVE_DEFAULT_MODULE)
        p.module = "(given)";
    return p;
}

}  // namespace

TEST(LiveArguments, AModuleOrTheDefault)
{
    struct {
        std::vector<std::string> args;
        bool given;
    } cases[] = {
        {{}, false},
        {{"song.xm"}, true},
        {{"--", "-odd.mod"}, true},  // a name starting with a dash after --
        {{"-"}, true},               // a file named "-": no standard input here
        {{"--", "--help"}, true},
    };
    for (const auto &c : cases) {
        PARSED p = parse(c.args);
        EXPECT_EQ(p.status, -1) << p.err;
        EXPECT_STREQ(p.module, c.given ? "(given)" : LIVE_DEFAULT_MODULE);
        EXPECT_EQ(p.out + p.err, "");
    }
    EXPECT_STREQ(LIVE_DEFAULT_MODULE, "quorvela2.mod");
}

TEST(LiveArguments, TheModuleIsTheOneGiven)
{
    std::string path = "/some where/tune.dat";
    std::vector<char *> argv = {(char *)"sivrel", &path[0], nullptr};
    const char *module = nullptr;
    EXPECT_EQ(parse_live_arguments(2, argv.data(), &module, stdout, stderr), -1);
    EXPECT_EQ(module, argv[1]);
}

TEST(LiveArguments, HelpVersionAndUsageErrors)
{
    struct {
        std::vector<std::string> args;
        int status;
        const char *first_error_line;  // nullptr: nothing on the error stream
    } cases[] = {
        {{"--help"}, 0, nullptr},
        {{"-h"}, 0, nullptr},
        {{"song.mod", "--version"}, 0, nullptr},
        {{"--version", "--bogus"}, 0, nullptr},  // done at the first that ends the program
        {{"--bogus"}, 2, "sivrel: wrong argument --bogus"},
        {{"-x", "song.mod"}, 2, "sivrel: wrong argument -x"},
        {{"a.mod", "b.mod"}, 2, "sivrel: takes one module, not a second: b.mod"},
        {{"--", "a.mod", "-b.mod"}, 2, "sivrel: takes one module, not a second: -b.mod"},
        {{"--parts", "chords", "a.mod"}, 2, "sivrel: --parts takes table or sound, not chords"},
        {{"a.mod", "--parts"}, 2, "sivrel: --parts takes table or sound, not nothing"},
    };
    for (const auto &c : cases) {
        PARSED p = parse(c.args);
        EXPECT_EQ(p.status, c.status) << c.args[0];
        if (c.first_error_line) {
            EXPECT_EQ(p.out, "");
            EXPECT_EQ(p.err.substr(0, p.err.find('\n')), c.first_error_line);
            EXPECT_NE(p.err.find("Usage: sivrel [--parts P] [MODULE]\n"), std::string::npos) << p.err;
        } else {
            EXPECT_EQ(p.err, "");
            EXPECT_NE(p.out, "");
        }
    }
}

// --parts chooses what a four-channel MOD shows, wherever it stands before
// the module's "--"; without it the table.
TEST(LiveArguments, PartsTableOrSound)
{
    struct {
        std::vector<std::string> args;
        PARTS_CHOICE parts;
        bool given;
    } cases[] = {
        {{"song.mod"}, PARTS_TABLE, true},
        {{"--parts", "sound", "song.mod"}, PARTS_SOUND, true},
        {{"song.mod", "--parts", "sound"}, PARTS_SOUND, true},
        {{"--parts", "sound", "--parts", "table"}, PARTS_TABLE, false},
        {{"--parts", "sound", "--", "--parts"}, PARTS_SOUND, true},  // a module named --parts
    };
    for (const auto &c : cases) {
        PARSED p = parse(c.args);
        EXPECT_EQ(p.status, -1) << p.err;
        EXPECT_EQ(p.parts, c.parts) << c.args[0];
        EXPECT_STREQ(p.module, c.given ? "(given)" : LIVE_DEFAULT_MODULE);
    }
}

TEST(LiveArguments, HelpNamesEveryOptionAndTheSectionsOfTheManualPage)
{
    PARSED p = parse({"--help"});
    for (const char *part : {"Usage: sivrel [--parts P] [MODULE]\n", "\nOptions:\n", "  --parts P ", "  --help ", "  --version ", "\nFiles:\n",
                             "sivrel2.dat", "../share/sivrel/", "\nExit status:\n", "\nExamples:\n"})
        EXPECT_NE(p.out.find(part), std::string::npos) << part;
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
