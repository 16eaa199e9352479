// Channel analysis: one pass over the module's patterns that counts notes, note
// names, octaves, instruments and arpeggio commands per channel, marks each
// note's length in the analysis's copy of the cells, and then picks the bass,
// drum, arpeggio and melody channels from those counts.
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "analysis/song_analysis.h"
#include "analysis/role_choice.h"
#include "analysis/note_parts.h"
#include "analysis/parts.h"


int index_of_largest(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t v[4] = {a, b, c, d};
    int best = 0;
    for (int i = 1; i < 4; i++)
        if (v[i] > v[best])
            best = i;
    return best;
}

int index_of_smallest(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t v[4] = {a, b, c, d};
    int best = 0;
    for (int i = 1; i < 4; i++)
        if (v[i] < v[best])
            best = i;
    return best;
}

static int pattern_count(const MODULE *mod)
{
    int n = (int)mod->patterns.size();
    return n < MODULE_MOST_PATTERNS ? n : MODULE_MOST_PATTERNS;
}

static int channel_count(const MODULE *mod)
{
    return mod->channels < MODULE_MOST_CHANNELS ? mod->channels : MODULE_MOST_CHANNELS;
}

static void count_note(const MODULE *mod, CHANNEL_STATS *st, int p, int ch, const CELL *cell)
{
    st->note_counts[p][ch]++;
    st->note_counts[p][NOTE_COUNT_ALL_CHANNELS]++;
    st->note_counts[NOTE_COUNT_TOTALS][ch]++;
    st->note_counts[NOTE_COUNT_TOTALS][NOTE_COUNT_ALL_CHANNELS]++;
    st->note_names_used[ch][cell->note] = true;
    st->mean_octave[ch] += cell->octave;
    // Numbers past the module's instruments name nothing (a damaged file).
    if (cell->instrument <= mod->instrument_slots)
        st->instruments_used[ch][cell->instrument] = true;
}

// Counts one channel of one pattern and gives each of its notes its length:
// the rows to the channel's next note, or to the next cell that ends the
// note (off, cut, fade), or to the pattern's end.
static void scan_channel(const MODULE *mod, SONG_ANALYSIS *an, int p, int ch)
{
    int rows = module_pattern_rows(mod, p);
    CELL *sounding = nullptr;  // the note still playing, and its row
    int sounding_row = 0;
    CELL *pattern = marked_pattern_to_write(mod, &an->cells, p);
    for (int r = 0; r < rows; r++) {
        CELL *cell = pattern && ch < mod->channels ? pattern + (size_t)r * mod->channels + ch
                                                   : marked_cell_to_write(mod, &an->cells, p, r, ch);
        if (!cell)
            return;
        cell->length = 0;
        if ((cell_has_note(cell) || cell_ends_note(cell)) && sounding) {
            sounding->length = (unsigned short)(r - sounding_row);
            sounding = nullptr;
        }
        if (cell_has_note(cell)) {
            count_note(mod, &an->stats, p, ch, cell);
            sounding = cell;
            sounding_row = r;
        }
        if (module_cell_is_arpeggio(mod, cell))
            an->stats.arpeggio_cells[ch]++;
    }
    if (sounding)
        sounding->length = (unsigned short)(rows - sounding_row);
}

static void scan_patterns(const MODULE *mod, SONG_ANALYSIS *an)
{
    for (int p = 0; p < pattern_count(mod); p++)
        for (int ch = 0; ch < an->stats.channels; ch++)
            scan_channel(mod, an, p, ch);
}

static void count_distinct_instruments(CHANNEL_STATS *st)
{
    for (int ch = 0; ch < st->channels; ch++)
        for (int s = 0; s < INSTRUMENT_NUMBERS; s++)
            st->distinct_instruments[ch] += st->instruments_used[ch][s];
}

static void compute_means_and_names(CHANNEL_STATS *st)
{
    for (int ch = 0; ch < st->channels; ch++) {
        st->mean_octave[ch] *= 100;
        if (st->note_counts[NOTE_COUNT_TOTALS][ch])
            st->mean_octave[ch] /= st->note_counts[NOTE_COUNT_TOTALS][ch];
        for (int n = 0; n < NOTE_NAMES; n++)
            st->distinct_note_names[ch] += st->note_names_used[ch][n];
    }
}


uint64_t bit(int ch) { return (uint64_t)1 << ch; }


// --- Four channels: the two- and three-channel tables -----------------------

const uint32_t *totals(const CHANNEL_STATS *st) { return st->note_counts[NOTE_COUNT_TOTALS]; }

static void choose_bass_drum_arpeggio_of_four(const CHANNEL_STATS *st, ROLE_CHOICE *roles)
{
    const uint32_t *octave = st->mean_octave;
    const uint32_t *names = st->distinct_note_names;
    const uint32_t *arpeggios = st->arpeggio_cells;
    const uint32_t *instruments = st->distinct_instruments;
    roles->bass = index_of_smallest(octave[0], octave[1], octave[2], octave[3]);
    roles->drum = index_of_smallest(names[0], names[1], names[2], names[3]);
    roles->arpeggio = index_of_largest(arpeggios[0], arpeggios[1], arpeggios[2], arpeggios[3]);
    if (roles->drum == roles->bass)
        roles->drum = index_of_largest(instruments[0], instruments[1], instruments[2], instruments[3]);
}

bool taken(const ROLE_CHOICE *roles, int ch) { return roles->taken_channels & bit(ch); }

// With bass and drums on two different channels, the higher of the two free
// channels carries the arpeggios.
static void share_out_free_channels(ROLE_CHOICE *roles)
{
    if (roles->bass == roles->drum)
        return;
    for (int ch = 3; ch >= 0; ch--)
        if (!taken(roles, ch)) {
            roles->arpeggio = ch;
            return;
        }
}

// The melody goes to the lowest channel that carries no other role. Bass and
// drums may still share a channel here; the melody then still gets a channel
// of its own, since at most two are excluded.
static void choose_melody_of_four(ROLE_CHOICE *roles)
{
    roles->melody = 0;
    for (int ch = 3; ch >= 0; ch--)
        if (!taken(roles, ch) && ch != roles->arpeggio)
            roles->melody = ch;
}

static void assign_free_roles_of_four(const CHANNEL_STATS *st, ROLE_CHOICE *roles)
{
    const uint32_t *arpeggios = st->arpeggio_cells;
    bool no_arpeggios = !arpeggios[0] && !arpeggios[1] && !arpeggios[2] && !arpeggios[3];
    roles->taken_channels = bit(roles->bass) | bit(roles->drum);
    const char *message = "Arpeggios OK!\n";
    if (no_arpeggios) {
        message = "No arpeggios!\n";
        share_out_free_channels(roles);
    } else if (roles->arpeggio == roles->bass || roles->arpeggio == roles->drum) {
        message = "Arpeggio bass/perc!\n";
        share_out_free_channels(roles);
    } else {
        roles->taken_channels |= bit(roles->arpeggio);
    }
    choose_melody_of_four(roles);
    roles->choice_case = message;
}

static void choose_roles_of_four(const CHANNEL_STATS *st, ROLE_CHOICE *roles)
{
    choose_bass_drum_arpeggio_of_four(st, roles);
    assign_free_roles_of_four(st, roles);
    const uint32_t *t = totals(st);
    roles->most_notes = index_of_largest(t[0], t[1], t[2], t[3]);
    roles->fewest_notes = index_of_smallest(t[0], t[1], t[2], t[3]);
}

// --- Any other channel count: the same rules among the channels with notes ---

// The channels that hold at least one note, in channel order.
std::vector<int> candidates(const CHANNEL_STATS *st)
{
    std::vector<int> list;
    for (int ch = 0; ch < st->channels; ch++)
        if (totals(st)[ch])
            list.push_back(ch);
    return list;
}

// The first channel of `list` whose value no later one beats (strictly
// smaller or larger); 0 for an empty list.
int lowest_of(const std::vector<int> &list, const uint32_t *value)
{
    int best = list.empty() ? 0 : list[0];
    for (int ch : list)
        if (value[ch] < value[best])
            best = ch;
    return best;
}

int highest_of(const std::vector<int> &list, const uint32_t *value)
{
    int best = list.empty() ? 0 : list[0];
    for (int ch : list)
        if (value[ch] > value[best])
            best = ch;
    return best;
}

// True when channel a makes the better melody than b: more distinct note
// names, then more notes, then the lower number.
static bool better_melody(const CHANNEL_STATS *st, int a, int b)
{
    const uint32_t *names = st->distinct_note_names;
    if (names[a] != names[b])
        return names[a] > names[b];
    if (totals(st)[a] != totals(st)[b])
        return totals(st)[a] > totals(st)[b];
    return a < b;
}

// The candidates in melody order, those not taken first; the taken ones
// follow, so that roles share channels only when too few are left.
static std::vector<int> melody_order(const CHANNEL_STATS *st, const std::vector<int> &list, const ROLE_CHOICE *roles)
{
    std::vector<int> order;
    for (bool want_taken : {false, true}) {
        size_t from = order.size();
        for (int ch : list)
            if (taken(roles, ch) == want_taken)
                order.push_back(ch);
        for (size_t i = from; i < order.size(); i++)  // insertion sort: a few dozen channels at most
            for (size_t j = i; j > from && better_melody(st, order[j], order[j - 1]); j--)
                std::swap(order[j], order[j - 1]);
    }
    return order;
}

static void choose_roles_of_any_count(const CHANNEL_STATS *st, ROLE_CHOICE *roles)
{
    std::vector<int> list = candidates(st);
    const uint32_t *arpeggios = st->arpeggio_cells;
    roles->bass = lowest_of(list, st->mean_octave);
    roles->drum = lowest_of(list, st->distinct_note_names);
    roles->arpeggio = highest_of(list, arpeggios);
    if (roles->drum == roles->bass)
        roles->drum = highest_of(list, st->distinct_instruments);

    roles->taken_channels = bit(roles->bass) | bit(roles->drum);
    const char *message = "Arpeggios OK!\n";
    bool arpeggio_stands = false;  // the channel of the most commands keeps the role
    if (list.empty() || !arpeggios[roles->arpeggio]) {
        message = "No arpeggios!\n";
    } else if (roles->arpeggio == roles->bass || roles->arpeggio == roles->drum) {
        message = "Arpeggio bass/perc!\n";
    } else {
        roles->taken_channels |= bit(roles->arpeggio);
        arpeggio_stands = true;
    }
    // Without a channel of its own for the arpeggios, they go to the next
    // candidate after the melody's.
    std::vector<int> order = melody_order(st, list, roles);
    roles->melody = order.empty() ? 0 : order[0];
    if (!arpeggio_stands)
        roles->arpeggio = order.size() > 1 ? order[1] : roles->melody;
    roles->choice_case = message;
    roles->most_notes = highest_of(list, totals(st));
    roles->fewest_notes = lowest_of(list, totals(st));
}

// --- The status line's channels ----------------------------------------------

// Four channels show all four, fewer show all they have; more show the
// channels with roles and, up to four, those with the most notes.
static void choose_status_channels(const CHANNEL_STATS *st, const ROLE_CHOICE *roles, CHANNEL_ROLES *out)
{
    int channels = st->channels;
    uint64_t shown = 0;
    if (channels <= STATUS_CHANNELS) {
        for (int ch = 0; ch < channels; ch++)
            shown |= bit(ch);
    } else {
        shown = bit(roles->bass) | bit(roles->drum) | bit(roles->arpeggio) | bit(roles->melody);
        while (__builtin_popcountll(shown) < STATUS_CHANNELS) {
            int busiest = -1;
            for (int ch = 0; ch < channels; ch++)
                if (!(shown & bit(ch)) && (busiest < 0 || totals(st)[ch] > totals(st)[busiest]))
                    busiest = ch;
            shown |= bit(busiest);
        }
    }
    out->status_channel_count = 0;
    for (int ch = 0; ch < channels; ch++)
        if (shown & bit(ch))
            out->status_channels[out->status_channel_count++] = (unsigned char)ch;
}

static void store_roles(const CHANNEL_STATS *st, const ROLE_CHOICE *roles, CHANNEL_ROLES *out)
{
    out->bass = (unsigned char)roles->bass;
    out->arpeggio = (unsigned char)roles->arpeggio;
    out->drum = (unsigned char)roles->drum;
    out->melody = (unsigned char)roles->melody;
    out->most_notes = (unsigned char)roles->most_notes;
    out->fewest_notes = (unsigned char)roles->fewest_notes;
    choose_status_channels(st, roles, out);
}

void analysis_run(const MODULE *mod, SONG_ANALYSIS *an, PARTS_CHOICE parts)
{
    // The notes and the marked cells keep the room they had: analysing
    // again fills them without allocating and touching fresh memory.
    std::vector<SONG_NOTE> notes = std::move(an->notes.notes);
    std::vector<CELL> cells = std::move(an->cells);
    *an = SONG_ANALYSIS{};
    notes.clear();
    an->notes.notes = std::move(notes);
    an->cells = std::move(cells);
    an->cells.assign(mod->cells.begin(), mod->cells.end());
    an->stats.channels = channel_count(mod);
    an->patterns_scanned = pattern_count(mod);
    scan_patterns(mod, an);
    count_distinct_instruments(&an->stats);
    compute_means_and_names(&an->stats);

    bool table = an->stats.channels == 4 && module_notation(mod) == NOTATION_MOD && parts == PARTS_TABLE;
    if (!table)
        channel_sound_measure(mod, &an->cells, &an->sound, &an->notes);
    ROLE_CHOICE roles = {};
    if (table || (an->stats.channels == 4 && !an->sound.profiled))
        choose_roles_of_four(&an->stats, &roles);
    else if (an->sound.profiled)
        choose_roles_by_sound(&an->stats, &an->sound, &roles);
    else
        choose_roles_of_any_count(&an->stats, &roles);
    store_roles(&an->stats, &roles, &an->roles);
    // Heard voices give the parts note by note; the report's role lines then
    // name the channel carrying most of each part, while the roles keep the
    // channels chosen one per part.
    if (!table && an->sound.profiled) {
        parts_by_note(mod, an->cells, &an->notes, &an->roles, &an->parts, &an->voices);
        roles.bass = an->parts.channel_of[PART_BASS];
        roles.drum = an->parts.channel_of[PART_DRUMS];
        roles.arpeggio = an->parts.channel_of[PART_ARPEGGIO];
        roles.melody = an->parts.channel_of[PART_MELODY];
    } else {
        parts_by_channel(mod, &an->roles, &an->parts);
    }
    an->reported = roles;
}
