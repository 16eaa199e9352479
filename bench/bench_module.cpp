// Reading and dumping the largest module the record holds: 128 patterns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

#include "module/module.h"
#include "modwriter.h"

namespace {

// A 128-pattern module written to a fresh file in the system's temporary
// directory, removed when this goes out of scope. `path` is empty when the
// file could not be made or written.
class FullModuleFile {
public:
    FullModuleFile()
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
        MW_MODULE m;
        m.title = "benchmark";
        m.patterns.resize(128);
        for (int p = 0; p < 128; p++) {
            m.order.push_back((unsigned char)p);
            for (int r = 0; r < 64; r++)
                for (int ch = 0; ch < 4; ch++)
                    m.patterns[p].cell[r][ch] = mw_cell((r + ch) % 3 ? "C-2" : "A#3", 1 + ch, ch, r);
        }
        written = mw_write(path.c_str(), m);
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

void BM_ReadAndDump128Patterns(benchmark::State &state)
{
    FullModuleFile file;
    MODULE *first = file.read(state);
    if (!first)
        return;
    free(first);
    // The dump goes to /dev/null; the benchmark's own report needs stdout back afterwards.
    fflush(stdout);
    int saved = dup(1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    for (auto _ : state) {
        MODULE *mod = module_read(file.path.c_str(), NULL, 0);
        module_print_dump(mod);
        fflush(stdout);
        free(mod);
    }
    dup2(saved, 1);
    close(null_fd);
    close(saved);
}
BENCHMARK(BM_ReadAndDump128Patterns)->Unit(benchmark::kMillisecond);

void BM_Read128Patterns(benchmark::State &state)
{
    FullModuleFile file;
    MODULE *first = file.read(state);
    if (!first)
        return;
    free(first);
    for (auto _ : state) {
        MODULE *mod = module_read(file.path.c_str(), NULL, 0);
        benchmark::DoNotOptimize(mod);
        free(mod);
    }
}
BENCHMARK(BM_Read128Patterns)->Unit(benchmark::kMillisecond);

}  // namespace
