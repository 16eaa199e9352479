// How each channel sounds: every note is given the voice it plays (the sample
// and rate its instrument gives it) and judged by that voice's profile.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/voice_profile.h"

CHANNEL_SOUND channel_sound;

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

void clear_heard_notes(MODULE *mod)
{
    for (CELL &c : mod->cells)
        c.heard_note = 0;
}

struct CHANNEL_WALK {
    int instrument = 0;          // the last one the channel named
    std::vector<double> heard;   // heard notes of its pitched notes
    bool names[NOTE_NAMES] = {};
};

// The heard note of a note that is no drum: from its voice when it has one,
// else as written.
double pitched_heard_note(const MODULE *mod, const CELL *c, NOTE_VOICE voice, const VOICE_PROFILE *profile)
{
    double heard = -1;
    if (voice.sample >= 0)
        heard = voice_heard_note(profile && profile->known ? profile : nullptr, &mod->samples[voice.sample],
                                 voice.frames_per_second, mod->middle_c);
    return heard >= 0 ? heard : c->octave * NOTE_NAMES + c->note;
}

void judge_note(MODULE *mod, CELL *c, int ch, CHANNEL_WALK *walk, const std::vector<VOICE_PROFILE> &profiles)
{
    NOTE_VOICE voice = module_note_voice(mod, walk->instrument, c);
    const VOICE_PROFILE *profile = voice.sample >= 0 ? &profiles[voice.sample] : nullptr;
    bool known = profile && profile->known;
    channel_sound.profiled |= known;
    double heard;
    if (known && profile->percussive) {
        channel_sound.percussive_notes[ch]++;
        heard = voice_heard_note(profile, &mod->samples[voice.sample], voice.frames_per_second, mod->middle_c);
    } else {
        channel_sound.pitched_notes[ch]++;
        heard = pitched_heard_note(mod, c, voice, profile);
        walk->heard.push_back(heard);
        walk->names[((long)std::lround(heard) % NOTE_NAMES + NOTE_NAMES) % NOTE_NAMES] = true;
    }
    if (heard >= 0)
        c->heard_note = (unsigned short)(1 + std::min<long>(std::lround(heard), KEYBOARD_NOTES - 1));
}

void walk_patterns(MODULE *mod, std::vector<CHANNEL_WALK> *walks)
{
    std::vector<VOICE_PROFILE> profiles = voice_profiles(mod);
    for (int p : pattern_walk(mod))
        for (int r = 0; r < module_pattern_rows(mod, p); r++)
            for (int ch = 0; ch < (int)walks->size(); ch++) {
                CELL *c = module_cell_to_write(mod, p, r, ch);
                if (!c)
                    continue;
                CHANNEL_WALK *walk = &(*walks)[ch];
                if (c->instrument)
                    walk->instrument = c->instrument;
                if (cell_has_note(c))
                    judge_note(mod, c, ch, walk, profiles);
            }
}

}  // namespace

void channel_sound_measure(MODULE *mod)
{
    memset(&channel_sound, 0, sizeof channel_sound);
    clear_heard_notes(mod);
    int channels = mod->channels < MODULE_MOST_CHANNELS ? mod->channels : MODULE_MOST_CHANNELS;
    std::vector<CHANNEL_WALK> walks(channels > 0 ? channels : 0);
    walk_patterns(mod, &walks);
    if (!channel_sound.profiled)
        clear_heard_notes(mod);
    for (int ch = 0; ch < MODULE_MOST_CHANNELS; ch++)
        channel_sound.median_heard_note[ch] = -1;
    for (int ch = 0; ch < (int)walks.size(); ch++) {
        std::vector<double> &heard = walks[ch].heard;
        if (!heard.empty()) {
            std::nth_element(heard.begin(), heard.begin() + heard.size() / 2, heard.end());
            channel_sound.median_heard_note[ch] = (int32_t)std::lround(heard[heard.size() / 2]);
        }
        for (bool used : walks[ch].names)
            channel_sound.distinct_heard_names[ch] += used;
    }
}
