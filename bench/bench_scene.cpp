// A frame's scene work (scene_update + scene_draw) into a 640x480 memory bitmap,
// for a typical module and for the worst case: every cell of every channel a
// note, so every hill and every melody sprite is there. The frame loop must
// finish a pass within one audio buffer, 4096 samples at 44100 Hz (about 93 ms).
//
// Run: build/bench/bench_scene  (medians of 9 repetitions are reported)
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/parts.h"
#include "modwriter.h"
#include "module/module.h"
#include "playback/clock.h"
#include "song_records.h"
#include "written_module.h"
#include "scene/datafile.h"
#include "scene/present.h"
#include "scene/scene.h"

namespace {

// The song of the benchmark, its scene and the names of their parts.
SONG_RECORDS records;
MODULE *&current_module = records.current_module;
ROW_CLOCK &row_clock = records.row_clock;
SONG_POSITION &song_position = records.song_position;
CHANNEL_ROLES &channel_roles = records.channel_roles;
SONG_PARTS &song_parts = records.song_parts;
SCENE_STATE &scene = records.scene;
CLOCKED_SONG &song = records.song;

const int TICKS_PER_FRAME = 8;  // about 16 ms of clock at 500 ticks per second

BITMAP *page;

// Four patterns: bass every 4 rows, drums every 2, melody every 2 rows with
// some held notes, an arpeggio line every row.
MW_MODULE typical_module()
{
    MW_MODULE m;
    m.samples[0].data.assign(32, 40);
    m.patterns.resize(4);
    for (int p = 0; p < 4; p++)
        for (int r = 0; r < 64; r++) {
            if (r % 4 == 0)
                m.patterns[p].cell[r][0] = MW_CELL{mw_period((r / 4 + p) % 12, 1), 1, 0, 0};
            if (r % 2 == 0)
                m.patterns[p].cell[r][1] = MW_CELL{mw_period(0, 2), 1, 0, 0};
            if (r % 2 == 0 && r % 16 != 8)
                m.patterns[p].cell[r][2] = MW_CELL{mw_period((r * 5 + p) % 12, 2 + (r / 8) % 2), 1, 0, 0};
            m.patterns[p].cell[r][3] = MW_CELL{mw_period(r % 12, 3), 1, 0, 0x37};
        }
    m.order = {0, 1, 2, 3, 0, 1, 2, 3};
    return m;
}

MW_MODULE worst_module()
{
    MW_MODULE m;
    m.samples[0].data.assign(32, 40);
    m.patterns.resize(2);
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < 64; r++)
            for (int ch = 0; ch < 4; ch++)
                m.patterns[p].cell[r][ch] = MW_CELL{mw_period((r + ch) % 12, (r / 12) % 5), 1, 0, 0};
    m.order = {0, 1};
    return m;
}

void load_module(const MW_MODULE &m)
{
    std::string why;
    MODULE *mod = read_written(m, "bench", &why);
    if (!mod) {
        fprintf(stderr, "%s\n", why.c_str());
        exit(1);
    }
    records.analyse(mod);  // note lengths, totals and the status channels
    channel_roles.bass = 0;
    channel_roles.drum = 1;
    channel_roles.melody = 2;
    parts_by_channel(current_module, &channel_roles, &song_parts);
    song_position.order = 0;
    song_position.pattern = current_module->order[0];
    row_clock.pattern_ticks = 0;
    row_clock.ticks = 0;
    memset(scene.melody_sprites, 0, sizeof scene.melody_sprites);
    memset(scene.hills, 0, sizeof scene.hills);
}

// The tracking step, reduced to what the scene reads: the clock moves on by
// one frame's ticks, the order changes after a full pattern.
void advance_clock()
{
    // The order list scrolls off for good after a while; keep it in view so
    // every measured frame draws it.
    row_clock.ticks = (row_clock.ticks + TICKS_PER_FRAME) % (current_module->song_length * 200 * 30);
    row_clock.pattern_ticks += TICKS_PER_FRAME;
    if (row_clock.pattern_ticks >= shown_pattern_ticks(&song)) {
        row_clock.pattern_ticks -= shown_pattern_ticks(&song);
        song_position.order = (unsigned char)((song_position.order + 1) % current_module->song_length);
        song_position.pattern = current_module->order[song_position.order];
    }
    song_position.row = (unsigned char)(row_clock.pattern_ticks / TICKS_PER_ROW);
    for (int ch = 0; ch < current_module->channels; ch++)
        song_position.row_cells[ch] =
            *analysis_cell(&records.analysis, current_module, song_position.pattern, song_position.row, ch);
    song_position.song_fraction = (float)((song_position.order * 64.0 + song_position.row) / ((current_module->song_length + 1) * 64.0));
}

// Plays into the song far enough that both sprite banks are in use.
void warm_up()
{
    for (int i = 0; i < (ticks_for_rows(64) + 1200) / TICKS_PER_FRAME; i++) {
        advance_clock();
        scene_update(&scene, &song);
    }
}

void frame(benchmark::State &state, const MW_MODULE &m)
{
    load_module(m);
    warm_up();
    for (auto _ : state) {
        advance_clock();
        clear_to_color(page, COLOR_SKY);
        scene_update(&scene, &song);
        scene_draw(page, &scene, &song);
        benchmark::DoNotOptimize(page->line[0][0]);
    }
}

// The window's conversion of a drawn frame's page to the screen's depth at
// scale 1 and 2 (arguments: depth, scale), into a bitmap of that depth.
void BM_PresentConvert(benchmark::State &state)
{
    int depth = (int)state.range(0), scale = (int)state.range(1);
    load_module(typical_module());
    warm_up();
    clear_to_color(page, COLOR_SKY);
    scene_update(&scene, &song);
    scene_draw(page, &scene, &song);
    PRESENT_LOOKUP lookup;
    present_lookup((RGB *)scene_datafile[OBJ_PALETTE].dat, depth, &lookup);
    BITMAP *out = create_bitmap_ex(depth, PICTURE_WIDTH * scale, PICTURE_HEIGHT * scale);
    for (auto _ : state) {
        present_convert(page, lookup, scale, out, 0, 0);
        benchmark::DoNotOptimize(out->line[0][0]);
    }
    destroy_bitmap(out);
}
BENCHMARK(BM_PresentConvert)->Args({32, 1})->Args({32, 2})->Args({24, 1})->Unit(benchmark::kMicrosecond);

void BM_FrameTypical(benchmark::State &state) { frame(state, typical_module()); }
void BM_FrameWorstCase(benchmark::State &state) { frame(state, worst_module()); }

// The worst case with parts worked out note by note: every row starts a bass,
// a melody and an arpeggio note, each on a channel of its own, and strikes all
// three kinds of drum.
void note_parts_everywhere()
{
    song_parts = SONG_PARTS{};
    song_parts.by_channel = false;
    song_parts.channel_of[PART_BASS] = 0;
    song_parts.channel_of[PART_DRUMS] = 1;
    song_parts.channel_of[PART_MELODY] = 2;
    song_parts.channel_of[PART_ARPEGGIO] = 3;
    for (size_t p = 0; p < current_module->patterns.size(); p++) {
        song_parts.first_row.push_back(song_parts.rows.size());
        for (int r = 0; r < current_module->patterns[p].rows; r++) {
            ROW_PARTS row = {};
            for (int k = 0; k < SCENE_PARTS; k++) {
                row.channel[k] = (signed char)song_parts.channel_of[k];
                row.length[k] = 1;
            }
            row.drum_kinds = (1 << DRUM_KINDS) - 1;
            song_parts.rows.push_back(row);
        }
    }
}

void BM_FrameWorstCaseNoteParts(benchmark::State &state)
{
    load_module(worst_module());
    note_parts_everywhere();
    warm_up();
    for (auto _ : state) {
        advance_clock();
        clear_to_color(page, COLOR_SKY);
        scene_update(&scene, &song);
        scene_draw(page, &scene, &song);
        benchmark::DoNotOptimize(page->line[0][0]);
    }
}

// Each pass alone on the worst case, to see where a frame's time goes.
void pass(benchmark::State &state, void (*draw)(BITMAP *, const SCENE_STATE *, const CLOCKED_SONG *))
{
    load_module(worst_module());
    warm_up();
    for (auto _ : state) {
        advance_clock();
        scene_update(&scene, &song);
        draw(page, &scene, &song);
        benchmark::DoNotOptimize(page->line[0][0]);
    }
}

void BM_UpdateOnly(benchmark::State &state)
{
    load_module(worst_module());
    warm_up();
    for (auto _ : state) {
        advance_clock();
        scene_update(&scene, &song);
        benchmark::DoNotOptimize(scene.melody_sprites[0][0].x);
    }
}

#define PASS(name)                                                       \
    void BM_Pass_##name(benchmark::State &state) { pass(state, name); } \
    BENCHMARK(BM_Pass_##name)->Unit(benchmark::kMicrosecond)

BENCHMARK(BM_FrameTypical)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameWorstCase)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameWorstCaseNoteParts)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_UpdateOnly)->Unit(benchmark::kMicrosecond);
PASS(draw_order_list);
PASS(draw_hills);
PASS(draw_melody_sprites);
PASS(draw_ground_band);
PASS(draw_ground_strip);
PASS(draw_drums);
PASS(draw_tiles);
PASS(draw_status_text);

}  // namespace

int main(int argc, char **argv)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(8);
    scene_datafile = load_datafile(SIVREL_DATAFILE);
    if (!scene_datafile) {
        fprintf(stderr, "cannot load %s\n", SIVREL_DATAFILE);
        return 1;
    }
    datafile_prepare_runs(scene_datafile);
    set_palette((RGB *)scene_datafile[OBJ_PALETTE].dat);
    page = create_bitmap(PICTURE_WIDTH, PICTURE_HEIGHT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
