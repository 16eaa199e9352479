// The cost the voices add to start-up, on the largest fixture: a 32-channel
// XM of 64 patterns with 3 MB of 16-bit sample data over 32 instruments
// (drums played once, pitched voices looped). Reading it with its sample
// data, profiling every sample, the parts chosen note by note, and the whole
// analysis that chooses the roles and the parts by sound, each apart and all
// together.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "analysis/song_analysis.h"
#include "analysis/note_parts.h"
#include "analysis/voice_profile.h"
#include "xmwriter.h"

namespace {

enum { CHANNELS = 32, PATTERNS = 64, ROWS = 64, INSTRUMENTS = 32, FRAMES = 49152 };

// Half the instruments are drums (noise dying away, played once), half
// looped tones: both branches of the profile are timed.
std::vector<int16_t> wave(int instrument)
{
    std::vector<int16_t> w(FRAMES);
    uint32_t noise = 12345u + (uint32_t)instrument;
    bool drum = instrument % 2;
    for (size_t i = 0; i < w.size(); i++) {
        noise = noise * 1103515245u + 12345u;
        double v = drum ? ((int)(noise >> 17) - 16384) / 16384.0 * std::exp(-(double)i / 2000)
                        : std::sin((double)i * 0.01 * (instrument + 1));
        w[i] = (int16_t)(14000 * v);
    }
    return w;
}

XW_MODULE largest_fixture()
{
    XW_MODULE m;
    m.channels = CHANNELS;
    for (int s = 0; s < INSTRUMENTS; s++) {
        XW_SAMPLE sample;
        sample.data16 = wave(s);
        if (s % 2 == 0)
            sample.loop_length = FRAMES / 2, sample.loop_start = FRAMES / 2;
        XW_INSTRUMENT instrument;
        instrument.samples = {sample};
        m.instruments.push_back(instrument);
    }
    for (int p = 0; p < PATTERNS; p++) {
        m.order.push_back((unsigned char)p);
        XW_PATTERN pattern = xw_pattern(ROWS, CHANNELS);
        for (int r = 0; r < ROWS; r++)
            for (int ch = 0; ch < CHANNELS; ch++)
                if ((r + ch) % 2 == 0)
                    pattern.at(r, ch) = xw_cell((r + p) % 3 ? "C-4" : "A#5", 1 + (ch + p) % INSTRUMENTS);
        m.patterns.push_back(pattern);
    }
    return m;
}

// The fixture as a file in the system's temporary directory, removed at the end.
struct FixtureFile {
    std::string path;
    FixtureFile()
    {
        path = (std::filesystem::temp_directory_path() / ("bench_voice_" + std::to_string(getpid()) + ".xm")).string();
        if (!xw_write(path.c_str(), largest_fixture()))
            path.clear();
    }
    ~FixtureFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

MODULE *read_fixture(benchmark::State &state, const FixtureFile &file)
{
    char reason[512] = "";
    MODULE *mod = file.path.empty() ? NULL : module_read(file.path.c_str(), reason, sizeof reason);
    if (!mod)
        state.SkipWithError(file.path.empty() ? "cannot write the fixture" : reason);
    return mod;
}

void count_frames(benchmark::State &state, const MODULE *mod)
{
    size_t frames = 0;
    for (const SAMPLE_SOUND &s : mod->samples)
        frames += s.frames.size();
    state.counters["sample_MB"] = frames * 2 / 1e6;
}

void BM_ReadWithSamples(benchmark::State &state)
{
    FixtureFile file;
    for (auto _ : state) {
        MODULE *mod = read_fixture(state, file);
        if (!mod)
            return;
        benchmark::DoNotOptimize(mod);
        module_free(mod);
    }
}
BENCHMARK(BM_ReadWithSamples)->Unit(benchmark::kMillisecond);

void BM_ProfileVoices(benchmark::State &state)
{
    FixtureFile file;
    MODULE *mod = read_fixture(state, file);
    if (!mod)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(voice_profiles(mod));
    count_frames(state, mod);
    module_free(mod);
}
BENCHMARK(BM_ProfileVoices)->Unit(benchmark::kMillisecond);

void BM_AnalysisBySound(benchmark::State &state)
{
    FixtureFile file;
    MODULE *mod = read_fixture(state, file);
    if (!mod)
        return;
    SONG_ANALYSIS analysis;
    for (auto _ : state)
        analysis_run(mod, &analysis);
    count_frames(state, mod);
    module_free(mod);
}
BENCHMARK(BM_AnalysisBySound)->Unit(benchmark::kMillisecond);

// The parts note by note, from the notes and voices the analysis heard.
void BM_PartsByNote(benchmark::State &state)
{
    FixtureFile file;
    MODULE *mod = read_fixture(state, file);
    if (!mod)
        return;
    SONG_ANALYSIS analysis;
    analysis_run(mod, &analysis);
    SONG_PARTS parts;
    std::vector<VOICE_PARTS> voices;
    for (auto _ : state) {
        parts_by_note(mod, analysis.cells, &analysis.notes, &analysis.roles, &parts, &voices);
        benchmark::DoNotOptimize(parts.rows.data());
    }
    state.counters["notes"] = (double)analysis.notes.notes.size();
    module_free(mod);
}
BENCHMARK(BM_PartsByNote)->Unit(benchmark::kMillisecond);

// What the voices cost start-up in all: reading the sample data and the
// analysis by sound.
void BM_ReadAndAnalyse(benchmark::State &state)
{
    FixtureFile file;
    for (auto _ : state) {
        MODULE *mod = read_fixture(state, file);
        if (!mod)
            return;
        SONG_ANALYSIS analysis;
        analysis_run(mod, &analysis);
        module_free(mod);
    }
}
BENCHMARK(BM_ReadAndAnalyse)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The analysis by sound of a real module, named by SIVREL_BENCH_MODULE: the
// fixture is one song, and real ones differ. Registered only when the
// variable names one.
void BM_AnalyseModuleFile(benchmark::State &state, const char *path)
{
    char reason[512] = "";
    MODULE *mod = module_read(path, reason, sizeof reason);
    if (!mod) {
        state.SkipWithError(reason);
        return;
    }
    SONG_ANALYSIS analysis;
    for (auto _ : state)
        analysis_run(mod, &analysis);
    state.counters["notes"] = (double)analysis.notes.notes.size();
    module_free(mod);
}

const bool module_file_registered = [] {
    const char *path = std::getenv("SIVREL_BENCH_MODULE");
    if (path && *path)
        benchmark::RegisterBenchmark("BM_AnalyseModuleFile", BM_AnalyseModuleFile, path)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
