// Each voice judged over the whole song: how many of its notes are drums,
// how often it strikes chords, how low it lies and how often it is the
// lowest note sounding.
#include "analysis/voice_use.h"
#include "analysis/rounding.h"

#include <algorithm>
#include <cstdlib>

size_t row_end(const std::vector<SONG_NOTE> &notes, size_t i)
{
    size_t j = i;
    while (j < notes.size() && notes[j].pattern == notes[i].pattern && notes[j].row == notes[i].row)
        j++;
    return j;
}

bool chord_apart(double a, double b)
{
    long apart = std::labs(round_to_whole(a - b));
    return apart % NOTE_NAMES != 0;
}

// Counts each voice's notes, and those that start on a row where the same
// voice starts another note on another channel at a chord's distance: a
// chord, or a pad's notes struck together; and how it sits in the music:
// on the beat, at how many pitches, with the harmony of the voices sounding.
std::vector<VOICE_STATS> voice_stats(const std::vector<SONG_NOTE> &notes, int channels)
{
    std::vector<VOICE_STATS> stats(VOICE_NUMBERS);
    // Each channel's pitched note still sounding: a drum note ends it.
    struct SOUNDING { int pattern = -1, end = 0; double heard = 0; int voice = 0; };
    std::vector<SOUNDING> sounding(MODULE_MOST_CHANNELS);
    // The row's channels whose pitched note sounds as the row starts: its
    // notes are judged against these alone.
    struct LIVE { int channel, voice; double heard; };
    LIVE live[MODULE_MOST_CHANNELS];
    for (size_t i = 0; i < notes.size();) {
        size_t end = row_end(notes, i);
        for (size_t k = i; k < end; k++) {
            const SONG_NOTE &n = notes[k];
            sounding[n.channel] = {is_line_note(n) ? n.pattern : -1, n.row + std::max<int>(n.length, 1), n.heard,
                               n.voice};
        }
        int lives = 0;
        for (int ch = 0; ch < channels && ch < MODULE_MOST_CHANNELS; ch++) {
            const SOUNDING &s = sounding[ch];
            if (s.pattern == notes[i].pattern && s.end > notes[i].row)
                live[lives++] = {ch, s.voice, s.heard};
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
            v.names[((long)round_to_whole(n.heard) % NOTE_NAMES + NOTE_NAMES) % NOTE_NAMES] = true;
            for (size_t other = i; other < end; other++)
                if (other != k && notes[other].voice == n.voice && is_line_note(notes[other]) &&
                    chord_apart(notes[other].heard, n.heard)) {
                    v.chorded++;
                    break;
                }
            bool lowest = true;
            for (int l = 0; l < lives && lowest; l++)
                lowest = live[l].channel == n.channel || !(live[l].heard < n.heard - 0.5);
            v.lowest += lowest;
            v.on_beat += n.row % BEAT_ROWS == 0;
            long pitch = round_to_whole(n.heard) + HEARD_BELOW_C0;
            if (pitch >= 0) {
                if ((size_t)pitch >= v.at_pitch.size())
                    v.at_pitch.resize((size_t)pitch + 1, 0);
                v.at_pitch[(size_t)pitch]++;
            }
            // Another voice's pitched note sounding as it starts: harmony
            // when one of them has its note name.
            bool accompanied = false, harmony = false;
            for (int l = 0; l < lives; l++) {
                const LIVE &s = live[l];
                if (s.channel == n.channel || s.voice == n.voice)
                    continue;
                accompanied = true;
                harmony = harmony || !chord_apart(s.heard, n.heard);
            }
            v.accompanied += accompanied;
            v.in_harmony += harmony;
        }
        i = end;
    }
    for (VOICE_STATS &v : stats) {
        if (!v.heard.empty()) {
            std::nth_element(v.heard.begin(), v.heard.begin() + v.heard.size() / 2, v.heard.end());
            v.median = v.heard[v.heard.size() / 2];
        }
        for (bool used : v.names)
            v.distinct_names += used;
    }
    return stats;
}

namespace {

// A low line of `least` pitched notes or more, half of them starting under
// another voice: enough harmony around it to judge it by.
bool low_line(const MODULE *mod, const VOICE_STATS &v, uint32_t least)
{
    return v.pitched >= least && v.median <= mod->middle_c - BASS_BELOW_MIDDLE_C &&
           v.accompanied >= KICK_ACCOMPANIED_SHARE * v.pitched;
}

}  // namespace

int pitches_played(const VOICE_STATS &v)
{
    int n = 0;
    for (uint32_t played : v.at_pitch)
        n += played > 0;
    return n;
}

std::vector<bool> tuned_kicks(const MODULE *mod, const std::vector<VOICE_STATS> &stats)
{
    std::vector<bool> kicks(VOICE_NUMBERS, false);
    bool follows = false;
    for (int voice = 1; voice < VOICE_NUMBERS; voice++) {
        const VOICE_STATS &v = stats[voice];
        follows |= low_line(mod, v, LINE_NOTES) && v.in_harmony >= HARMONY_FOLLOWED_SHARE * v.accompanied;
    }
    if (!follows)
        return kicks;
    for (int voice = 1; voice < VOICE_NUMBERS; voice++) {
        const VOICE_STATS &v = stats[voice];
        kicks[voice] = 2 * v.drums <= v.notes && low_line(mod, v, KICK_NOTES) && pitches_played(v) <= KICK_PITCHES &&
                       v.on_beat >= KICK_BEAT_SHARE * v.pitched && v.in_harmony < KICK_HARMONY_SHARE * v.accompanied;
    }
    return kicks;
}

// Drums are the voices most of whose notes are drums; basses the lines
// below middle C whose notes are often the lowest sounding when they start,
// more often than they strike chords (a bass in power chords now and then);
// pads the other voices that strike chords. Without one, the lowest line is the bass
// when another line plays above it.
void judge_voices(const MODULE *mod, std::vector<VOICE_STATS> *stats)
{
    int lowest = -1, lines = 0;
    bool any_bass = false;
    for (int voice = 1; voice < VOICE_NUMBERS; voice++) {
        VOICE_STATS &v = (*stats)[voice];
        if (!v.notes)
            continue;
        bool low_line = v.pitched >= LINE_NOTES && v.median <= mod->middle_c - BASS_BELOW_MIDDLE_C &&
                        v.lowest >= BASS_LOWEST_SHARE * v.pitched;
        if (2 * v.drums > v.notes) {
            v.use = USE_DRUM;
        } else if (v.pitched == 0) {
            v.use = USE_NONE;
        } else if (low_line && v.lowest > v.chorded) {
            v.use = USE_BASS;
            any_bass = true;
        } else if (v.chorded >= CHORD_SHARE * v.pitched) {
            v.use = USE_PAD;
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

