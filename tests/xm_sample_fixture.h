// An XM sample of a sound made by sound_fixtures.h, for the tests that write
// their songs as XM.
#pragma once

#include "sound_fixtures.h"
#include "xmwriter.h"

// A sample of `sound`, looped where the sound loops, `relative_note` semitones
// from the key it is played at.
inline XW_SAMPLE xw_sample(const SAMPLE_SOUND &sound, int relative_note = 0)
{
    XW_SAMPLE s;
    s.data16 = sound.frames;
    if (sound.loop_end > sound.loop_start) {
        s.loop_start = (int)sound.loop_start;
        s.loop_length = (int)(sound.loop_end - sound.loop_start);
    }
    s.relative_note = relative_note;
    return s;
}
