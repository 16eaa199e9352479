// rolecheck: judges the parts the scene shows on real modules against the
// names their authors gave the voices. The program itself never reads those
// names; this tool does, as the judge.
//
//   build/tools/rolecheck [--channels] [--parts sound] [--written] [--voices] [--profiles] FILE...
//
// Every note is named by its voice (the instrument, where that name tells
// nothing its sample; the sample where cells name samples): drum, bass,
// other pitched or unknown (see names.h); unknown notes count nowhere.
// Pooled over the notes of each group of files:
// - drums: recall, the drum-named notes shown as drums; precision, the named
//   notes shown as drums that are drum-named; likewise the bass;
// - coverage, per file: the share of the rows where some channel started a
//   note within the last 4 rows that have a shown part starting one too
//   (the song's positions in order), median, lowest and the five lowest files;
// - of the melody notes shown note by note, in the song's order, the share
//   on the channel of the one before: how the melody keeps to its line;
// - the kinds the drum hits are shown as, against the kind their names tell.
// The groups: files split by package (the name's part before "__") into a
// tuning set and a check set by a hash of the package, and four-channel MODs
// apart. --channels judges each part as one channel (the choice before the
// parts were chosen note by note); --parts sound applies the parts note by
// note to four-channel MODs too; --written drops the sample data; --voices
// prints each voice's figures, --profiles each sample's profile.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/note_parts.h"
#include "analysis/parts.h"
#include "analysis/song_analysis.h"
#include "analysis/song_notes.h"
#include "names.h"

namespace {

struct OPTIONS {
    bool channels = false, written = false, voices = false, profiles = false;
    PARTS_CHOICE parts = PARTS_TABLE;
};

struct FIGURES {
    long named[4] = {};                 // notes by NAME_KIND
    long drum_shown[4] = {};            // of those, shown as drums
    long bass_shown[4] = {};            // shown as bass
    long kinds[4][DRUM_KINDS] = {};     // drum-named notes shown as drums: named kind x shown kind
    std::vector<std::pair<double, std::string>> coverages;  // per file, with its name
    long melody_notes = 0, melody_kept = 0;  // melody notes shown, those on the previous one's channel
    int files = 0;
};

// The files of lowest coverage each group lists.
enum { LOWEST_LISTED = 5 };

enum { TUNING_SET, CHECK_SET, FOUR_CHANNEL_MODS, GROUPS };
const char *const GROUP_NAMES[GROUPS] = {"tuning set (not four-channel MODs)", "check set (not four-channel MODs)",
                                         "four-channel MODs"};

std::string name_at(const std::vector<std::string> &names, int index)
{
    return index >= 0 && (size_t)index < names.size() ? names[index] : std::string();
}

// The analysis of the module judged now, and the parts of it read below.
SONG_ANALYSIS analysed;
SONG_PARTS &song_parts = analysed.parts;
SONG_NOTES &song_notes = analysed.notes;
std::vector<VOICE_PARTS> &song_voice_parts = analysed.voices;
CHANNEL_ROLES &channel_roles = analysed.roles;

// The name a note's voice goes by: its instrument's, or where that tells
// nothing, its sample's.
std::string note_name(const MODULE *mod, const SONG_NOTE &n)
{
    if (mod->keyboards.empty())
        return name_at(mod->sample_names, n.voice - 1);
    std::string instrument = name_at(mod->instrument_names, n.voice - 1);
    return name_kind(instrument) != NAMED_UNKNOWN ? instrument : name_at(mod->sample_names, n.sample);
}

bool shown_as(const SONG_NOTE &n, SCENE_PART part, bool by_channel)
{
    return by_channel ? n.channel == song_parts.channel_of[part] : (n.parts >> part) & 1;
}

// Whether a part's note starts on a row.
bool part_starts(const MODULE *mod, int pattern, int row, bool by_channel)
{
    for (int part = 0; part < SCENE_PARTS; part++) {
        if (by_channel) {
            if (cell_has_note(module_cell(mod, pattern, row, song_parts.channel_of[part])))
                return true;
            continue;
        }
        const ROW_PARTS *r = row_parts(&song_parts, pattern, row);
        if (r && (r->channel[part] != NO_PART_CHANNEL || r->drum_kinds))
            return true;
    }
    return false;
}

double coverage(const MODULE *mod, bool by_channel)
{
    int channels = std::min(mod->channels, (int)MODULE_MOST_CHANNELS);
    int since_any = 1000, since_part = 1000;
    long active = 0, covered = 0;
    for (int pos = 0; pos < mod->song_length; pos++) {
        int p = module_pattern_at(mod, pos);
        for (int r = 0; p >= 0 && r < module_pattern_rows(mod, p); r++) {
            since_any++;
            since_part++;
            for (int ch = 0; ch < channels; ch++)
                since_any = cell_has_note(module_cell(mod, p, r, ch)) ? 0 : since_any;
            since_part = part_starts(mod, p, r, by_channel) ? 0 : since_part;
            if (since_any < 4) {
                active++;
                covered += since_part < 4;
            }
        }
    }
    return active ? (double)covered / active : 1.0;
}

// Counts the melody notes shown over the song's positions in order, and those
// on the channel of the melody note before them: how often the melody stays.
void count_melody_kept(const MODULE *mod, FIGURES *f)
{
    int last = NO_PART_CHANNEL;
    for (int pos = 0; pos < mod->song_length; pos++) {
        int p = module_pattern_at(mod, pos);
        for (int r = 0; p >= 0 && r < module_pattern_rows(mod, p); r++) {
            const ROW_PARTS *row = row_parts(&song_parts, p, r);
            int ch = row ? (int)row->channel[PART_MELODY] : (int)NO_PART_CHANNEL;
            if (ch == NO_PART_CHANNEL)
                continue;
            f->melody_notes++;
            f->melody_kept += ch == last;
            last = ch;
        }
    }
}

const char *const KIND_TEXT[] = {"unknown", "drum", "bass", "pitched"};

// Each voice's notes, name and what the parts show of it.
void print_voices(const MODULE *mod, bool by_channel)
{
    struct VOICE {
        long notes = 0, drums = 0, bass = 0, melody = 0, kinds[DRUM_KINDS] = {};
        std::vector<int> samples;  // the distinct samples its notes play
        std::string name;
    };
    std::vector<VOICE> voices(256);
    for (const SONG_NOTE &n : song_notes.notes) {
        VOICE &v = voices[n.voice & 255];
        v.name = note_name(mod, n);
        v.notes++;
        v.drums += shown_as(n, PART_DRUMS, by_channel);
        v.bass += shown_as(n, PART_BASS, by_channel);
        v.melody += shown_as(n, PART_MELODY, by_channel);
        if (n.drum)
            v.kinds[n.drum_kind]++;
        if (std::find(v.samples.begin(), v.samples.end(), n.sample) == v.samples.end())
            v.samples.push_back(n.sample);
    }
    const char *const uses[] = {"none", "drum", "bass", "lead", "pad"};
    for (int i = 1; i < 256; i++) {
        const VOICE &v = voices[i];
        if (!v.notes)
            continue;
        const VOICE_PARTS *judged = nullptr;
        for (const VOICE_PARTS &p : song_voice_parts)
            judged = p.voice == i ? &p : judged;
        printf("    voice %3d %-7s samples %2zu notes %5ld drums %3ld%% bass %3ld%% melody %3ld%% kinds %ld/%ld/%ld", i,
               KIND_TEXT[name_kind(v.name)], v.samples.size(), v.notes, 100 * v.drums / v.notes, 100 * v.bass / v.notes,
               100 * v.melody / v.notes, v.kinds[DRUM_LOW], v.kinds[DRUM_MIDDLE], v.kinds[DRUM_HIGH]);
        if (judged)
            printf(" %s median %+.0f chords %.2f lowest %.2f", uses[judged->use], judged->median_heard, judged->chord_share,
                   judged->lowest_share);
        if (judged)
            printf(" beat %.2f harmony %.2f pitches %d", judged->beat_share, judged->harmony_share, judged->pitches);
        printf(" [%s]\n", v.name.c_str());
    }
}

void print_profiles(const MODULE *mod)
{
    std::vector<std::vector<long>> pitches(song_notes.profiles.size());
    std::vector<std::vector<long>> played(song_notes.profiles.size());  // notes at each of those pitches
    for (const SONG_NOTE &n : song_notes.notes)
        if (n.sample >= 0 && n.frames_per_second >= 1) {
            long semitone = lround(12 * log2(n.frames_per_second));
            std::vector<long> &seen = pitches[n.sample];
            size_t at = std::find(seen.begin(), seen.end(), semitone) - seen.begin();
            if (at == seen.size()) {
                seen.push_back(semitone);
                played[n.sample].push_back(0);
            }
            played[n.sample][at]++;
        }
    for (size_t i = 0; i < song_notes.profiles.size(); i++) {
        const VOICE_PROFILE &p = song_notes.profiles[i];
        if (!p.known)
            continue;
        double rate = mod->samples[i].middle_c_rate;
        long notes = 0, most = 0;
        for (long count : played[i]) {
            notes += count;
            most = std::max(most, count);
        }
        printf("    sample %3zu: %s pitches %2zu top %3ld%% loop %d aper %.2f sec %6.2f f0 %.5f steady %.2f low %.2f centroid %5.0f Hz (at middle C) "
               "[%s]\n",
               i + 1, p.percussive ? "PERC" : "pitc", pitches[i].size(), notes ? 100 * most / notes : 0, p.looped, p.aperiodicity, p.looped ? -1.0 : p.seconds, p.fundamental,
               p.steadiness, voice_energy_below(&p, rate, DRUM_LOW_HZ), voice_centroid_hz(&p, rate),
               name_at(mod->sample_names, (int)i).c_str());
    }
}

// FNV-1a of the package part of the file's name: which set the file is in.
int set_of(const char *base)
{
    const char *end = strstr(base, "__");
    size_t length = end ? (size_t)(end - base) : strlen(base);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ (unsigned char)base[i]) * 16777619u;
    return (int)(hash >> 7 & 1);
}

void judge(const char *path, const OPTIONS &o, FIGURES *groups)
{
    char reason[512];
    MODULE *mod = module_read(path, reason, sizeof reason);
    if (!mod) {
        printf("%s: unread: %s\n", path, reason);
        return;
    }
    const char *base = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
    bool four = mod->notation == NOTATION_MOD && mod->channels == 4;
    FIGURES *f = &groups[four ? FOUR_CHANNEL_MODS : set_of(base)];
    if (o.written)
        mod->samples.clear();
    analysis_run(mod, &analysed, o.parts);
    if (song_parts.by_channel)  // the notes and their voices, for judging the table too
        channel_sound_measure(mod, &analysed.cells, &analysed.sound, &analysed.notes);
    bool by_channel = song_parts.by_channel || o.channels;
    if (o.channels)
        parts_by_channel(mod, &channel_roles, &song_parts);
    long named = 0, drums_right = 0, drums = 0, bass_right = 0, bass = 0;
    for (const SONG_NOTE &n : song_notes.notes) {
        std::string name = note_name(mod, n);
        NAME_KIND kind = name_kind(name);
        if (kind == NAMED_UNKNOWN)
            continue;
        bool drum = shown_as(n, PART_DRUMS, by_channel), shown_bass = shown_as(n, PART_BASS, by_channel);
        f->named[kind]++;
        f->drum_shown[kind] += drum;
        f->bass_shown[kind] += shown_bass;
        if (kind == NAMED_DRUM && drum && n.drum)
            f->kinds[named_drum_kind(name)][n.drum_kind]++;
        named++;
        drums += drum;
        drums_right += drum && kind == NAMED_DRUM;
        bass += shown_bass;
        bass_right += shown_bass && kind == NAMED_BASS;
    }
    double cover = coverage(mod, by_channel);
    f->coverages.push_back({cover, base});
    if (!by_channel)
        count_melody_kept(mod, f);
    f->files++;
    printf("%s: %d ch, %ld named notes, shown as drums %ld (%ld drum-named), as bass %ld (%ld bass-named), "
           "coverage %.0f%%\n",
           base, mod->channels, named, drums, drums_right, bass, bass_right, 100 * cover);
    if (o.voices)
        print_voices(mod, by_channel);
    if (o.profiles)
        print_profiles(mod);
    module_free(mod);
}

double percent(long part, long whole) { return whole ? 100.0 * part / whole : 0.0; }

void print_figures(const char *group, FIGURES *f)
{
    if (!f->files)
        return;
    long drum_named = f->named[NAMED_DRUM], bass_named = f->named[NAMED_BASS];
    long drum_shown = f->drum_shown[NAMED_DRUM] + f->drum_shown[NAMED_BASS] + f->drum_shown[NAMED_PITCHED];
    long bass_shown = f->bass_shown[NAMED_DRUM] + f->bass_shown[NAMED_BASS] + f->bass_shown[NAMED_PITCHED];
    std::sort(f->coverages.begin(), f->coverages.end());
    printf("\n%s, %d files:\n"
           "  drums recall %.0f%% (%ld of %ld), precision %.0f%% (%ld of %ld)\n"
           "  bass recall %.0f%% (%ld of %ld), precision %.0f%% (%ld of %ld)\n"
           "  coverage median %.0f%%, lowest %.0f%%\n",
           group, f->files, percent(f->drum_shown[NAMED_DRUM], drum_named), f->drum_shown[NAMED_DRUM], drum_named,
           percent(f->drum_shown[NAMED_DRUM], drum_shown), f->drum_shown[NAMED_DRUM], drum_shown,
           percent(f->bass_shown[NAMED_BASS], bass_named), f->bass_shown[NAMED_BASS], bass_named,
           percent(f->bass_shown[NAMED_BASS], bass_shown), f->bass_shown[NAMED_BASS], bass_shown,
           100 * f->coverages[f->coverages.size() / 2].first, 100 * f->coverages[0].first);
    if (f->melody_notes)
        printf("  melody notes on the previous one's channel %.0f%% (%ld of %ld)\n",
               percent(f->melody_kept, f->melody_notes), f->melody_kept, f->melody_notes);
    printf("  lowest coverage:");
    for (size_t k = 0; k < f->coverages.size() && k < LOWEST_LISTED; k++)
        printf("%s %s %.1f%%", k ? "," : "", f->coverages[k].second.c_str(), 100 * f->coverages[k].first);
    printf("\n");
    const char *named[] = {"kind untold", "named low", "named middle", "named high"};
    for (int k = 0; k < 4; k++)
        printf("  %-12s shown low %ld, middle %ld, high %ld\n", named[k], f->kinds[k][DRUM_LOW],
               f->kinds[k][DRUM_MIDDLE], f->kinds[k][DRUM_HIGH]);
}

}  // namespace

int main(int argc, char **argv)
{
    OPTIONS o;
    FIGURES groups[GROUPS];
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--channels"))
            o.channels = true;
        else if (!strcmp(argv[i], "--written"))
            o.written = true;
        else if (!strcmp(argv[i], "--voices"))
            o.voices = true;
        else if (!strcmp(argv[i], "--profiles"))
            o.profiles = true;
        else if (!strcmp(argv[i], "--parts") && i + 1 < argc && !strcmp(argv[i + 1], "sound"))
            o.parts = PARTS_SOUND, i++;
        else if (!strcmp(argv[i], "--parts") && i + 1 < argc && !strcmp(argv[i + 1], "table"))
            o.parts = PARTS_TABLE, i++;
        else
            judge(argv[i], o, groups);
    }
    for (int g = 0; g < GROUPS; g++)
        print_figures(GROUP_NAMES[g], &groups[g]);
    return 0;
}
