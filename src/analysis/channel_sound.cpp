// How each channel sounds: every note is given the voice it plays (the sample
// and rate its instrument gives it) and judged by that voice's profile.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/song_notes.h"
#include "analysis/voice_profile.h"
#include "analysis/rounding.h"
#include "analysis/voice_use.h"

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

// The heard note of a note that is no drum: its voice's (`voice_heard`)
// when it has one, else as written.
double pitched_heard_note(const CELL *c, double voice_heard)
{
    return std::isnan(voice_heard) ? c->octave * NOTE_NAMES + c->note : voice_heard;
}

// The distinct pitches a voice is played at and the share of its notes at
// the one played most.
struct PITCHES_PLAYED {
    std::vector<uint32_t> notes;  // notes at each pitch
    int pitches() const
    {
        int n = 0;
        for (uint32_t played : notes)
            n += played > 0;
        return n;
    }
    double top_share() const
    {
        uint32_t all = 0, most = 0;
        for (uint32_t played : notes) {
            all += played;
            most = std::max(most, played);
        }
        return all ? (double)most / all : 1.0;
    }
    void add(long pitch, long pitches)
    {
        if (notes.empty())
            notes.assign((size_t)pitches, 0);
        if (pitch >= 0 && pitch < pitches)
            notes[(size_t)pitch]++;
    }
};

// An instrument whose keys play samples tuned to them plays one voice over
// all its samples: a guitar, a piano or strings recorded a few keys apart,
// each sample then played at one or two pitches only. Such an instrument is
// judged by the keys it is played at. A kit's keys name its pieces instead:
// each piece is judged by the pitches it alone is played at.
struct KEYS_PLAYED {
    PITCHES_PLAYED keys;
    uint32_t notes = 0;           // notes playing a profiled sample
    uint32_t tuned = 0;           // of those, notes whose sample has a measured pitch
    uint32_t offsets[NOTE_NAMES] = {};  // tuned notes by (heard note - key) in whole semitones, modulo an octave
    std::vector<int> tuned_samples;     // the distinct samples with a measured pitch it plays
    short sample_at[KEYBOARD_NOTES];    // the sample each key played plays, -1 for a key not played
    bool one_voice = false;
    KEYS_PLAYED() { std::fill(sample_at, sample_at + KEYBOARD_NOTES, (short)-1); }
};

// True when each sample plays one run of the keys played: an instrument
// recorded a few keys apart gives each recording the keys around it, where a
// kit or a chopped loop scatters its pieces.
bool samples_in_runs(const KEYS_PLAYED &k)
{
    std::vector<int> seen;
    int last = -1;
    for (short sample : k.sample_at) {
        if (sample < 0 || sample == last)
            continue;
        if (std::find(seen.begin(), seen.end(), sample) != seen.end())
            return false;
        seen.push_back(sample);
        last = sample;
    }
    return true;
}

// An instrument is one voice when it plays two samples or more with a
// measured pitch, each sample one run of its keys, KEYS_TUNED_SHARE of its
// notes play such samples and as many of those are heard at the same
// distance from their keys (within a semitone, octaves aside: a pitch
// measured an octave off is the same note).
constexpr double KEYS_TUNED_SHARE = 0.8;

bool plays_one_voice(const KEYS_PLAYED &k)
{
    if (k.tuned_samples.size() < 2 || k.tuned < KEYS_TUNED_SHARE * k.notes || !samples_in_runs(k))
        return false;
    uint32_t best = 0;
    for (int at = 0; at < NOTE_NAMES; at++)
        best = std::max(best, k.offsets[(at + NOTE_NAMES - 1) % NOTE_NAMES] + k.offsets[at] +
                                  k.offsets[(at + 1) % NOTE_NAMES]);
    return best >= KEYS_TUNED_SHARE * k.tuned;
}

// Each sample's voice as the song plays it: its profile and the distinct
// pitches (whole semitones of the rate) its notes play it at; and, where
// cells name instruments with keyboards, each instrument's keys.
struct VOICES {
    std::vector<VOICE_PROFILE> profiles;
    std::vector<PITCHES_PLAYED> pitches;  // by sample
    std::vector<bool> drums;              // by sample
    std::vector<KEYS_PLAYED> instruments; // by instrument number; empty when cells name samples
    // By sample, the rates its notes played it at and what each gives: a
    // song repeats its rates, and the logarithms are much of a walk's work.
    struct RATE_MEMO {
        double rate;
        long semitone;  // whole semitones of the rate
        double heard;   // voice_heard_note of the sample's profile
    };
    mutable std::vector<std::vector<RATE_MEMO>> memo;
};

// A sample keeps at most this many rates; past them a rate is worked out
// each time.
enum { MEMO_RATES = 64 };

// What `voice`'s rate gives its sample; NULL for a rate not kept.
const VOICES::RATE_MEMO *rate_memo(const MODULE *mod, const VOICES &voices, NOTE_VOICE voice)
{
    std::vector<VOICES::RATE_MEMO> &kept = voices.memo[voice.sample];
    for (size_t i = kept.size(); i-- > 0;)
        if (kept[i].rate == voice.frames_per_second) {
            // The one found moves to the end, where the search starts.
            if (i + 1 < kept.size())
                std::swap(kept[i], kept.back());
            return &kept.back();
        }
    if (kept.size() >= MEMO_RATES || !(voice.frames_per_second == voice.frames_per_second))
        return nullptr;
    const VOICE_PROFILE &profile = voices.profiles[voice.sample];
    double fps = voice.frames_per_second;
    long semitone = fps >= 1 ? round_to_whole(12 * std::log2(fps)) : 0;
    double heard = voice_heard_note(profile.known ? &profile : nullptr, &mod->samples[voice.sample], fps, mod->middle_c);
    kept.push_back({fps, semitone, heard});
    return &kept.back();
}

// The whole semitones of a rate of 1 frame per second or more.
long rate_semitone(const MODULE *mod, const VOICES &voices, NOTE_VOICE voice)
{
    const VOICES::RATE_MEMO *m = rate_memo(mod, voices, voice);
    return m ? m->semitone : round_to_whole(12 * std::log2(voice.frames_per_second));
}

// The note a voice with a sample is heard at, by its profile where known.
double voice_heard(const MODULE *mod, const VOICES &voices, NOTE_VOICE voice)
{
    const VOICES::RATE_MEMO *m = rate_memo(mod, voices, voice);
    if (m)
        return m->heard;
    const VOICE_PROFILE &profile = voices.profiles[voice.sample];
    return voice_heard_note(profile.known ? &profile : nullptr, &mod->samples[voice.sample], voice.frames_per_second,
                            mod->middle_c);
}

enum { RATE_SEMITONES = 12 * 40 };  // 2^40 frames per second: past any rate a note gives

void note_pitch_played(const MODULE *mod, const CELL *c, int instrument, NOTE_VOICE voice, VOICES *voices)
{
    if (voice.sample < 0 || !(voice.frames_per_second >= 1))
        return;
    voices->pitches[voice.sample].add(rate_semitone(mod, *voices, voice), RATE_SEMITONES);
    const VOICE_PROFILE &profile = voices->profiles[voice.sample];
    if (instrument < 1 || (size_t)instrument >= voices->instruments.size() || !profile.known)
        return;
    KEYS_PLAYED &k = voices->instruments[instrument];
    int key = c->octave * NOTE_NAMES + c->note;
    k.keys.add(key, KEYBOARD_NOTES);
    k.notes++;
    if (key >= 0 && key < KEYBOARD_NOTES)
        k.sample_at[key] = (short)voice.sample;
    if (!(profile.fundamental > 0))
        return;
    double heard = voice_heard(mod, *voices, voice);
    if (std::isnan(heard))
        return;
    k.tuned++;
    k.offsets[((long)round_to_whole(heard - key) % NOTE_NAMES + NOTE_NAMES) % NOTE_NAMES]++;
    if (std::find(k.tuned_samples.begin(), k.tuned_samples.end(), voice.sample) == k.tuned_samples.end())
        k.tuned_samples.push_back(voice.sample);
}

// Whether a note playing `sample` through `instrument` is a drum: judged by
// the instrument's keys where the instrument is one voice, else by the
// pitches the sample is played at.
bool note_is_drum(const VOICES &voices, int instrument, int sample)
{
    if (instrument >= 1 && (size_t)instrument < voices.instruments.size() && voices.instruments[instrument].one_voice) {
        const PITCHES_PLAYED &keys = voices.instruments[instrument].keys;
        return voice_is_drum(&voices.profiles[sample], keys.pitches(), keys.top_share());
    }
    return voices.drums[sample];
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

// Judges note `n` of cell `c`, its voice found: a drum or a pitched note,
// and the note it is heard at.
void judge_note(const MODULE *mod, const SOUND_OUT &out, CELL *c, SONG_NOTE *n, CHANNEL_WALK *walk,
                const VOICES &voices)
{
    const NOTE_VOICE voice = {n->sample, n->frames_per_second};
    const VOICE_PROFILE *profile = voice.sample >= 0 ? &voices.profiles[voice.sample] : nullptr;
    bool known = profile && profile->known;
    bool drum = known && note_is_drum(voices, n->voice, voice.sample);
    out.sound->profiled |= known;
    double heard;
    if (drum) {
        out.sound->percussive_notes[n->channel]++;
        out.sound->beat_drum_notes[n->channel] += n->row % BEAT_ROWS == 0;
        heard = voice_heard(mod, voices, voice);
    } else {
        out.sound->pitched_notes[n->channel]++;
        heard = pitched_heard_note(c, voice.sample >= 0 ? voice_heard(mod, voices, voice) : NAN);
        walk->heard.push_back(heard);
        walk->names[((long)round_to_whole(heard) % NOTE_NAMES + NOTE_NAMES) % NOTE_NAMES] = true;
    }
    if (!std::isnan(heard))
        c->heard_note = (unsigned short)(1 + on_keyboard(round_to_whole(heard)));
    n->heard = heard;
    n->drum = drum;
}

// The marked cell at `row` and `channel` of the pattern whose cells (from
// marked_pattern_to_write) are `pattern`.
CELL *walked_cell(const MODULE *mod, const SOUND_OUT &out, CELL *pattern, int p, int row, int channel)
{
    return pattern ? pattern + (size_t)row * mod->channels + channel
                   : marked_cell_to_write(mod, out.cells, p, row, channel);
}

// Walks the song's cells with each channel's instrument to find every note
// and its voice, and to learn the pitches each voice is played at; then
// judges every note.
void walk_patterns(const MODULE *mod, const SOUND_OUT &out, std::vector<CHANNEL_WALK> *walks)
{
    VOICES voices;
    voices.profiles = voice_profiles(mod);
    std::vector<SONG_NOTE> &notes = out.notes->notes;
    notes.clear();
    voices.pitches.resize(mod->samples.size());
    voices.memo.resize(mod->samples.size());
    if (!mod->keyboards.empty())
        voices.instruments.resize(mod->keyboards.size() + 1);
    std::vector<int> walk_order = pattern_walk(mod);
    for (int p : walk_order)
        out.sound->rows += module_pattern_rows(mod, p);
    for (int p : walk_order) {
        CELL *pattern = marked_pattern_to_write(mod, out.cells, p);
        for (int r = 0; r < module_pattern_rows(mod, p); r++)
            for (int ch = 0; ch < (int)walks->size(); ch++) {
                CELL *c = walked_cell(mod, out, pattern, p, r, ch);
                if (!c)
                    continue;
                CHANNEL_WALK *walk = &(*walks)[ch];
                if (c->instrument)
                    walk->instrument = c->instrument;
                if (!cell_has_note(c))
                    continue;
                NOTE_VOICE voice = module_note_voice(mod, walk->instrument, c);
                note_pitch_played(mod, c, walk->instrument, voice, &voices);
                notes.push_back({p, r, ch, walk->instrument, voice.sample, voice.frames_per_second, NAN, false, 0,
                                 false, c->length, 0});
            }
    }
    for (size_t s = 0; s < voices.profiles.size(); s++)
        voices.drums.push_back(
            voice_is_drum(&voices.profiles[s], voices.pitches[s].pitches(), voices.pitches[s].top_share()));
    for (KEYS_PLAYED &k : voices.instruments)
        k.one_voice = plays_one_voice(k);
    // The notes come pattern by pattern: each pattern's cells are found once.
    int last = -1;
    CELL *pattern = nullptr;
    for (SONG_NOTE &n : notes) {
        if (n.pattern != last)
            pattern = marked_pattern_to_write(mod, out.cells, last = n.pattern);
        judge_note(mod, out, walked_cell(mod, out, pattern, n.pattern, n.row, n.channel), &n, &(*walks)[n.channel],
                   voices);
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
            // The median, then the lower quartile among the values below it.
            std::nth_element(heard.begin(), heard.begin() + heard.size() / 2, heard.end());
            out.sound->median_heard_note[ch] = (int32_t)std::lround(heard[heard.size() / 2]);
            std::nth_element(heard.begin(), heard.begin() + heard.size() / 4, heard.begin() + heard.size() / 2);
            out.sound->low_heard_note[ch] = (int32_t)std::lround(heard[heard.size() / 4]);
        }
        for (bool used : walks[ch].names)
            out.sound->distinct_heard_names[ch] += used;
    }
}
