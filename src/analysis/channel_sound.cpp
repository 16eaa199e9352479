// How each channel sounds: every note is given the voice it plays (the sample
// and rate its instrument gives it) and judged by that voice's profile.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/song_notes.h"
#include "analysis/voice_profile.h"

namespace {

int held_patterns(const MODULE *mod)
{
    int n = (int)mod->patterns.size();
    return n < MODULE_MOST_PATTERNS ? n : MODULE_MOST_PATTERNS;
}

// Each held pattern once: in the order the song first plays them, then the
// ones it never plays, by number.
std::vector<int> pattern_walk(const MODULE *mod)
{
    std::vector<int> walk;
    std::vector<bool> seen(MODULE_MOST_PATTERNS, false);
    for (int pos = 0; pos < mod->song_length && pos < MODULE_MOST_POSITIONS; pos++) {
        int p = module_pattern_at(mod, pos);
        if (p >= 0 && p < held_patterns(mod) && !seen[p]) {
            seen[p] = true;
            walk.push_back(p);
        }
    }
    for (int p = 0; p < held_patterns(mod); p++)
        if (!seen[p])
            walk.push_back(p);
    return walk;
}

void clear_heard_notes(std::vector<CELL> *cells)
{
    for (CELL &c : *cells)
        c.heard_note = 0;
}

// What the walk fills.
struct SOUND_OUT {
    std::vector<CELL> *cells;
    CHANNEL_SOUND *sound;
    SONG_NOTES *notes;
};

struct CHANNEL_WALK {
    int instrument = 0;          // the last one the channel named
    std::vector<double> heard;   // heard notes of its pitched notes
    bool names[NOTE_NAMES] = {};
};

// The heard note of a note that is no drum: from its voice when it has one,
// else as written.
double pitched_heard_note(const MODULE *mod, const CELL *c, NOTE_VOICE voice, const VOICE_PROFILE *profile)
{
    double heard = NAN;
    if (voice.sample >= 0)
        heard = voice_heard_note(profile && profile->known ? profile : nullptr, &mod->samples[voice.sample],
                                 voice.frames_per_second, mod->middle_c);
    return std::isnan(heard) ? c->octave * NOTE_NAMES + c->note : heard;
}

// Each sample's voice as the song plays it: its profile and the distinct
// pitches (whole semitones of the rate) its notes play it at.
struct VOICES {
    std::vector<VOICE_PROFILE> profiles;
    std::vector<std::vector<uint32_t>> pitches;  // notes at each semitone
    std::vector<bool> drums;
};

// A beat is four rows: the grid nearly every tracker song is written on, and
// the one its kick and snare keep.
enum { BEAT_ROWS = 4 };

enum { RATE_SEMITONES = 12 * 40 };  // 2^40 frames per second: past any rate a note gives

void note_pitch_played(const MODULE *mod, const CELL *c, int instrument, VOICES *voices)
{
    NOTE_VOICE voice = module_note_voice(mod, instrument, c);
    if (voice.sample < 0 || !(voice.frames_per_second >= 1))
        return;
    long semitone = std::lround(12 * std::log2(voice.frames_per_second));
    std::vector<uint32_t> &played = voices->pitches[voice.sample];
    if (played.empty())
        played.assign(RATE_SEMITONES, 0);
    if (semitone >= 0 && semitone < RATE_SEMITONES)
        played[semitone]++;
}

// A heard note moved by whole octaves onto the keyboard (C-0 .. B-9) that
// cells hold: the picture draws a bass heard below C-0 by its note name,
// which clamping would flatten to C.
long on_keyboard(long note)
{
    while (note < 0)
        note += NOTE_NAMES;
    while (note >= KEYBOARD_NOTES)
        note -= NOTE_NAMES;
    return note;
}

void judge_note(const MODULE *mod, const SOUND_OUT &out, CELL *c, int pattern, int row, int ch, CHANNEL_WALK *walk,
                const VOICES &voices)
{
    NOTE_VOICE voice = module_note_voice(mod, walk->instrument, c);
    const VOICE_PROFILE *profile = voice.sample >= 0 ? &voices.profiles[voice.sample] : nullptr;
    bool known = profile && profile->known;
    bool drum = known && voices.drums[voice.sample];
    out.sound->profiled |= known;
    double heard;
    if (drum) {
        out.sound->percussive_notes[ch]++;
        out.sound->beat_drum_notes[ch] += row % BEAT_ROWS == 0;
        heard = voice_heard_note(profile, &mod->samples[voice.sample], voice.frames_per_second, mod->middle_c);
    } else {
        out.sound->pitched_notes[ch]++;
        heard = pitched_heard_note(mod, c, voice, profile);
        walk->heard.push_back(heard);
        walk->names[((long)std::lround(heard) % NOTE_NAMES + NOTE_NAMES) % NOTE_NAMES] = true;
    }
    if (!std::isnan(heard))
        c->heard_note = (unsigned short)(1 + on_keyboard(std::lround(heard)));
    SONG_NOTE note = {pattern, row, ch, walk->instrument, voice.sample, voice.frames_per_second, heard, drum, 0,
                      false, c->length, 0};
    out.notes->notes.push_back(note);
}

// Walks the song's notes with each channel's instrument: first to learn the
// pitches each voice is played at, then to judge every note.
void walk_patterns(const MODULE *mod, const SOUND_OUT &out, std::vector<CHANNEL_WALK> *walks)
{
    VOICES voices;
    voices.profiles = voice_profiles(mod);
    out.notes->notes.clear();
    voices.pitches.resize(mod->samples.size());
    std::vector<int> walk_order = pattern_walk(mod);
    for (int p : walk_order)
        out.sound->rows += module_pattern_rows(mod, p);
    for (bool judging : {false, true}) {
        for (CHANNEL_WALK &w : *walks)
            w.instrument = 0;
        for (int p : walk_order)
            for (int r = 0; r < module_pattern_rows(mod, p); r++)
                for (int ch = 0; ch < (int)walks->size(); ch++) {
                    CELL *c = marked_cell_to_write(mod, out.cells, p, r, ch);
                    if (!c)
                        continue;
                    CHANNEL_WALK *walk = &(*walks)[ch];
                    if (c->instrument)
                        walk->instrument = c->instrument;
                    if (cell_has_note(c) && judging)
                        judge_note(mod, out, c, p, r, ch, walk, voices);
                    else if (cell_has_note(c))
                        note_pitch_played(mod, c, walk->instrument, &voices);
                }
        for (size_t s = 0; s < voices.profiles.size() && !judging; s++) {
            int pitches = 0;
            uint32_t notes = 0, most = 0;
            for (uint32_t played : voices.pitches[s]) {
                pitches += played > 0;
                notes += played;
                most = std::max(most, played);
            }
            voices.drums.push_back(voice_is_drum(&voices.profiles[s], pitches, notes ? (double)most / notes : 1.0));
        }
    }
    out.notes->profiles = std::move(voices.profiles);
}

}  // namespace

void channel_sound_measure(const MODULE *mod, std::vector<CELL> *cells, CHANNEL_SOUND *sound, SONG_NOTES *notes)
{
    const SOUND_OUT out = {cells, sound, notes};
    memset(sound, 0, sizeof *sound);
    clear_heard_notes(cells);
    int channels = mod->channels < MODULE_MOST_CHANNELS ? mod->channels : MODULE_MOST_CHANNELS;
    std::vector<CHANNEL_WALK> walks(channels > 0 ? channels : 0);
    walk_patterns(mod, out, &walks);
    if (!out.sound->profiled)
        clear_heard_notes(cells);
    for (int ch = 0; ch < MODULE_MOST_CHANNELS; ch++)
        out.sound->median_heard_note[ch] = out.sound->low_heard_note[ch] = NO_HEARD_NOTE;
    for (int ch = 0; ch < (int)walks.size(); ch++) {
        std::vector<double> &heard = walks[ch].heard;
        if (!heard.empty()) {
            std::sort(heard.begin(), heard.end());
            out.sound->median_heard_note[ch] = (int32_t)std::lround(heard[heard.size() / 2]);
            out.sound->low_heard_note[ch] = (int32_t)std::lround(heard[heard.size() / 4]);
        }
        for (bool used : walks[ch].names)
            out.sound->distinct_heard_names[ch] += used;
    }
}
