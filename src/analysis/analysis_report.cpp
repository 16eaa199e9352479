// The analysis report, written from the record analysis_run filled: each
// pattern's note counts, the steps of the choice, the roles, the channels'
// counts and what the choice by sound used.
#include <cstdio>
#include <vector>

#include "analysis/role_choice.h"
#include "analysis/song_analysis.h"

namespace {

// "Label:" and each channel's value as "\tN:value".
void print_channel_line(FILE *out, const CHANNEL_STATS *st, const char *label, const uint32_t *v)
{
    fprintf(out, "%s:", label);
    for (int ch = 0; ch < st->channels; ch++)
        fprintf(out, "\t%i:%i", ch, (int)v[ch]);
    fprintf(out, "\n");
}

// A heard note number as "C#3" in the module's numbering, "E-1" below
// C-0; "--" for none.
void format_heard_note(char *out, size_t size, int32_t note)
{
    if (note == NO_HEARD_NOTE) {
        snprintf(out, size, "--");
        return;
    }
    int32_t name = (note % NOTE_NAMES + NOTE_NAMES) % NOTE_NAMES;
    snprintf(out, size, "%s%i", note_names[name], (int)((note - name) / NOTE_NAMES));
}

// One line per channel with what the choice by sound used.
void print_sound_lines(FILE *out, const CHANNEL_STATS *st, const CHANNEL_SOUND *sound)
{
    for (int ch = 0; ch < st->channels; ch++) {
        uint32_t notes = totals(st)[ch];
        char median[16], low[16];
        format_heard_note(median, sizeof median, sound->median_heard_note[ch]);
        format_heard_note(low, sizeof low, sound->low_heard_note[ch]);
        fprintf(out, "Channel %i sound: percussive %u%%, median heard note %s, lower quartile %s, notes %u\n", ch,
               notes ? (unsigned)(100 * (uint64_t)sound->percussive_notes[ch] / notes) : 0u, median, low,
               (unsigned)notes);
    }
}

unsigned share(uint32_t part, uint32_t whole) { return whole ? (unsigned)(100 * (uint64_t)part / whole) : 0u; }

// One line per voice with notes, when the parts were chosen note by note:
// which parts show its notes.
void print_voice_lines(FILE *out, const std::vector<VOICE_PARTS> &voices)
{
    for (const VOICE_PARTS &v : voices)
        fprintf(out, "Voice %d: %s, notes %u, shown as drums %u%%, bass %u%%, melody %u%%, arpeggio %u%%\n", v.voice,
               v.use == USE_DRUM ? "drum" : "pitched", (unsigned)v.notes, share(v.shown[PART_DRUMS], v.notes),
               share(v.shown[PART_BASS], v.notes), share(v.shown[PART_MELODY], v.notes),
               share(v.shown[PART_ARPEGGIO], v.notes));
}

}  // namespace

void analysis_write_report(const SONG_ANALYSIS *an, const char *module_name, FILE *out)
{
    const CHANNEL_STATS *st = &an->stats;
    fprintf(out, "\nFile %s analysis details:\n", module_name);
    for (int p = 0; p < an->patterns_scanned; p++) {
        fprintf(out, "Pt:%2i\t", p);
        for (int ch = 0; ch < st->channels; ch++)
            fprintf(out, "%i:%2i\t", ch, (int)st->note_counts[p][ch]);
        fprintf(out, "Total:%i\n", (int)st->note_counts[p][NOTE_COUNT_ALL_CHANNELS]);
    }
    // The steps of the choice: the counts, the means and names, the roles.
    fprintf(out, "OK!\nOK!\nOK!\n");
    const ROLE_CHOICE *roles = &an->reported;
    fprintf(out, "%s", roles->choice_case ? roles->choice_case : "");
    fprintf(out, "Chanflags:%llX\n", (unsigned long long)roles->taken_channels);
    fprintf(out, "Bass channel: %i\nDrum channel: %i\nArpeggio channel: %i\nMelody channel: %i\n"
                 "Min channel: %i\nMax channel: %i\n",
            roles->bass, roles->drum, roles->arpeggio, roles->melody, roles->fewest_notes, roles->most_notes);
    fprintf(out, "\nOverall notes: %i\n", (int)st->note_counts[NOTE_COUNT_TOTALS][NOTE_COUNT_ALL_CHANNELS]);
    print_channel_line(out, st, "Channel notes", totals(st));
    print_channel_line(out, st, "Channel diffs", st->distinct_note_names);
    print_channel_line(out, st, "Channel pitch", st->mean_octave);
    print_channel_line(out, st, "Channel samps", st->distinct_instruments);
    print_channel_line(out, st, "Channel arps", st->arpeggio_cells);
    if (an->sound.profiled)
        print_sound_lines(out, st, &an->sound);
    print_voice_lines(out, an->voices);
    fprintf(out, "\nEND OF ANALYSIS\n");
}
