// Reading and dumping the largest module the record holds: 128 patterns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "module/module.h"
#include "modwriter.h"

static std::string write_full_module()
{
    MW_MODULE m;
    m.title = "benchmark";
    m.patterns.resize(128);
    for (int p = 0; p < 128; p++) {
        m.order.push_back((unsigned char)p);
        for (int r = 0; r < 64; r++)
            for (int ch = 0; ch < 4; ch++)
                m.patterns[p].cell[r][ch] = mw_cell((r + ch) % 3 ? "C-2" : "A#3", 1 + ch, ch, r);
    }
    std::string path = "/scene.position_line/sivrel_bench_128.mod";
    mw_write(path.c_str(), m);
    return path;
}

static void BM_ReadAndDump128Patterns(benchmark::State &state)
{
    std::string path = write_full_module();
    // The dump goes to /dev/null; the benchmark's own report needs stdout back afterwards.
    fflush(stdout);
    int saved = dup(1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    for (auto _ : state) {
        MODULE *mod = module_read(path.c_str());
        module_print_dump(mod);
        fflush(stdout);
        free(mod);
    }
    dup2(saved, 1);
    close(null_fd);
    close(saved);
}
BENCHMARK(BM_ReadAndDump128Patterns)->Unit(benchmark::kMillisecond);

static void BM_Read128Patterns(benchmark::State &state)
{
    std::string path = write_full_module();
    for (auto _ : state) {
        MODULE *mod = module_read(path.c_str());
        benchmark::DoNotOptimize(mod);
        free(mod);
    }
}
BENCHMARK(BM_Read128Patterns)->Unit(benchmark::kMillisecond);
