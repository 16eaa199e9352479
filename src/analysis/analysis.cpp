// Channel analysis: one pass over the module's patterns that counts notes, note
// names, octaves, instruments and arpeggio commands per channel, stores each
// note's length into its cell, and then picks the bass, drum, arpeggio and
// melody channels from those counts.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"

// Where the report of the run in progress goes; NULL for none.
static FILE *report_stream;

__attribute__((format(printf, 1, 2))) static void report(const char *format, ...)
{
    if (!report_stream)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(report_stream, format, args);
    va_end(args);
}

CHANNEL_STATS channel_stats;
CHANNEL_ROLES channel_roles;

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

static void clear_statistics(int channels)
{
    memset(&channel_stats, 0, sizeof channel_stats);
    channel_stats.channels = channels;
}

static void count_note(const MODULE *mod, int p, int ch, const CELL *cell)
{
    channel_stats.note_counts[p][ch]++;
    channel_stats.note_counts[p][NOTE_COUNT_ALL_CHANNELS]++;
    channel_stats.note_counts[NOTE_COUNT_TOTALS][ch]++;
    channel_stats.note_counts[NOTE_COUNT_TOTALS][NOTE_COUNT_ALL_CHANNELS]++;
    channel_stats.note_names_used[ch][cell->note] = true;
    channel_stats.mean_octave[ch] += cell->octave;
    // Numbers past the module's instruments name nothing (a damaged file).
    if (cell->instrument <= mod->instrument_slots)
        channel_stats.instruments_used[ch][cell->instrument] = true;
}

// Counts one channel of one pattern and gives each of its notes its length:
// the rows to the channel's next note, or to the next cell that ends the
// note (off, cut, fade), or to the pattern's end.
static void scan_channel(MODULE *mod, int p, int ch)
{
    int rows = module_pattern_rows(mod, p);
    CELL *sounding = nullptr;  // the note still playing, and its row
    int sounding_row = 0;
    for (int r = 0; r < rows; r++) {
        CELL *cell = module_cell_to_write(mod, p, r, ch);
        if (!cell)
            return;
        cell->length = 0;
        if ((cell_has_note(cell) || cell_ends_note(cell)) && sounding) {
            sounding->length = (unsigned short)(r - sounding_row);
            sounding = nullptr;
        }
        if (cell_has_note(cell)) {
            count_note(mod, p, ch, cell);
            sounding = cell;
            sounding_row = r;
        }
        if (module_cell_is_arpeggio(mod, cell))
            channel_stats.arpeggio_cells[ch]++;
    }
    if (sounding)
        sounding->length = (unsigned short)(rows - sounding_row);
}

static void scan_patterns(MODULE *mod)
{
    int channels = channel_stats.channels;
    for (int p = 0; p < pattern_count(mod); p++) {
        report("Pt:%2i\t", p);
        for (int ch = 0; ch < channels; ch++) {
            scan_channel(mod, p, ch);
            report("%i:%2i\t", ch, (int)channel_stats.note_counts[p][ch]);
        }
        report("Total:%i\n", (int)channel_stats.note_counts[p][NOTE_COUNT_ALL_CHANNELS]);
    }
}

static void count_distinct_instruments()
{
    for (int ch = 0; ch < channel_stats.channels; ch++)
        for (int s = 0; s < INSTRUMENT_NUMBERS; s++)
            channel_stats.distinct_instruments[ch] += channel_stats.instruments_used[ch][s];
    report("OK!\n");
}

static void compute_means_and_names()
{
    for (int ch = 0; ch < channel_stats.channels; ch++) {
        channel_stats.mean_octave[ch] *= 100;
        if (channel_stats.note_counts[NOTE_COUNT_TOTALS][ch])
            channel_stats.mean_octave[ch] /= channel_stats.note_counts[NOTE_COUNT_TOTALS][ch];
        for (int n = 0; n < NOTE_NAMES; n++)
            channel_stats.distinct_note_names[ch] += channel_stats.note_names_used[ch][n];
    }
    report("OK!\n");
}

// The roles while they are being chosen.
struct ROLE_CHOICE {
    int bass, drum, arpeggio, melody, most_notes, fewest_notes;
    uint64_t taken_channels;  // bit 1 << ch for every channel already taken
};

static uint64_t bit(int ch) { return (uint64_t)1 << ch; }

static void report_case_and_flags(const char *message, const ROLE_CHOICE *roles)
{
    report("%s", message);
    report("Chanflags:%llX\n", (unsigned long long)roles->taken_channels);
}

// --- Four channels: the two- and three-channel tables -----------------------

static const uint32_t *totals() { return channel_stats.note_counts[NOTE_COUNT_TOTALS]; }

static void choose_bass_drum_arpeggio_of_four(ROLE_CHOICE *roles)
{
    const uint32_t *octave = channel_stats.mean_octave;
    const uint32_t *names = channel_stats.distinct_note_names;
    const uint32_t *arpeggios = channel_stats.arpeggio_cells;
    const uint32_t *instruments = channel_stats.distinct_instruments;
    roles->bass = index_of_smallest(octave[0], octave[1], octave[2], octave[3]);
    roles->drum = index_of_smallest(names[0], names[1], names[2], names[3]);
    roles->arpeggio = index_of_largest(arpeggios[0], arpeggios[1], arpeggios[2], arpeggios[3]);
    if (roles->drum == roles->bass)
        roles->drum = index_of_largest(instruments[0], instruments[1], instruments[2], instruments[3]);
    report("OK!\n");
}

static bool taken(const ROLE_CHOICE *roles, int ch) { return roles->taken_channels & bit(ch); }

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

static void assign_free_roles_of_four(ROLE_CHOICE *roles)
{
    const uint32_t *arpeggios = channel_stats.arpeggio_cells;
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
    report_case_and_flags(message, roles);
}

static void choose_roles_of_four(ROLE_CHOICE *roles)
{
    choose_bass_drum_arpeggio_of_four(roles);
    assign_free_roles_of_four(roles);
    const uint32_t *t = totals();
    roles->most_notes = index_of_largest(t[0], t[1], t[2], t[3]);
    roles->fewest_notes = index_of_smallest(t[0], t[1], t[2], t[3]);
}

// --- Any other channel count: the same rules among the channels with notes ---

// The channels that hold at least one note, in channel order.
static std::vector<int> candidates()
{
    std::vector<int> list;
    for (int ch = 0; ch < channel_stats.channels; ch++)
        if (totals()[ch])
            list.push_back(ch);
    return list;
}

// The first channel of `list` whose value no later one beats (strictly
// smaller or larger); 0 for an empty list.
static int lowest_of(const std::vector<int> &list, const uint32_t *value)
{
    int best = list.empty() ? 0 : list[0];
    for (int ch : list)
        if (value[ch] < value[best])
            best = ch;
    return best;
}

static int highest_of(const std::vector<int> &list, const uint32_t *value)
{
    int best = list.empty() ? 0 : list[0];
    for (int ch : list)
        if (value[ch] > value[best])
            best = ch;
    return best;
}

// True when channel a makes the better melody than b: more distinct note
// names, then more notes, then the lower number.
static bool better_melody(int a, int b)
{
    const uint32_t *names = channel_stats.distinct_note_names;
    if (names[a] != names[b])
        return names[a] > names[b];
    if (totals()[a] != totals()[b])
        return totals()[a] > totals()[b];
    return a < b;
}

// The candidates in melody order, those not taken first; the taken ones
// follow, so that roles share channels only when too few are left.
static std::vector<int> melody_order(const std::vector<int> &list, const ROLE_CHOICE *roles)
{
    std::vector<int> order;
    for (bool want_taken : {false, true}) {
        size_t from = order.size();
        for (int ch : list)
            if (taken(roles, ch) == want_taken)
                order.push_back(ch);
        for (size_t i = from; i < order.size(); i++)  // insertion sort: a few dozen channels at most
            for (size_t j = i; j > from && better_melody(order[j], order[j - 1]); j--)
                std::swap(order[j], order[j - 1]);
    }
    return order;
}

static void choose_roles_of_any_count(ROLE_CHOICE *roles)
{
    std::vector<int> list = candidates();
    const uint32_t *arpeggios = channel_stats.arpeggio_cells;
    roles->bass = lowest_of(list, channel_stats.mean_octave);
    roles->drum = lowest_of(list, channel_stats.distinct_note_names);
    roles->arpeggio = highest_of(list, arpeggios);
    if (roles->drum == roles->bass)
        roles->drum = highest_of(list, channel_stats.distinct_instruments);
    report("OK!\n");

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
    std::vector<int> order = melody_order(list, roles);
    roles->melody = order.empty() ? 0 : order[0];
    if (!arpeggio_stands)
        roles->arpeggio = order.size() > 1 ? order[1] : roles->melody;
    report_case_and_flags(message, roles);
    roles->most_notes = highest_of(list, totals());
    roles->fewest_notes = lowest_of(list, totals());
}

// --- Any module but a four-channel MOD, with voices profiled: by sound ------

// Thresholds of the choice by sound; docs/parts.md states them.
enum {
    LINE_LEAST_NOTES = 8,    // a channel carries a line with at least this many pitched notes...
    LINE_ROWS_PER_NOTE = 32  // ...and one for every 32 rows of the song's patterns (a bass of long
                             // notes carries a line however busy the strings beside it)
};

static bool mostly_percussive(int ch)
{
    return channel_sound.percussive_notes[ch] > 0 && 2 * channel_sound.percussive_notes[ch] >= totals()[ch];
}

// True when channel ch carries a line: LINE_LEAST_NOTES pitched notes, one
// for every LINE_ROWS_PER_NOTE rows, and fewer drum notes than half its notes.
static bool carries_line(int ch)
{
    uint64_t pitched = channel_sound.pitched_notes[ch];
    return !mostly_percussive(ch) && pitched >= LINE_LEAST_NOTES && pitched * LINE_ROWS_PER_NOTE >= channel_sound.rows;
}

// The candidates not yet taken; all of them when every one is taken.
static std::vector<int> free_candidates(const std::vector<int> &list, const ROLE_CHOICE *roles)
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
static int drum_by_sound(const std::vector<int> &list)
{
    const uint32_t *drums = channel_sound.beat_drum_notes;
    int best = -1;
    for (int ch : list)
        if (mostly_percussive(ch) && (best < 0 || drums[ch] > drums[best] ||
                                      (drums[ch] == drums[best] && channel_sound.percussive_notes[ch] >
                                                                       channel_sound.percussive_notes[best])))
            best = ch;
    return best >= 0 ? best : highest_of(list, totals());
}

// Bass: the channel with the lowest lower quartile of heard notes (a bass line
// dips lowest, where a pad or a melody may share its median) among those that
// carry a line; failing that, among all with pitched notes; failing that, the
// first.
static int bass_by_sound(const std::vector<int> &list)
{
    const uint32_t *pitched = channel_sound.pitched_notes;
    const int32_t *low = channel_sound.low_heard_note;
    for (bool need_line : {true, false}) {
        int best = -1;
        for (int ch : list) {
            if (low[ch] == NO_HEARD_NOTE || (need_line && !carries_line(ch)))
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
static bool better_heard_melody(int a, int b)
{
    const uint32_t *names = channel_sound.distinct_heard_names, *pitched = channel_sound.pitched_notes;
    if (names[a] != names[b])
        return names[a] > names[b];
    if (pitched[a] != pitched[b])
        return pitched[a] > pitched[b];
    if (totals()[a] != totals()[b])
        return totals()[a] > totals()[b];
    return a < b;
}

// The melody: the best by better_heard_melody among the channels that carry
// a line, or among all when none does.
static int melody_by_sound(const std::vector<int> &list)
{
    int best = -1;
    for (bool need_line : {true, false}) {
        for (int ch : list)
            if ((!need_line || carries_line(ch)) && (best < 0 || better_heard_melody(ch, best)))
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
static void choose_roles_by_sound(ROLE_CHOICE *roles)
{
    std::vector<int> list = candidates();
    roles->drum = drum_by_sound(list);
    roles->taken_channels = bit(roles->drum);
    roles->bass = bass_by_sound(free_candidates(list, roles));
    roles->taken_channels |= bit(roles->bass);
    roles->melody = melody_by_sound(free_candidates(list, roles));
    roles->taken_channels |= bit(roles->melody);
    std::vector<int> rest = free_candidates(list, roles);
    int arpeggio = rest.empty() ? -1 : highest_of(rest, channel_stats.arpeggio_cells);
    const char *message = "Arpeggios OK!\n";
    if (arpeggio < 0 || !channel_stats.arpeggio_cells[arpeggio]) {
        message = "No arpeggios!\n";
        arpeggio = melody_by_sound(rest);
    }
    roles->arpeggio = list.empty() ? 0 : arpeggio;
    roles->taken_channels |= bit(roles->arpeggio);
    report("OK!\n");
    report_case_and_flags(message, roles);
    roles->most_notes = highest_of(list, totals());
    roles->fewest_notes = lowest_of(list, totals());
}

// --- The status line's channels ----------------------------------------------

// Four channels show all four, fewer show all they have; more show the
// channels with roles and, up to four, those with the most notes.
static void choose_status_channels(const ROLE_CHOICE *roles)
{
    int channels = channel_stats.channels;
    uint64_t shown = 0;
    if (channels <= STATUS_CHANNELS) {
        for (int ch = 0; ch < channels; ch++)
            shown |= bit(ch);
    } else {
        shown = bit(roles->bass) | bit(roles->drum) | bit(roles->arpeggio) | bit(roles->melody);
        while (__builtin_popcountll(shown) < STATUS_CHANNELS) {
            int busiest = -1;
            for (int ch = 0; ch < channels; ch++)
                if (!(shown & bit(ch)) && (busiest < 0 || totals()[ch] > totals()[busiest]))
                    busiest = ch;
            shown |= bit(busiest);
        }
    }
    channel_roles.status_channel_count = 0;
    for (int ch = 0; ch < channels; ch++)
        if (shown & bit(ch))
            channel_roles.status_channels[channel_roles.status_channel_count++] = (unsigned char)ch;
}

static void store_roles(const ROLE_CHOICE *roles)
{
    channel_roles.bass = (unsigned char)roles->bass;
    channel_roles.arpeggio = (unsigned char)roles->arpeggio;
    channel_roles.drum = (unsigned char)roles->drum;
    channel_roles.melody = (unsigned char)roles->melody;
    channel_roles.most_notes = (unsigned char)roles->most_notes;
    channel_roles.fewest_notes = (unsigned char)roles->fewest_notes;
    choose_status_channels(roles);
}

// "Label:" and each channel's value as "\tN:value".
static void print_channel_line(const char *label, const uint32_t *v)
{
    report("%s:", label);
    for (int ch = 0; ch < channel_stats.channels; ch++)
        report("\t%i:%i", ch, (int)v[ch]);
    report("\n");
}

// A heard note number as "C#3" in the module's numbering, "E-1" below
// C-0; "--" for none.
static void format_heard_note(char *out, size_t size, int32_t note)
{
    if (note == NO_HEARD_NOTE) {
        snprintf(out, size, "--");
        return;
    }
    int32_t name = (note % NOTE_NAMES + NOTE_NAMES) % NOTE_NAMES;
    snprintf(out, size, "%s%i", note_names[name], (int)((note - name) / NOTE_NAMES));
}

// One line per channel with what the choice by sound used.
static void print_sound_lines()
{
    for (int ch = 0; ch < channel_stats.channels; ch++) {
        uint32_t notes = totals()[ch];
        char median[16], low[16];
        format_heard_note(median, sizeof median, channel_sound.median_heard_note[ch]);
        format_heard_note(low, sizeof low, channel_sound.low_heard_note[ch]);
        report("Channel %i sound: percussive %u%%, median heard note %s, lower quartile %s, notes %u\n", ch,
               notes ? (unsigned)(100 * (uint64_t)channel_sound.percussive_notes[ch] / notes) : 0u, median, low,
               (unsigned)notes);
    }
}

static void print_report(const ROLE_CHOICE *roles)
{
    report("Bass channel: %i\nDrum channel: %i\nArpeggio channel: %i\nMelody channel: %i\n"
           "Min channel: %i\nMax channel: %i\n",
           roles->bass, roles->drum, roles->arpeggio, roles->melody, roles->fewest_notes, roles->most_notes);
    report("\nOverall notes: %i\n", (int)channel_stats.note_counts[NOTE_COUNT_TOTALS][NOTE_COUNT_ALL_CHANNELS]);
    print_channel_line("Channel notes", totals());
    print_channel_line("Channel diffs", channel_stats.distinct_note_names);
    print_channel_line("Channel pitch", channel_stats.mean_octave);
    print_channel_line("Channel samps", channel_stats.distinct_instruments);
    print_channel_line("Channel arps", channel_stats.arpeggio_cells);
    if (channel_sound.profiled)
        print_sound_lines();
    report("\nEND OF ANALYSIS\n");
}

void analysis_run(MODULE *mod, const char *module_name, FILE *report_to)
{
    report_stream = report_to;
    clear_statistics(channel_count(mod));
    report("\nFile %s analysis details:\n", module_name);
    scan_patterns(mod);
    count_distinct_instruments();
    compute_means_and_names();

    bool table = channel_stats.channels == 4 && mod->notation == NOTATION_MOD;
    memset(&channel_sound, 0, sizeof channel_sound);
    if (!table)
        channel_sound_measure(mod);
    ROLE_CHOICE roles = {};
    if (table || (channel_stats.channels == 4 && !channel_sound.profiled))
        choose_roles_of_four(&roles);
    else if (channel_sound.profiled)
        choose_roles_by_sound(&roles);
    else
        choose_roles_of_any_count(&roles);
    store_roles(&roles);
    print_report(&roles);
}
