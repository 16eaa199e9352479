// Reading and dumping the largest MOD there is, 128 patterns, at four and at
// 32 channels, and the whole start-up work on it: read, loaded into the
// player, dumped and analysed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

#include <dumb.h>

#include "analysis/analysis.h"
#include "module/module.h"
#include "modwriter.h"
#include "xmwriter.h"
#include "playback/duh_loader.h"

namespace {

// The largest MOD there is: 128 patterns of `channels` channels, every cell a note.
std::vector<unsigned char> mod_bytes(int channels)
{
    MW_MODULE m;
    m.title = "benchmark";
    m.channels = channels;
    m.tag = channels == 4 ? "M.K." : std::to_string(channels) + "CH";
    m.samples[0].data.assign(2000, 40);
    m.patterns.resize(128);
    for (int p = 0; p < 128; p++) {
        m.order.push_back((unsigned char)p);
        for (int r = 0; r < 64; r++)
            for (int ch = 0; ch < channels; ch++)
                m.patterns[p].cell[r][ch] = mw_cell((r + ch) % 3 ? "C-2" : "A#3", 1 + ch, ch, r);
    }
    return mw_build(m);
}

// A module's bytes written to a fresh file in the
// system's temporary directory (by default the 128-pattern MOD of `channels`
// channels), removed when this goes out of scope. `path` is empty when the
// file could not be made or written.
class FullModuleFile {
public:
    explicit FullModuleFile(int channels) : FullModuleFile(mod_bytes(channels)) {}

    // A fresh temporary file holding `bytes`.
    explicit FullModuleFile(const std::vector<unsigned char> &bytes)
    {
        std::error_code no_directory;
        const std::filesystem::path directory = std::filesystem::temp_directory_path(no_directory);
        if (no_directory)
            return;
        std::string name = (directory / "sivrel-bench-XXXXXX").string();
        int fd = mkstemp(name.data());
        if (fd < 0)
            return;
        close(fd);
        path = name;
        written = mw_write_bytes(path.c_str(), bytes);
    }
    ~FullModuleFile()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    FullModuleFile(const FullModuleFile &) = delete;
    FullModuleFile &operator=(const FullModuleFile &) = delete;

    // The module read back, or NULL after reporting why on `state`.
    MODULE *read(benchmark::State &state) const
    {
        if (!written) {
            state.SkipWithError("cannot write the module to a temporary file");
            return NULL;
        }
        char reason[512];
        MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
        if (!mod)
            state.SkipWithError(reason);
        return mod;
    }

    std::string path;
    bool written = false;
};

// Standard output sent to /dev/null while it lives; the benchmark's own
// report needs it back afterwards.
class StdoutToNull {
public:
    StdoutToNull()
    {
        fflush(stdout);
        saved = dup(1);
        null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
    }
    ~StdoutToNull()
    {
        fflush(stdout);
        dup2(saved, 1);
        close(null_fd);
        close(saved);
    }
    StdoutToNull(const StdoutToNull &) = delete;
    StdoutToNull &operator=(const StdoutToNull &) = delete;

private:
    int saved, null_fd;
};

// Reads and dumps the module in `file`, once per iteration.
void read_and_dump(benchmark::State &state, const FullModuleFile &file)
{
    MODULE *first = file.read(state);
    if (!first)
        return;
    module_free(first);
    StdoutToNull quiet;
    for (auto _ : state) {
        MODULE *mod = module_read(file.path.c_str(), NULL, 0);
        module_print_dump(mod);
        fflush(stdout);
        module_free(mod);
    }
}

void BM_ReadAndDump128Patterns(benchmark::State &state)
{
    FullModuleFile file((int)state.range(0));
    read_and_dump(state, file);
}
BENCHMARK(BM_ReadAndDump128Patterns)->ArgName("channels")->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_Read128Patterns(benchmark::State &state)
{
    FullModuleFile file((int)state.range(0));
    MODULE *first = file.read(state);
    if (!first)
        return;
    module_free(first);
    for (auto _ : state) {
        MODULE *mod = module_read(file.path.c_str(), NULL, 0);
        benchmark::DoNotOptimize(mod);
        module_free(mod);
    }
}
BENCHMARK(BM_Read128Patterns)->ArgName("channels")->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

// What the program does between start and its first frame, less the window
// and the datafile: read, hand to DUMB (with its run through the song for
// the loop points), dump and analyse.
void start_up(benchmark::State &state, const FullModuleFile &file)
{
    MODULE *first = file.read(state);
    if (!first)
        return;
    module_free(first);
    dumb_register_stdfiles();
    StdoutToNull quiet;
    for (auto _ : state) {
        MODULE *mod = module_read(file.path.c_str(), NULL, 0);
        DUH *duh = load_duh(mod, file.path.c_str());
        if (!duh) {
            state.SkipWithError("DUMB cannot load the module");
            module_free(mod);
            break;
        }
        dumb_it_do_initial_runthrough(duh);
        module_print_dump(mod);
        analysis_run(mod, "benchmark.mod");
        fflush(stdout);
        unload_duh(duh);
        module_free(mod);
    }
}

void BM_StartUp128Patterns(benchmark::State &state)
{
    FullModuleFile file((int)state.range(0));
    start_up(state, file);
}
BENCHMARK(BM_StartUp128Patterns)->ArgName("channels")->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

// The largest XM: 256 patterns of 256 rows, at `channels` channels, a note
// and an instrument in every cell and an effect on every fourth row (the
// most a 64-channel pattern's 16-bit packed size leaves room for).
std::vector<unsigned char> largest_xm_bytes(int channels)
{
    XW_MODULE m;
    m.title = "benchmark";
    m.channels = channels;
    m.instruments = {xw_tone("tone", 32), xw_tone("high", 8)};
    for (int p = 0; p < 256; p++) {
        m.order.push_back((unsigned char)p);
        XW_PATTERN pattern = xw_pattern(256, channels);
        for (int r = 0; r < 256; r++)
            for (int ch = 0; ch < channels; ch++)
                pattern.at(r, ch) = xw_cell((r + ch) % 3 ? "C-4" : "A#6", 1 + ch % 2, 0, r % 4 ? 0 : 0xA, r % 4 ? 0 : 1);
        m.patterns.push_back(pattern);
    }
    return xw_build(m);
}

void BM_ReadAndDumpLargestXm(benchmark::State &state)
{
    FullModuleFile file(largest_xm_bytes((int)state.range(0)));
    read_and_dump(state, file);
}
BENCHMARK(BM_ReadAndDumpLargestXm)->ArgName("channels")->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_StartUpLargestXm(benchmark::State &state)
{
    FullModuleFile file(largest_xm_bytes((int)state.range(0)));
    start_up(state, file);
}
BENCHMARK(BM_StartUpLargestXm)->ArgName("channels")->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
