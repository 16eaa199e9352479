// The analysis report's closing part: the roles, the channels' counts and
// what the choice by sound used.
#include <cstdio>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/note_parts.h"
#include "analysis/role_choice.h"

namespace {

// "Label:" and each channel's value as "\tN:value".
void print_channel_line(const char *label, const uint32_t *v)
{
    report("%s:", label);
    for (int ch = 0; ch < channel_stats.channels; ch++)
        report("\t%i:%i", ch, (int)v[ch]);
    report("\n");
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
void print_sound_lines()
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

unsigned share(uint32_t part, uint32_t whole) { return whole ? (unsigned)(100 * (uint64_t)part / whole) : 0u; }

// One line per voice with notes, when the parts were chosen note by note:
// which parts show its notes.
void print_voice_lines()
{
    for (const VOICE_PARTS &v : song_voice_parts)
        report("Voice %d: %s, notes %u, shown as drums %u%%, bass %u%%, melody %u%%, arpeggio %u%%\n", v.voice,
               v.use == USE_DRUM ? "drum" : "pitched", (unsigned)v.notes, share(v.shown[PART_DRUMS], v.notes),
               share(v.shown[PART_BASS], v.notes), share(v.shown[PART_MELODY], v.notes),
               share(v.shown[PART_ARPEGGIO], v.notes));
}

}  // namespace

void print_report(const ROLE_CHOICE *roles)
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
    print_voice_lines();
    report("\nEND OF ANALYSIS\n");
}

