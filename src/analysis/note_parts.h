// The parts chosen note by note: every drum note on any channel a hit of its
// kind, the bass following the lowest voice that carries a line from channel
// to channel, the melody the most prominent line above it, the arpeggios
// wherever they are played.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/parts.h"
#include "analysis/song_notes.h"


// How a voice is used, judged over the whole song.
enum VOICE_USE { USE_NONE, USE_DRUM, USE_BASS, USE_LEAD, USE_PAD };

// What the voice lines of the report say of one voice, and why.
struct VOICE_PARTS {
    int voice;                    // as the cells number it
    uint32_t notes;
    uint32_t shown[SCENE_PARTS];  // of its notes, those each part shows
    VOICE_USE use;                // USE_DRUM when most of its notes play drums
    double median_heard;          // of its pitched notes, relative to middle C; NAN without any
    double chord_share;           // of its pitched notes, those struck in a chord with the voice on another channel
    double lowest_share;          // of its pitched notes, those starting as the lowest pitched note sounding
    double beat_share;            // of its pitched notes, those on a beat row
    double harmony_share;         // of its pitched notes starting under another voice, those sharing its note name
    int pitches;                  // distinct whole semitones its pitched notes are heard at
};

// The drum kind of a drum voice played at `frames_per_second`: low when
// DRUM_LOW_SHARE of its attack's energy lies below DRUM_LOW_HZ, high when
// its mean frequency is DRUM_HIGH_HZ or more, else middle.
constexpr double DRUM_LOW_HZ = 200, DRUM_LOW_SHARE = 0.6, DRUM_HIGH_HZ = 4000;
DRUM_KIND drum_kind(const VOICE_PROFILE *profile, double frames_per_second);

// Fills `parts` note by note from `notes` (marking in each note the parts
// that show it), falling back on `roles` for the channel_of of a part that
// has no notes, and `voices` with one entry per voice that has notes, by
// voice number. `cells` are the analysis's marked cells, with the notes'
// lengths.
void parts_by_note(const MODULE *mod, const std::vector<CELL> &cells, SONG_NOTES *notes, const CHANNEL_ROLES *roles,
                   SONG_PARTS *parts, std::vector<VOICE_PARTS> *voices);
