// The parts note by note. Each voice is first judged over the whole song (a
// drum, a bass, a lead or a pad: chords and held notes), then the rows are
// walked in the order the song plays them and each part takes, on each row,
// the note that carries it there, whichever channel plays it.
#include "analysis/note_parts.h"
#include "analysis/voice_use.h"

#include <algorithm>
#include <cmath>

namespace {

// The melody waits this long on its channel's held note before another takes it.
enum { MELODY_HOLD_ROWS = 4 };

// A note's cell holds an arpeggio command, or its channel's cells do while it sounds.
void mark_arpeggios(const MODULE *mod, std::vector<SONG_NOTE> *notes)
{
    // The notes come pattern by pattern: each pattern's cells are found once.
    int walked = -1;
    const CELL *pattern = nullptr;
    for (SONG_NOTE &n : *notes) {
        int last = std::min(n.row + std::max<int>(n.length, 1), module_pattern_rows(mod, n.pattern));
        if (n.pattern != walked)
            pattern = module_pattern_cells(mod, walked = n.pattern);
        bool direct = pattern && n.row >= 0 && n.channel >= 0 && n.channel < mod->channels;
        for (int r = n.row; r < last && !n.arpeggio; r++)
            n.arpeggio = module_cell_is_arpeggio(mod, direct ? pattern + (size_t)r * mod->channels + n.channel
                                                              : module_cell(mod, n.pattern, r, n.channel));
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

// A note the melody can take: a lead's or a pad's, of a line.
bool melody_candidate(const WALK &w, const SONG_NOTE &n)
{
    VOICE_USE use = use_of(w, n);
    return is_line_note(n) && (use == USE_LEAD || use == USE_PAD);
}

// True when the melody, its note held, starts one again by the end of its
// hold without the rows from `to` on: its own channel or another line starts
// a note in the same pattern by melody_start + MELODY_HOLD_ROWS, where the
// hold has run out at the latest.
bool restarts_within_hold(const WALK &w, size_t to)
{
    const std::vector<SONG_NOTE> &notes = *w.notes;
    for (size_t k = to; k < notes.size(); k++) {
        const SONG_NOTE &n = notes[k];
        if (n.pattern != w.melody_pattern || n.row > w.melody_start + MELODY_HOLD_ROWS)
            return false;
        if (melody_candidate(w, n))
            return true;
    }
    return false;
}

// The melody stays on its channel while that channel plays a line; while its
// note is held (up to MELODY_HOLD_ROWS) no other channel takes it, unless
// the hold would pass with no note of the melody started: then the last note
// starting elsewhere within the hold takes it, so that where the music starts
// notes the melody does too. Once it rests, the best line starting a note
// takes it.
void melody_of_row(WALK *w, size_t from, size_t to, ROW_PARTS *row)
{
    std::vector<SONG_NOTE> &notes = *w->notes;
    int best = -1, same = -1;
    for (size_t k = from; k < to; k++) {
        const SONG_NOTE &n = notes[k];
        if (!melody_candidate(*w, n))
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
    else if (held && (best < 0 || restarts_within_hold(*w, to)))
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
void fill_lengths(const MODULE *mod, const std::vector<CELL> &cells, SONG_PARTS *parts)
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
                int own = std::max<int>(marked_cell(mod, cells, (int)p, r, ch)->length, 1);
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

void parts_by_note(const MODULE *mod, const std::vector<CELL> &cells, SONG_NOTES *song, const CHANNEL_ROLES *roles,
                   SONG_PARTS *parts, std::vector<VOICE_PARTS> *voices)
{
    std::vector<SONG_NOTE> &notes = song->notes;
    for (SONG_NOTE &n : notes)
        n.parts = 0;
    mark_arpeggios(mod, &notes);
    std::vector<VOICE_STATS> stats = voice_stats(notes, std::min(mod->channels, (int)MODULE_MOST_CHANNELS));
    // A tuned kick's notes are drums: the voices are judged again without
    // them among the lines.
    std::vector<bool> kicks = tuned_kicks(mod, stats);
    if (std::find(kicks.begin(), kicks.end(), true) != kicks.end()) {
        for (SONG_NOTE &n : notes)
            if (kicks[n.voice & (VOICE_NUMBERS - 1)])
                n.drum = true;
        stats = voice_stats(notes, std::min(mod->channels, (int)MODULE_MOST_CHANNELS));
    }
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
    fill_lengths(mod, cells, parts);

    // The channel carrying most of each part's notes; a part without notes
    // keeps the channel the choice by channel gave it.
    // Each voice's notes and those each part shows are counted on the way.
    uint32_t counts[SCENE_PARTS][MODULE_MOST_CHANNELS] = {};
    std::vector<VOICE_PARTS> by_number(VOICE_NUMBERS, VOICE_PARTS{0, 0, {}, USE_NONE, NAN, 0, 0, 0, 0, 0});
    for (const SONG_NOTE &n : notes) {
        VOICE_PARTS &v = by_number[n.voice & (VOICE_NUMBERS - 1)];
        v.notes++;
        for (int part = 0; part < SCENE_PARTS; part++) {
            counts[part][n.channel] += (n.parts >> part) & 1;
            v.shown[part] += (n.parts >> part) & 1;
        }
    }
    const int fallback[SCENE_PARTS] = {roles->bass, roles->drum, roles->arpeggio, roles->melody};
    for (int part = 0; part < SCENE_PARTS; part++) {
        int best = -1;
        for (int ch = 0; ch < MODULE_MOST_CHANNELS; ch++)
            if (counts[part][ch] && (best < 0 || counts[part][ch] > counts[part][best]))
                best = ch;
        parts->channel_of[part] = best >= 0 ? best : fallback[part];
    }

    voices->clear();
    for (int voice = 1; voice < VOICE_NUMBERS; voice++)
        if (by_number[voice].notes) {
            by_number[voice].voice = voice;
            const VOICE_STATS &v = stats[voice];
            by_number[voice].use = v.use;
            by_number[voice].median_heard = v.median - mod->middle_c;
            by_number[voice].chord_share = v.pitched ? (double)v.chorded / v.pitched : 0;
            by_number[voice].lowest_share = v.pitched ? (double)v.lowest / v.pitched : 0;
            by_number[voice].beat_share = v.pitched ? (double)v.on_beat / v.pitched : 0;
            by_number[voice].harmony_share = v.accompanied ? (double)v.in_harmony / v.accompanied : 0;
            by_number[voice].pitches = pitches_played(v);
            voices->push_back(by_number[voice]);
        }
}
