// The parts note by note. Each voice is first judged over the whole song (a
// drum, a bass, a lead or a pad: chords and held notes), then the rows are
// walked in the order the song plays them and each part takes, on each row,
// the note that carries it there, whichever channel plays it.
#include "analysis/note_parts.h"

#include <algorithm>
#include <cmath>

std::vector<VOICE_PARTS> song_voice_parts;

namespace {

enum {
    VOICE_NUMBERS = 256,    // a cell's instrument byte
    LINE_NOTES = 8,         // a voice with fewer pitched notes carries no bass line
    BASS_BELOW_MIDDLE_C = 12,  // a line whose median heard note lies this far below middle C is a bass
    MELODY_HOLD_ROWS = 4    // the melody waits this long on its channel's held note before another takes it
};

// A voice striking chords this often (a share of its pitched notes) plays
// chords or pads, not a line.
constexpr double CHORD_SHARE = 0.35;
// A bass voice's notes are mostly the lowest sounding when they start.
constexpr double BASS_LOWEST_SHARE = 0.3;

struct VOICE_STATS {
    uint32_t notes = 0, drums = 0, pitched = 0, chorded = 0;
    uint32_t lowest = 0;  // pitched notes that start as the lowest pitched note sounding
    std::vector<double> heard;
    bool names[NOTE_NAMES] = {};
    int distinct_names = 0;
    double median = NAN;
    VOICE_USE use = USE_NONE;
};

// The end of the run of notes starting at `i` that share its pattern and row.
size_t row_end(const std::vector<SONG_NOTE> &notes, size_t i)
{
    size_t j = i;
    while (j < notes.size() && notes[j].pattern == notes[i].pattern && notes[j].row == notes[i].row)
        j++;
    return j;
}

bool is_line_note(const SONG_NOTE &n) { return !n.drum && !std::isnan(n.heard); }

// True for two heard notes that make a chord: apart, and not by whole
// octaves (a voice doubled at the unison or the octave plays one line).
bool chord_apart(double a, double b)
{
    long apart = std::labs(std::lround(a - b));
    return apart % NOTE_NAMES != 0;
}

// Counts each voice's notes, and those that start on a row where the same
// voice starts another note on another channel at a chord's distance: a
// chord, or a pad's notes struck together.
std::vector<VOICE_STATS> voice_stats(const std::vector<SONG_NOTE> &notes, int channels)
{
    std::vector<VOICE_STATS> stats(VOICE_NUMBERS);
    // Each channel's pitched note still sounding: a drum note ends it.
    struct SOUNDING { int pattern = -1, end = 0; double heard = 0; };
    std::vector<SOUNDING> sounding(MODULE_MOST_CHANNELS);
    for (size_t i = 0; i < notes.size();) {
        size_t end = row_end(notes, i);
        for (size_t k = i; k < end; k++) {
            const SONG_NOTE &n = notes[k];
            sounding[n.channel] = {is_line_note(n) ? n.pattern : -1, n.row + std::max<int>(n.length, 1), n.heard};
        }
        for (size_t k = i; k < end; k++) {
            const SONG_NOTE &n = notes[k];
            VOICE_STATS &v = stats[n.voice & (VOICE_NUMBERS - 1)];
            v.notes++;
            v.drums += n.drum;
            if (!is_line_note(n))
                continue;
            v.pitched++;
            v.heard.push_back(n.heard);
            v.names[((long)std::lround(n.heard) % NOTE_NAMES + NOTE_NAMES) % NOTE_NAMES] = true;
            for (size_t other = i; other < end; other++)
                if (other != k && notes[other].voice == n.voice && is_line_note(notes[other]) &&
                    chord_apart(notes[other].heard, n.heard)) {
                    v.chorded++;
                    break;
                }
            bool lowest = true;
            for (int ch = 0; ch < channels && lowest; ch++)
                lowest = ch == n.channel || sounding[ch].pattern != n.pattern || sounding[ch].end <= n.row ||
                         !(sounding[ch].heard < n.heard - 0.5);
            v.lowest += lowest;
        }
        i = end;
    }
    for (VOICE_STATS &v : stats) {
        if (!v.heard.empty()) {
            std::sort(v.heard.begin(), v.heard.end());
            v.median = v.heard[v.heard.size() / 2];
        }
        for (bool used : v.names)
            v.distinct_names += used;
    }
    return stats;
}

// Drums are the voices most of whose notes are drums; pads those that
// strike chords; basses the lines below middle C whose notes are mostly the
// lowest sounding when they start. Without one, the lowest line is the bass
// when another line plays above it.
void judge_voices(const MODULE *mod, std::vector<VOICE_STATS> *stats)
{
    int lowest = -1, lines = 0;
    bool any_bass = false;
    for (int voice = 1; voice < VOICE_NUMBERS; voice++) {
        VOICE_STATS &v = (*stats)[voice];
        if (!v.notes)
            continue;
        if (2 * v.drums > v.notes) {
            v.use = USE_DRUM;
        } else if (v.pitched == 0) {
            v.use = USE_NONE;
        } else if (v.chorded >= CHORD_SHARE * v.pitched) {
            v.use = USE_PAD;
        } else if (v.pitched >= LINE_NOTES && v.median <= mod->middle_c - BASS_BELOW_MIDDLE_C &&
                   v.lowest >= BASS_LOWEST_SHARE * v.pitched) {
            v.use = USE_BASS;
            any_bass = true;
        } else {
            v.use = USE_LEAD;
        }
        if (v.use == USE_LEAD && v.pitched >= LINE_NOTES) {
            lines++;
            if (lowest < 0 || v.median < (*stats)[lowest].median)
                lowest = voice;
        }
    }
    if (!any_bass && lowest >= 0 && lines >= 2)
        (*stats)[lowest].use = USE_BASS;
}

// A note's cell holds an arpeggio command, or its channel's cells do while it sounds.
void mark_arpeggios(const MODULE *mod, std::vector<SONG_NOTE> *notes)
{
    for (SONG_NOTE &n : *notes) {
        int last = std::min(n.row + std::max<int>(n.length, 1), module_pattern_rows(mod, n.pattern));
        for (int r = n.row; r < last && !n.arpeggio; r++)
            n.arpeggio = module_cell_is_arpeggio(mod, module_cell(mod, n.pattern, r, n.channel));
    }
}

struct WALK {
    const MODULE *mod;
    std::vector<SONG_NOTE> *notes;
    const std::vector<VOICE_STATS> *stats;
    const std::vector<VOICE_PROFILE> *profiles;
    // The drum kinds worked out, by sample: each rate's. A drum is struck at
    // a few rates, and the kind is worked out once for each.
    std::vector<std::vector<std::pair<double, DRUM_KIND>>> kinds;
    int bass = NO_PART_CHANNEL, arpeggio = NO_PART_CHANNEL;
    int melody = NO_PART_CHANNEL, melody_pattern = -1, melody_start = 0, melody_end = 0;
};

DRUM_KIND kind_of(WALK *w, const SONG_NOTE &n)
{
    if (n.sample < 0 || (size_t)n.sample >= w->profiles->size())
        return drum_kind(nullptr, n.frames_per_second);
    w->kinds.resize(w->profiles->size());
    std::vector<std::pair<double, DRUM_KIND>> &known = w->kinds[n.sample];
    for (const auto &k : known)
        if (k.first == n.frames_per_second)
            return k.second;
    DRUM_KIND kind = drum_kind(&(*w->profiles)[n.sample], n.frames_per_second);
    known.push_back({n.frames_per_second, kind});
    return kind;
}

VOICE_USE use_of(const WALK &w, const SONG_NOTE &n) { return (*w.stats)[n.voice & (VOICE_NUMBERS - 1)].use; }

void show(std::vector<SONG_NOTE> &notes, int k, SCENE_PART part, ROW_PARTS *row)
{
    if (k < 0)
        return;
    notes[k].parts |= (unsigned char)(1 << part);
    row->channel[part] = (signed char)notes[k].channel;
}

// Every drum note is a hit of its kind; the row shows the channel of its
// lowest kind (the kick over the snare over the hat), the first such channel.
void drums_of_row(WALK *w, size_t from, size_t to, ROW_PARTS *row)
{
    std::vector<SONG_NOTE> &notes = *w->notes;
    int shown = -1;
    for (size_t k = from; k < to; k++) {
        SONG_NOTE &n = notes[k];
        if (!n.drum)
            continue;
        n.drum_kind = (unsigned char)kind_of(w, n);
        row->drum_kinds |= (unsigned char)(1 << n.drum_kind);
        if (shown < 0 || n.drum_kind < notes[shown].drum_kind)
            shown = (int)k;
    }
    show(notes, shown, PART_DRUMS, row);
    for (size_t k = from; k < to; k++)
        if (notes[k].drum)
            notes[k].parts |= 1 << PART_DRUMS;
}

// The lowest note a bass voice starts on the row; on a tie, the channel the
// bass was on.
void bass_of_row(WALK *w, size_t from, size_t to, ROW_PARTS *row)
{
    std::vector<SONG_NOTE> &notes = *w->notes;
    int best = -1;
    for (size_t k = from; k < to; k++) {
        const SONG_NOTE &n = notes[k];
        if (!is_line_note(n) || use_of(*w, n) != USE_BASS)
            continue;
        if (best < 0 || n.heard < notes[best].heard || (n.heard == notes[best].heard && n.channel == w->bass))
            best = (int)k;
    }
    if (best < 0)
        return;
    w->bass = notes[best].channel;
    show(notes, best, PART_BASS, row);
    // A bass doubled at the unison or the octave, by its own voice or
    // another bass, is the line shown too.
    for (size_t k = from; k < to; k++)
        if ((int)k != best && is_line_note(notes[k]) && use_of(*w, notes[k]) == USE_BASS &&
            !chord_apart(notes[k].heard, notes[best].heard))
            notes[k].parts |= 1 << PART_BASS;
}

// True when note a makes the better melody than b: a lead over a pad, then
// the voice of more heard note names, then of more notes, then the higher
// note, then the lower channel.
bool better_melody(const WALK &w, const SONG_NOTE &a, const SONG_NOTE &b)
{
    const VOICE_STATS &va = (*w.stats)[a.voice & (VOICE_NUMBERS - 1)], &vb = (*w.stats)[b.voice & (VOICE_NUMBERS - 1)];
    if ((va.use == USE_LEAD) != (vb.use == USE_LEAD))
        return va.use == USE_LEAD;
    if (va.distinct_names != vb.distinct_names)
        return va.distinct_names > vb.distinct_names;
    if (va.pitched != vb.pitched)
        return va.pitched > vb.pitched;
    if (a.heard != b.heard)
        return a.heard > b.heard;
    return a.channel < b.channel;
}

// The melody stays on its channel while that channel plays a line; while its
// note is held (up to MELODY_HOLD_ROWS) no other channel takes it; once it
// rests, the best line starting a note takes it.
void melody_of_row(WALK *w, size_t from, size_t to, ROW_PARTS *row)
{
    std::vector<SONG_NOTE> &notes = *w->notes;
    int best = -1, same = -1;
    for (size_t k = from; k < to; k++) {
        const SONG_NOTE &n = notes[k];
        VOICE_USE use = use_of(*w, n);
        if (!is_line_note(n) || (use != USE_LEAD && use != USE_PAD))
            continue;
        if (n.channel == w->melody)
            same = (int)k;
        if (best < 0 || better_melody(*w, n, notes[best]))
            best = (int)k;
    }
    int pattern = notes[from].pattern, r = notes[from].row;
    bool held = w->melody != NO_PART_CHANNEL && w->melody_pattern == pattern && r < w->melody_end &&
                r - w->melody_start < MELODY_HOLD_ROWS;
    int chosen = best;
    if (same >= 0 && !(use_of(*w, notes[same]) == USE_PAD && use_of(*w, notes[best]) == USE_LEAD))
        chosen = same;
    else if (held)
        chosen = -1;
    if (chosen < 0)
        return;
    const SONG_NOTE &n = notes[chosen];
    w->melody = n.channel;
    w->melody_pattern = pattern;
    w->melody_start = r;
    w->melody_end = r + std::max<int>(n.length, 1);
    show(notes, chosen, PART_MELODY, row);
}

// A note with arpeggio commands; on the channel the arpeggios were on, else the first.
void arpeggio_of_row(WALK *w, size_t from, size_t to, ROW_PARTS *row)
{
    std::vector<SONG_NOTE> &notes = *w->notes;
    int best = -1;
    for (size_t k = from; k < to; k++)
        if (notes[k].arpeggio && !notes[k].drum && (best < 0 || notes[k].channel == w->arpeggio))
            best = (int)k;
    if (best >= 0)
        w->arpeggio = notes[best].channel;
    show(notes, best, PART_ARPEGGIO, row);
}

// Each part's note lasts to the part's next note in the pattern, or to its own end.
void fill_lengths(const MODULE *mod, SONG_PARTS *parts)
{
    for (size_t p = 0; p < parts->first_row.size(); p++) {
        int rows = module_pattern_rows(mod, (int)p);
        ROW_PARTS *first = &parts->rows[parts->first_row[p]];
        for (int part = 0; part < SCENE_PARTS; part++)
            for (int r = 0; r < rows; r++) {
                int ch = first[r].channel[part];
                if (ch == NO_PART_CHANNEL)
                    continue;
                int next = r + 1;
                while (next < rows && first[next].channel[part] == NO_PART_CHANNEL)
                    next++;
                int own = std::max<int>(module_cell(mod, (int)p, r, ch)->length, 1);
                first[r].length[part] = (unsigned short)std::min(next - r, own);
            }
    }
}

}  // namespace

DRUM_KIND drum_kind(const VOICE_PROFILE *profile, double frames_per_second)
{
    if (!profile || !profile->known)
        return DRUM_MIDDLE;
    if (profile->synthesised == SYNTHESISED_DRUM_LOW || profile->synthesised == SYNTHESISED_DRUM_HIGH)
        return profile->synthesised == SYNTHESISED_DRUM_LOW ? DRUM_LOW : DRUM_HIGH;
    if (profile->synthesised != NOT_SYNTHESISED)
        return DRUM_MIDDLE;
    if (voice_energy_below(profile, frames_per_second, DRUM_LOW_HZ) >= DRUM_LOW_SHARE)
        return DRUM_LOW;
    if (voice_centroid_hz(profile, frames_per_second) >= DRUM_HIGH_HZ)
        return DRUM_HIGH;
    return DRUM_MIDDLE;
}

void parts_by_note(const MODULE *mod, SONG_NOTES *song, const CHANNEL_ROLES *roles, SONG_PARTS *parts,
                   std::vector<VOICE_PARTS> *voices)
{
    std::vector<SONG_NOTE> &notes = song->notes;
    for (SONG_NOTE &n : notes)
        n.parts = 0;
    mark_arpeggios(mod, &notes);
    std::vector<VOICE_STATS> stats = voice_stats(notes, std::min(mod->channels, (int)MODULE_MOST_CHANNELS));
    judge_voices(mod, &stats);

    parts->by_channel = false;
    int held = std::min((int)mod->patterns.size(), (int)MODULE_MOST_PATTERNS);
    parts->first_row.assign(held, 0);
    size_t rows = 0;
    for (int p = 0; p < held; p++) {
        parts->first_row[p] = rows;
        rows += module_pattern_rows(mod, p);
    }
    ROW_PARTS empty;
    for (int part = 0; part < SCENE_PARTS; part++) {
        empty.channel[part] = NO_PART_CHANNEL;
        empty.length[part] = 0;
    }
    empty.drum_kinds = 0;
    parts->rows.assign(rows, empty);

    WALK w = {mod, &notes, &stats, &song->profiles, {}};
    for (size_t i = 0; i < notes.size();) {
        size_t end = row_end(notes, i);
        const SONG_NOTE &n = notes[i];
        if (n.pattern >= 0 && n.pattern < held && n.row < module_pattern_rows(mod, n.pattern)) {
            ROW_PARTS *row = &parts->rows[parts->first_row[n.pattern] + n.row];
            drums_of_row(&w, i, end, row);
            bass_of_row(&w, i, end, row);
            melody_of_row(&w, i, end, row);
            arpeggio_of_row(&w, i, end, row);
        }
        i = end;
    }
    fill_lengths(mod, parts);

    // The channel carrying most of each part's notes; a part without notes
    // keeps the channel the choice by channel gave it.
    uint32_t counts[SCENE_PARTS][MODULE_MOST_CHANNELS] = {};
    for (const SONG_NOTE &n : notes)
        for (int part = 0; part < SCENE_PARTS; part++)
            counts[part][n.channel] += (n.parts >> part) & 1;
    const int fallback[SCENE_PARTS] = {roles->bass, roles->drum, roles->arpeggio, roles->melody};
    for (int part = 0; part < SCENE_PARTS; part++) {
        int best = -1;
        for (int ch = 0; ch < MODULE_MOST_CHANNELS; ch++)
            if (counts[part][ch] && (best < 0 || counts[part][ch] > counts[part][best]))
                best = ch;
        parts->channel_of[part] = best >= 0 ? best : fallback[part];
    }

    voices->clear();
    std::vector<VOICE_PARTS> by_number(VOICE_NUMBERS, VOICE_PARTS{0, false, 0, {}, USE_NONE, NAN, 0});
    for (const SONG_NOTE &n : notes) {
        VOICE_PARTS &v = by_number[n.voice & (VOICE_NUMBERS - 1)];
        v.notes++;
        for (int part = 0; part < SCENE_PARTS; part++)
            v.shown[part] += (n.parts >> part) & 1;
    }
    for (int voice = 1; voice < VOICE_NUMBERS; voice++)
        if (by_number[voice].notes) {
            by_number[voice].voice = voice;
            const VOICE_STATS &v = stats[voice];
            by_number[voice].drum = v.use == USE_DRUM;
            by_number[voice].use = v.use;
            by_number[voice].median_heard = v.median - mod->middle_c;
            by_number[voice].chord_share = v.pitched ? (double)v.chorded / v.pitched : 0;
            voices->push_back(by_number[voice]);
        }
}
