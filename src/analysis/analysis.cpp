// Channel analysis: one pass over the module's patterns that counts notes, note
// names, octaves, samples and arpeggio commands per channel, stores each note's
// length into its cell, and then picks the bass, drum, arpeggio and melody
// channels from those counts.
#include <cstdarg>
#include <cstdio>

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

// Short names for the statistics this file fills in.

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

// Patterns the pass visits: 0..last_pattern. the reader refuses a song that plays a
// pattern above 127, but the bound is kept here as well so that no pattern row
// can ever reach the totals row of channel_stats.note_counts or run past the record.
static int last_pattern_visited(const MODULE *mod)
{
    return mod->last_pattern < MOD_PATTERNS ? mod->last_pattern : MOD_PATTERNS - 1;
}

static void clear_statistics(int patterns_end)
{
    for (int ch = 0; ch < MOD_CHANNELS; ch++) {
        for (int p = 0; p <= patterns_end; p++) {
            channel_stats.note_counts[p][ch] = 0;
            channel_stats.note_counts[p][NOTE_COUNT_ALL_CHANNELS] = 0;
        }
        for (int s = 0; s < 32; s++)
            channel_stats.samples_used[ch][s] = 0;
        channel_stats.mean_octave[ch] = 0;
        channel_stats.arpeggio_cells[ch] = 0;
        channel_stats.note_counts[NOTE_COUNT_TOTALS][ch] = 0;
        for (int n = 0; n < 13; n++)
            channel_stats.note_names_used[n][ch] = 0;
    }
    channel_stats.note_counts[NOTE_COUNT_TOTALS][NOTE_COUNT_ALL_CHANNELS] = 0;
}

static bool is_arpeggio(const CELL *cell)
{
    return cell->effect == 0 && cell->param != 0;
}

static void count_note(int p, int ch, const CELL *cell)
{
    channel_stats.note_counts[p][ch]++;
    channel_stats.note_counts[p][NOTE_COUNT_ALL_CHANNELS]++;
    channel_stats.note_counts[NOTE_COUNT_TOTALS][ch]++;
    channel_stats.note_counts[NOTE_COUNT_TOTALS][NOTE_COUNT_ALL_CHANNELS]++;
    channel_stats.note_names_used[cell->note][ch] = 1;
    channel_stats.mean_octave[ch] += cell->octave;
    // Sample numbers above 31 (possible in a damaged file) have no slot.
    if (cell->sample < 32)
        channel_stats.samples_used[ch][cell->sample] = 1;
}

// Rows since the latest note cell and that cell's row. They run on across
// channels and patterns; a store made before a channel's first note, or at the
// end of a channel without notes, lands on a cell without a note or on a note
// cell of this channel that receives its own length later, so every note cell
// ends with the rows to the next note of its channel or to the pattern's end.
static unsigned char rows_since_note, note_row;

static void scan_channel(MODULE *mod, int p, int ch)
{
    for (int r = 0; r < MOD_ROWS; r++) {
        CELL *cell = &mod->pattern[p][r][ch];
        if (cell->note != NO_NOTE) {
            count_note(p, ch, cell);
            mod->pattern[p][note_row][ch].length = rows_since_note;
            rows_since_note = 1;
            note_row = (unsigned char)r;
        } else {
            rows_since_note++;
        }
        if (is_arpeggio(cell))
            channel_stats.arpeggio_cells[ch]++;
    }
    mod->pattern[p][note_row][ch].length = rows_since_note;
}

static void scan_patterns(MODULE *mod, int patterns_end)
{
    rows_since_note = 0;
    note_row = 0;
    for (int p = 0; p <= patterns_end; p++) {
        report("Pt:%2i\t", p);
        for (int ch = 0; ch < MOD_CHANNELS; ch++) {
            scan_channel(mod, p, ch);
            report("%i:%2i\t", ch, (int)channel_stats.note_counts[p][ch]);
        }
        report("Total:%i\n", (int)channel_stats.note_counts[p][NOTE_COUNT_ALL_CHANNELS]);
    }
}

// Slot 31 starts as the flag of sample 31 and collects the flags of 0-30.
static void count_distinct_samples(void)
{
    for (int s = 0; s < SAMPLES_DISTINCT; s++)
        for (int ch = 0; ch < MOD_CHANNELS; ch++)
            if (channel_stats.samples_used[ch][s])
                channel_stats.samples_used[ch][SAMPLES_DISTINCT]++;
    report("OK!\n");
}

static void compute_means_and_names(void)
{
    for (int ch = 0; ch < MOD_CHANNELS; ch++) {
        channel_stats.mean_octave[ch] *= 100;
        if (channel_stats.note_counts[NOTE_COUNT_TOTALS][ch])
            channel_stats.mean_octave[ch] /= channel_stats.note_counts[NOTE_COUNT_TOTALS][ch];
        uint32_t names = 0;
        for (int n = 0; n < NOTE_NAMES_DISTINCT; n++)
            names += channel_stats.note_names_used[n][ch];
        channel_stats.note_names_used[NOTE_NAMES_DISTINCT][ch] = names;
    }
    report("OK!\n");
}

// The roles while they are being chosen.
struct ROLE_CHOICE {
    int bass, drum, arpeggio, melody, most_notes, fewest_notes;
    unsigned char taken_channels;  // bit 1 << ch for every channel already taken
};

static void choose_bass_drum_arpeggio(ROLE_CHOICE *roles)
{
    const uint32_t *octave = channel_stats.mean_octave;
    const uint32_t *names = channel_stats.note_names_used[NOTE_NAMES_DISTINCT];
    const uint32_t *arpeggios = channel_stats.arpeggio_cells;
    roles->bass = index_of_smallest(octave[0], octave[1], octave[2], octave[3]);
    roles->drum = index_of_smallest(names[0], names[1], names[2], names[3]);
    roles->arpeggio = index_of_largest(arpeggios[0], arpeggios[1], arpeggios[2], arpeggios[3]);
    if (roles->drum == roles->bass) {
        const uint32_t samples[4] = {channel_stats.samples_used[0][SAMPLES_DISTINCT], channel_stats.samples_used[1][SAMPLES_DISTINCT],
                                     channel_stats.samples_used[2][SAMPLES_DISTINCT], channel_stats.samples_used[3][SAMPLES_DISTINCT]};
        roles->drum = index_of_largest(samples[0], samples[1], samples[2], samples[3]);
    }
    report("OK!\n");
}

static bool taken(const ROLE_CHOICE *roles, int ch)
{
    return (roles->taken_channels >> ch) & 1;
}

// With bass and drums on two different channels, the higher of the two free
// channels carries the arpeggios.
static void share_out_free_channels(ROLE_CHOICE *roles)
{
    if (roles->bass == roles->drum)
        return;
    for (int ch = MOD_CHANNELS - 1; ch >= 0; ch--)
        if (!taken(roles, ch)) {
            roles->arpeggio = ch;
            return;
        }
}

// The melody goes to the lowest channel that carries no other role. Bass and
// drums may still share a channel here; the melody then still gets a channel
// of its own, since at most two are excluded.
static void choose_melody(ROLE_CHOICE *roles)
{
    roles->melody = 0;
    for (int ch = MOD_CHANNELS - 1; ch >= 0; ch--)
        if (!taken(roles, ch) && ch != roles->arpeggio)
            roles->melody = ch;
}

static void assign_free_roles(ROLE_CHOICE *roles)
{
    const uint32_t *arpeggios = channel_stats.arpeggio_cells;
    bool no_arpeggios = !arpeggios[0] && !arpeggios[1] && !arpeggios[2] && !arpeggios[3];
    roles->taken_channels = (unsigned char)((1 << roles->bass) | (1 << roles->drum));
    if (no_arpeggios) {
        report("No arpeggios!\n");
        share_out_free_channels(roles);
    } else if (roles->arpeggio == roles->bass || roles->arpeggio == roles->drum) {
        report("Arpeggio bass/perc!\n");
        share_out_free_channels(roles);
    } else {
        roles->taken_channels |= (unsigned char)(1 << roles->arpeggio);
        report("Arpeggios OK!\n");
    }
    choose_melody(roles);
    report("Chanflags:%X\n", roles->taken_channels);
}

static void choose_busiest_and_quietest(ROLE_CHOICE *roles)
{
    const uint32_t *totals = channel_stats.note_counts[NOTE_COUNT_TOTALS];
    roles->most_notes = index_of_largest(totals[0], totals[1], totals[2], totals[3]);
    roles->fewest_notes = index_of_smallest(totals[0], totals[1], totals[2], totals[3]);
}

static void store_roles(const ROLE_CHOICE *roles)
{
    channel_roles.bass = (unsigned char)roles->bass;
    channel_roles.arpeggio = (unsigned char)roles->arpeggio;
    channel_roles.drum = (unsigned char)roles->drum;
    channel_roles.melody = (unsigned char)roles->melody;
    channel_roles.most_notes = (unsigned char)roles->most_notes;
    channel_roles.fewest_notes = (unsigned char)roles->fewest_notes;
}

static void print_channel_line(const char *label, const uint32_t v[4])
{
    report("%s:\t0:%i\t1:%i\t2:%i\t3:%i\n", label, (int)v[0], (int)v[1], (int)v[2], (int)v[3]);
}

static void print_report(const ROLE_CHOICE *roles)
{
    report("Bass channel: %i\nDrum channel: %i\nArpeggio channel: %i\nMelody channel: %i\n"
           "Min channel: %i\nMax channel: %i\n",
           roles->bass, roles->drum, roles->arpeggio, roles->melody, roles->fewest_notes, roles->most_notes);
    report("\nOverall notes: %i\n", (int)channel_stats.note_counts[NOTE_COUNT_TOTALS][NOTE_COUNT_ALL_CHANNELS]);
    uint32_t samples[4];
    for (int ch = 0; ch < MOD_CHANNELS; ch++)
        samples[ch] = channel_stats.samples_used[ch][SAMPLES_DISTINCT];
    print_channel_line("Channel notes", channel_stats.note_counts[NOTE_COUNT_TOTALS]);
    print_channel_line("Channel diffs", channel_stats.note_names_used[NOTE_NAMES_DISTINCT]);
    print_channel_line("Channel pitch", channel_stats.mean_octave);
    print_channel_line("Channel samps", samples);
    print_channel_line("Channel arps", channel_stats.arpeggio_cells);
    report("\nEND OF ANALYSIS\n");
}

void analysis_run(MODULE *mod, const char *module_name, FILE *report_to)
{
    report_stream = report_to;
    int patterns_end = last_pattern_visited(mod);
    clear_statistics(patterns_end);
    report("\nFile %s analysis details:\n", module_name);
    scan_patterns(mod, patterns_end);
    count_distinct_samples();
    compute_means_and_names();

    ROLE_CHOICE roles = {};
    choose_bass_drum_arpeggio(&roles);
    assign_free_roles(&roles);
    choose_busiest_and_quietest(&roles);
    store_roles(&roles);
    print_report(&roles);
}
