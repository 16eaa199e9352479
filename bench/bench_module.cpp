// Reading and dumping the largest MOD there is, 128 patterns, at four and at
// 32 channels, and the largest XM, S3M and IT the tests write, and the whole
// start-up work on them: read, loaded into the player, dumped and analysed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include <fcntl.h>
#include <unistd.h>


#include "analysis/analysis.h"
#include "module/module.h"
#include "itwriter.h"
#include "modwriter.h"
#include "s3mwriter.h"
#include "xmwriter.h"
#include "playback/song.h"
#include "playback/song_session.h"
#include "playback/sound_format.h"

namespace {

// A 128-pattern module of `channels` channels written to a fresh file in the
// system's temporary directory, removed when this goes out of scope. `path`
// is empty when the file could not be made or written.
class FullModuleFile {
public:
    explicit FullModuleFile(int channels)
    {
        if (!make_path())
            return;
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
        written = mw_write(path.c_str(), m);
    }
    // A file holding `bytes`.
    explicit FullModuleFile(const std::vector<unsigned char> &bytes)
    {
        written = make_path() && mw_write_bytes(path.c_str(), bytes);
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

private:
    bool make_path()
    {
        std::error_code no_directory;
        const std::filesystem::path directory = std::filesystem::temp_directory_path(no_directory);
        if (no_directory)
            return false;
        std::string name = (directory / "sivrel-bench-XXXXXX").string();
        int fd = mkstemp(name.data());
        if (fd < 0)
            return false;
        close(fd);
        path = name;
        return true;
    }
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

void BM_ReadAndDump128Patterns(benchmark::State &state) { read_and_dump(state, FullModuleFile((int)state.range(0))); }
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

// What the program does to open a song, less the window and the datafile:
// the song session (read, analyse), the song's player from the same bytes
// (DUMB's run through the song for its length, or libopenmpt's load), and
// the dump and the report.
void start_up(benchmark::State &state, const FullModuleFile &file)
{
    MODULE *first = file.read(state);
    if (!first)
        return;
    module_free(first);
    StdoutToNull quiet;
    for (auto _ : state) {
        SONG_SESSION *session =
            song_session_open(file.path.c_str(), PARTS_TABLE, NULL, 0);
        SONG *song = session ? song_open_bytes(session->module, session->bytes, LIVE_SAMPLE_RATE,
                                               LIVE_SOUND_CHANNELS, NULL, 0)
                             : NULL;
        if (!song) {
            state.SkipWithError("no player can play the module");
            song_session_close(session);
            break;
        }
        song_session_print(session, stdout);
        fflush(stdout);
        song_close(song);
        song_session_close(session);
    }
}

void BM_StartUp128Patterns(benchmark::State &state) { start_up(state, FullModuleFile((int)state.range(0))); }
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
    read_and_dump(state, FullModuleFile(largest_xm_bytes((int)state.range(0))));
}
BENCHMARK(BM_ReadAndDumpLargestXm)->ArgName("channels")->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_StartUpLargestXm(benchmark::State &state)
{
    start_up(state, FullModuleFile(largest_xm_bytes((int)state.range(0))));
}
BENCHMARK(BM_StartUpLargestXm)->ArgName("channels")->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// The largest S3M the tests write: 128 patterns of 64 rows, a note in every
// cell, on as many channels as fit. An S3M places its patterns by 16-bit
// paragraph numbers, so they must lie within its first MiB: 20 channels of
// these cells do, 32 would not.
enum { S3M_BENCH_CHANNELS = 20 };
std::vector<unsigned char> full_s3m()
{
    S3W_MODULE m;
    m.title = "benchmark";
    m.enable_channels(S3M_BENCH_CHANNELS);
    m.samples.resize(1);
    m.samples[0].data.assign(2000, 40);
    m.patterns.resize(128);
    for (int p = 0; p < 128; p++) {
        m.order.push_back((unsigned char)p);
        for (int r = 0; r < S3W_ROWS; r++)
            for (int ch = 0; ch < S3M_BENCH_CHANNELS; ch++)
                m.patterns[p].cell[r][ch] = s3w_cell((r + ch) % 3 ? "C-4" : "A#5", 1, ch, 1 + r % 26, r);
    }
    m.order.push_back(255);
    return s3w_build(m);
}

// The largest IT the tests write: 128 patterns of 128 rows on all 64
// channels, a note in every cell, with instruments.
std::vector<unsigned char> full_it()
{
    ITW_MODULE m;
    m.title = "benchmark";
    m.instruments = {"one"};
    m.samples.resize(1);
    m.samples[0].data.assign(2000, 40);
    for (int p = 0; p < 128; p++) {
        m.order.push_back((unsigned char)p);
        ITW_PATTERN pattern(128);
        for (int r = 0; r < pattern.rows; r++)
            for (int ch = 0; ch < ITW_CHANNELS; ch++)
                pattern.at(r, ch) = itw_cell((r + ch) % 3 ? "C-5" : "A#6", 1, ch, 1 + r % 26, r);
        m.patterns.push_back(pattern);
    }
    m.order.push_back(255);
    return itw_build(m);
}

void BM_ReadAndDumpS3m128Patterns(benchmark::State &state) { read_and_dump(state, FullModuleFile(full_s3m())); }
BENCHMARK(BM_ReadAndDumpS3m128Patterns)->Unit(benchmark::kMillisecond);
void BM_StartUpS3m128Patterns(benchmark::State &state) { start_up(state, FullModuleFile(full_s3m())); }
BENCHMARK(BM_StartUpS3m128Patterns)->Unit(benchmark::kMillisecond);
void BM_ReadAndDumpIt128Patterns(benchmark::State &state) { read_and_dump(state, FullModuleFile(full_it())); }
BENCHMARK(BM_ReadAndDumpIt128Patterns)->Unit(benchmark::kMillisecond);
void BM_StartUpIt128Patterns(benchmark::State &state) { start_up(state, FullModuleFile(full_it())); }
BENCHMARK(BM_StartUpIt128Patterns)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A waveform of `n` frames with some noise in it, as real samples have.
std::vector<int16_t> bench_wave(size_t n, double step)
{
    std::vector<int16_t> w(n);
    uint32_t noise = 12345;
    for (size_t i = 0; i < n; i++) {
        noise = noise * 1103515245 + 12345;
        w[i] = (int16_t)(14000 * std::sin(i * step) + (int)(noise >> 20) - 2048);
    }
    return w;
}

// 32 channels, 64 patterns of notes, and 31 samples of 100,000 frames:
// 3 MB of 8-bit sample data, the most a MOD's sample count nearly holds.
std::vector<unsigned char> mod_with_samples()
{
    MW_MODULE m;
    m.channels = 32;
    m.tag = "32CH";
    m.patterns.resize(64);
    for (int p = 0; p < 64; p++) {
        m.order.push_back((unsigned char)p);
        for (int r = 0; r < 64; r++)
            for (int ch = 0; ch < 32; ch++)
                m.patterns[p].cell[r][ch] = mw_cell((r + ch) % 3 ? "C-2" : "A#3", 1 + (r + ch) % 31);
    }
    for (int s = 0; s < 31; s++) {
        m.samples[s].data = mw_8bit(bench_wave(100000, 0.01 * (s + 1)));
        m.samples[s].loop_start = 50000;
        m.samples[s].loop_length = 50000;
    }
    return mw_build(m);
}

// 32 channels, 64 patterns, and one instrument of 16 16-bit samples of
// 98,304 frames (3 MB of delta-coded data) spread over its keyboard.
std::vector<unsigned char> xm_with_samples()
{
    XW_MODULE m;
    m.channels = 32;
    XW_INSTRUMENT kit;
    for (int s = 0; s < 16; s++) {
        XW_SAMPLE sample;
        sample.data16 = bench_wave(98304, 0.01 * (s + 1));
        kit.samples.push_back(sample);
    }
    kit.keyboard.assign(96, 0);
    for (int n = 0; n < 96; n++)
        kit.keyboard[n] = n % 16;
    m.instruments = {kit};
    for (int p = 0; p < 64; p++) {
        m.order.push_back((unsigned char)p);
        XW_PATTERN pattern = xw_pattern(64, 32);
        for (int r = 0; r < 64; r++)
            for (int ch = 0; ch < 32; ch++)
                pattern.at(r, ch) = xw_cell((r + ch) % 3 ? "C-4" : "A#5", 1);
        m.patterns.push_back(pattern);
    }
    return xw_build(m);
}

// 32 channels, 64 patterns, and 24 16-bit samples of 65,536 frames (3 MB of
// frames) compressed in the IT 2.15 form.
std::vector<unsigned char> it_with_samples()
{
    ITW_MODULE m;
    m.instruments = {"kit"};
    for (int s = 0; s < 24; s++) {
        ITW_SAMPLE sample;
        sample.data16 = bench_wave(65536, 0.01 * (s + 1));
        sample.packing = ITW_IT215;
        m.samples.push_back(sample);
    }
    for (int p = 0; p < 64; p++) {
        m.order.push_back((unsigned char)p);
        ITW_PATTERN pattern(64);
        for (int r = 0; r < 64; r++)
            for (int ch = 0; ch < 32; ch++)
                pattern.at(r, ch) = itw_cell((r + ch) % 3 ? "C-5" : "A#6", 1);
        m.patterns.push_back(pattern);
    }
    m.order.push_back(255);
    return itw_build(m);
}

// Reading a module with its sample data, and the whole start-up around it.
void read_with_samples(benchmark::State &state, const std::vector<unsigned char> &bytes)
{
    FullModuleFile file(bytes);
    MODULE *first = file.read(state);
    if (!first)
        return;
    size_t frames = 0;
    for (const SAMPLE_SOUND &s : first->samples)
        frames += s.frames.size();
    module_free(first);
    for (auto _ : state) {
        MODULE *mod = module_read(file.path.c_str(), NULL, 0);
        benchmark::DoNotOptimize(mod);
        module_free(mod);
    }
    state.counters["file_MB"] = bytes.size() / 1e6;
    state.counters["frames_M"] = frames / 1e6;
}

void BM_ReadModWithSamples(benchmark::State &state) { read_with_samples(state, mod_with_samples()); }
BENCHMARK(BM_ReadModWithSamples)->Unit(benchmark::kMillisecond);
void BM_ReadXmWithSamples(benchmark::State &state) { read_with_samples(state, xm_with_samples()); }
BENCHMARK(BM_ReadXmWithSamples)->Unit(benchmark::kMillisecond);
void BM_ReadItCompressedSamples(benchmark::State &state) { read_with_samples(state, it_with_samples()); }
BENCHMARK(BM_ReadItCompressedSamples)->Unit(benchmark::kMillisecond);
void BM_StartUpModWithSamples(benchmark::State &state) { start_up(state, FullModuleFile(mod_with_samples())); }
BENCHMARK(BM_StartUpModWithSamples)->Unit(benchmark::kMillisecond);
void BM_StartUpItCompressedSamples(benchmark::State &state) { start_up(state, FullModuleFile(it_with_samples())); }
BENCHMARK(BM_StartUpItCompressedSamples)->Unit(benchmark::kMillisecond);

}  // namespace
