// Every note of the song with the voice it plays, as the analysis hears it:
// what the parts are worked out from, note by note.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/voice_profile.h"

struct SONG_NOTE {
    int pattern, row, channel;
    int voice;                 // the instrument (or, where cells name samples, the sample) number its cell or
                               // channel names: how the report numbers voices; 0 for none
    int sample;                // index into MODULE::samples, -1 for none
    double frames_per_second;  // the rate its sample plays at
    double heard;              // the note number it is heard at; NAN when not known
    bool drum;                 // its sample plays drums in this song
    unsigned char drum_kind;   // DRUM_KIND of a drum note, by its sound at its rate
    bool arpeggio;             // its cell, or its channel's cells while it sounds, hold an arpeggio command
    unsigned short length;     // the cell's: rows to the channel's next note or its end
    unsigned char parts;       // bit 1 << SCENE_PART for each part that shows it
};

struct SONG_NOTES {
    std::vector<VOICE_PROFILE> profiles;  // by sample index
    // Every note, patterns in the order the song first plays them (then the
    // ones it never plays), each row's notes in channel order.
    std::vector<SONG_NOTE> notes;
};

