// The choice of the channels by how they sound: for any module but a
// four-channel MOD whose voices are profiled.
#include <vector>

#include "analysis/analysis.h"
#include "analysis/role_choice.h"

namespace {

// What the choice by sound reads.
struct CHOICE_INPUT {
    const CHANNEL_STATS *st;
    const CHANNEL_SOUND *sound;
};

// Thresholds of the choice by sound; docs/parts.md states them.
enum {
    LINE_LEAST_NOTES = 8,    // a channel carries a line with at least this many pitched notes...
    LINE_ROWS_PER_NOTE = 32  // ...and one for every 32 rows of the song's patterns (a bass of long
                             // notes carries a line however busy the strings beside it)
};

bool mostly_percussive(const CHOICE_INPUT &in, int ch)
{
    return in.sound->percussive_notes[ch] > 0 && 2 * in.sound->percussive_notes[ch] >= totals(in.st)[ch];
}

// True when channel ch carries a line: LINE_LEAST_NOTES pitched notes, one
// for every LINE_ROWS_PER_NOTE rows, and fewer drum notes than half its notes.
bool carries_line(const CHOICE_INPUT &in, int ch)
{
    uint64_t pitched = in.sound->pitched_notes[ch];
    return !mostly_percussive(in, ch) && pitched >= LINE_LEAST_NOTES && pitched * LINE_ROWS_PER_NOTE >= in.sound->rows;
}

// The candidates not yet taken; all of them when every one is taken.
std::vector<int> free_candidates(const std::vector<int> &list, const ROLE_CHOICE *roles)
{
    std::vector<int> free;
    for (int ch : list)
        if (!taken(roles, ch))
            free.push_back(ch);
    return free.empty() ? list : free;
}

// Drums: among the channels whose notes are at least half drums, the one
// with the most drum notes on the beat rows (a kick and a snare keep the beat
// grid, where a hat or an effect played as a drum fills the rows between or
// wanders off it); without such a channel, the busiest channel (the drum
// sprites then at least beat with the music).
int drum_by_sound(const CHOICE_INPUT &in, const std::vector<int> &list)
{
    const uint32_t *drums = in.sound->beat_drum_notes;
    int best = -1;
    for (int ch : list)
        if (mostly_percussive(in, ch) && (best < 0 || drums[ch] > drums[best] ||
                                      (drums[ch] == drums[best] && in.sound->percussive_notes[ch] >
                                                                       in.sound->percussive_notes[best])))
            best = ch;
    return best >= 0 ? best : highest_of(list, totals(in.st));
}

// Bass: the channel with the lowest lower quartile of heard notes (a bass line
// dips lowest, where a pad or a melody may share its median) among those that
// carry a line; failing that, among all with pitched notes; failing that, the
// first.
int bass_by_sound(const CHOICE_INPUT &in, const std::vector<int> &list)
{
    const uint32_t *pitched = in.sound->pitched_notes;
    const int32_t *low = in.sound->low_heard_note;
    for (bool need_line : {true, false}) {
        int best = -1;
        for (int ch : list) {
            if (low[ch] == NO_HEARD_NOTE || (need_line && !carries_line(in, ch)))
                continue;
            if (best < 0 || low[ch] < low[best] || (low[ch] == low[best] && pitched[ch] > pitched[best]))
                best = ch;
        }
        if (best >= 0)
            return best;
    }
    return list.empty() ? 0 : list[0];
}

// True when channel a makes the better melody than b by what is heard: more
// heard note names, then more pitched notes, then more notes, then the lower
// number.
bool better_heard_melody(const CHOICE_INPUT &in, int a, int b)
{
    const uint32_t *names = in.sound->distinct_heard_names, *pitched = in.sound->pitched_notes;
    if (names[a] != names[b])
        return names[a] > names[b];
    if (pitched[a] != pitched[b])
        return pitched[a] > pitched[b];
    if (totals(in.st)[a] != totals(in.st)[b])
        return totals(in.st)[a] > totals(in.st)[b];
    return a < b;
}

// The melody: the best by better_heard_melody among the channels that carry
// a line, or among all when none does.
int melody_by_sound(const CHOICE_INPUT &in, const std::vector<int> &list)
{
    int best = -1;
    for (bool need_line : {true, false}) {
        for (int ch : list)
            if ((!need_line || carries_line(in, ch)) && (best < 0 || better_heard_melody(in, ch, best)))
                best = ch;
        if (best >= 0)
            return best;
    }
    return list.empty() ? 0 : list[0];
}

// Drums first, then the bass, the melody and the arpeggios, each from the
// channels with notes that no role has taken yet, so that two roles share a
// channel only when no free one is left. The arpeggios go to the free channel
// with the most arpeggio commands, or without any, to the next best melody.
}  // namespace

void choose_roles_by_sound(const CHANNEL_STATS *st, const CHANNEL_SOUND *sound, ROLE_CHOICE *roles)
{
    const CHOICE_INPUT in = {st, sound};
    std::vector<int> list = candidates(in.st);
    roles->drum = drum_by_sound(in, list);
    roles->taken_channels = bit(roles->drum);
    roles->bass = bass_by_sound(in, free_candidates(list, roles));
    roles->taken_channels |= bit(roles->bass);
    roles->melody = melody_by_sound(in, free_candidates(list, roles));
    roles->taken_channels |= bit(roles->melody);
    std::vector<int> rest = free_candidates(list, roles);
    int arpeggio = rest.empty() ? -1 : highest_of(rest, in.st->arpeggio_cells);
    const char *message = "Arpeggios OK!\n";
    if (arpeggio < 0 || !in.st->arpeggio_cells[arpeggio]) {
        message = "No arpeggios!\n";
        arpeggio = melody_by_sound(in, rest);
    }
    roles->arpeggio = list.empty() ? 0 : arpeggio;
    roles->taken_channels |= bit(roles->arpeggio);
    roles->choice_case = message;
    roles->most_notes = highest_of(list, totals(in.st));
    roles->fewest_notes = lowest_of(list, totals(in.st));
}

