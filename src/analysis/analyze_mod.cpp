// Channel analysis: one pass over the module's patterns that counts notes, note
// names, octaves, samples and arpeggio commands per channel, stores each note's
// length into its cell, and then picks the bass, drum, arpeggio and melody
// channels from those counts.
#include <cstdio>

#include "analysis/analysis.h"

uint32_t notecount[129][5];
uint32_t pitchcount[4];
uint32_t arpcount[4];
uint32_t smpcount[4][32];
uint32_t diffcount[13][4];

unsigned char chan_bass, chan_perc, chan_arp, chan_melody, chan_max, chan_min;

enum {
    TOTALS = 128,         // row of notecount holding the sums over all patterns
    ALL_CHANNELS = 4,     // column of notecount holding the sum over the channels
    DISTINCT_SAMPLES = 31,  // slot of smpcount that ends as the distinct count
    DISTINCT_NAMES = 12   // row of diffcount that ends as the distinct count
};

int big(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t v[4] = {a, b, c, d};
    int best = 0;
    for (int i = 1; i < 4; i++)
        if (v[i] > v[best])
            best = i;
    return best;
}

int lil(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t v[4] = {a, b, c, d};
    int best = 0;
    for (int i = 1; i < 4; i++)
        if (v[i] < v[best])
            best = i;
    return best;
}

// Patterns the pass visits: 0..n_pattern. read_mod refuses a song that plays a
// pattern above 127, but the bound is kept here as well so that no pattern row
// can ever reach the totals row of notecount or run past the record.
static int last_pattern(const MODULE *mod)
{
    return mod->n_pattern < MOD_PATTERNS ? mod->n_pattern : MOD_PATTERNS - 1;
}

static void clear_statistics(int patterns_end)
{
    for (int ch = 0; ch < MOD_CHANNELS; ch++) {
        for (int p = 0; p <= patterns_end; p++) {
            notecount[p][ch] = 0;
            notecount[p][ALL_CHANNELS] = 0;
        }
        for (int s = 0; s < 32; s++)
            smpcount[ch][s] = 0;
        pitchcount[ch] = 0;
        arpcount[ch] = 0;
        notecount[TOTALS][ch] = 0;
        for (int n = 0; n < 13; n++)
            diffcount[n][ch] = 0;
    }
    notecount[TOTALS][ALL_CHANNELS] = 0;
}

static bool is_arpeggio(const CELL *cell)
{
    return cell->effect == 0 && cell->param != 0;
}

static void count_note(int p, int ch, const CELL *cell)
{
    notecount[p][ch]++;
    notecount[p][ALL_CHANNELS]++;
    notecount[TOTALS][ch]++;
    notecount[TOTALS][ALL_CHANNELS]++;
    diffcount[cell->note][ch] = 1;
    pitchcount[ch] += cell->oct;
    // Sample numbers above 31 (possible in a damaged file) have no slot.
    if (cell->sample < 32)
        smpcount[ch][cell->sample] = 1;
}

// Rows since the latest note cell and that cell's row. They run on across
// channels and patterns; a store made before a channel's first note, or at the
// end of a channel without notes, lands on a cell without a note or on a note
// cell of this channel that receives its own length later, so every note cell
// ends with the rows to the next note of its channel or to the pattern's end.
static unsigned char last, lastn;

static void scan_channel(MODULE *mod, int p, int ch)
{
    for (int r = 0; r < MOD_ROWS; r++) {
        CELL *cell = &mod->pattern[p][r][ch];
        if (cell->note != NO_NOTE) {
            count_note(p, ch, cell);
            mod->pattern[p][lastn][ch].len = last;
            last = 1;
            lastn = (unsigned char)r;
        } else {
            last++;
        }
        if (is_arpeggio(cell))
            arpcount[ch]++;
    }
    mod->pattern[p][lastn][ch].len = last;
}

static void scan_patterns(MODULE *mod, int patterns_end)
{
    last = 0;
    lastn = 0;
    for (int p = 0; p <= patterns_end; p++) {
        printf("Pt:%2i\t", p);
        for (int ch = 0; ch < MOD_CHANNELS; ch++) {
            scan_channel(mod, p, ch);
            printf("%i:%2i\t", ch, (int)notecount[p][ch]);
        }
        printf("Total:%i\n", (int)notecount[p][ALL_CHANNELS]);
    }
}

// Slot 31 starts as the flag of sample 31 and collects the flags of 0-30.
static void count_distinct_samples(void)
{
    for (int s = 0; s < DISTINCT_SAMPLES; s++)
        for (int ch = 0; ch < MOD_CHANNELS; ch++)
            if (smpcount[ch][s])
                smpcount[ch][DISTINCT_SAMPLES]++;
    printf("OK!\n");
}

static void compute_means_and_names(void)
{
    for (int ch = 0; ch < MOD_CHANNELS; ch++) {
        pitchcount[ch] *= 100;
        if (notecount[TOTALS][ch])
            pitchcount[ch] /= notecount[TOTALS][ch];
        uint32_t names = 0;
        for (int n = 0; n < DISTINCT_NAMES; n++)
            names += diffcount[n][ch];
        diffcount[DISTINCT_NAMES][ch] = names;
    }
    printf("OK!\n");
}

struct ROLES {
    int bass, perc, arp, mel, max, min;
    unsigned char chanflags;  // bit 1 << ch for every channel already taken
};

static void choose_bass_perc_arp(ROLES *roles)
{
    roles->bass = lil(pitchcount[0], pitchcount[1], pitchcount[2], pitchcount[3]);
    roles->perc = lil(diffcount[DISTINCT_NAMES][0], diffcount[DISTINCT_NAMES][1],
                      diffcount[DISTINCT_NAMES][2], diffcount[DISTINCT_NAMES][3]);
    roles->arp = big(arpcount[0], arpcount[1], arpcount[2], arpcount[3]);
    if (roles->perc == roles->bass)
        roles->perc = big(smpcount[0][DISTINCT_SAMPLES], smpcount[1][DISTINCT_SAMPLES],
                          smpcount[2][DISTINCT_SAMPLES], smpcount[3][DISTINCT_SAMPLES]);
    printf("OK!\n");
}

static bool taken(const ROLES *roles, int ch)
{
    return (roles->chanflags >> ch) & 1;
}

// With bass and drums on two different channels, the higher of the two free
// channels carries the arpeggios.
static void share_out_free_channels(ROLES *roles)
{
    if (roles->bass == roles->perc)
        return;
    for (int ch = MOD_CHANNELS - 1; ch >= 0; ch--)
        if (!taken(roles, ch)) {
            roles->arp = ch;
            return;
        }
}

// The melody goes to the lowest channel that carries no other role. Bass and
// drums may still share a channel here; the melody then still gets a channel
// of its own, since at most two are excluded.
static void choose_melody(ROLES *roles)
{
    roles->mel = 0;
    for (int ch = MOD_CHANNELS - 1; ch >= 0; ch--)
        if (!taken(roles, ch) && ch != roles->arp)
            roles->mel = ch;
}

static void assign_free_roles(ROLES *roles)
{
    bool no_arpeggios = !arpcount[0] && !arpcount[1] && !arpcount[2] && !arpcount[3];
    roles->chanflags = (unsigned char)((1 << roles->bass) | (1 << roles->perc));
    if (no_arpeggios) {
        printf("No arpeggios!\n");
        share_out_free_channels(roles);
    } else if (roles->arp == roles->bass || roles->arp == roles->perc) {
        printf("Arpeggio bass/perc!\n");
        share_out_free_channels(roles);
    } else {
        roles->chanflags |= (unsigned char)(1 << roles->arp);
        printf("Arpeggios OK!\n");
    }
    choose_melody(roles);
    printf("Chanflags:%X\n", roles->chanflags);
}

static void choose_max_min(ROLES *roles)
{
    const uint32_t *totals = notecount[TOTALS];
    roles->max = big(totals[0], totals[1], totals[2], totals[3]);
    roles->min = lil(totals[0], totals[1], totals[2], totals[3]);
}

static void store_roles(const ROLES *roles)
{
    chan_bass = (unsigned char)roles->bass;
    chan_arp = (unsigned char)roles->arp;
    chan_perc = (unsigned char)roles->perc;
    chan_melody = (unsigned char)roles->mel;
    chan_max = (unsigned char)roles->max;
    chan_min = (unsigned char)roles->min;
}

static void print_channel_line(const char *label, const uint32_t v[4])
{
    printf("%s:\t0:%i\t1:%i\t2:%i\t3:%i\n", label, (int)v[0], (int)v[1], (int)v[2], (int)v[3]);
}

static void print_report(const ROLES *roles)
{
    printf("Bass channel: %i\nDrum channel: %i\nArpeggio channel: %i\nMelody channel: %i\n"
           "Min channel: %i\nMax channel: %i\n",
           roles->bass, roles->perc, roles->arp, roles->mel, roles->min, roles->max);
    printf("\nOverall notes: %i\n", (int)notecount[TOTALS][ALL_CHANNELS]);
    uint32_t samples[4];
    for (int ch = 0; ch < MOD_CHANNELS; ch++)
        samples[ch] = smpcount[ch][DISTINCT_SAMPLES];
    print_channel_line("Channel notes", notecount[TOTALS]);
    print_channel_line("Channel diffs", diffcount[DISTINCT_NAMES]);
    print_channel_line("Channel pitch", pitchcount);
    print_channel_line("Channel samps", samples);
    print_channel_line("Channel arps", arpcount);
    printf("\nEND OF ANALYSIS\n");
}

void analyze_mod(MODULE *mod)
{
    int patterns_end = last_pattern(mod);
    clear_statistics(patterns_end);
    printf("\nFile %s analysis details:\n", modd);
    scan_patterns(mod, patterns_end);
    count_distinct_samples();
    compute_means_and_names();

    ROLES roles = {};
    choose_bass_perc_arp(&roles);
    assign_free_roles(&roles);
    choose_max_min(&roles);
    store_roles(&roles);
    print_report(&roles);
}
