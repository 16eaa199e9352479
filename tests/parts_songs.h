// The trap songs of the parts chosen note by note: each an XM written with
// the fixture instruments, holding one thing real songs do that a simple rule
// gets wrong.
#pragma once

#include "parts_fixture.h"

namespace parts_fixture {

// Kick, snare and hat each on a channel of their own, the hat every
// `hat_rows` rows, beside a bass and a lead.
inline XW_MODULE kit_beside_bass_and_lead(int hat_rows)
{
    XW_MODULE m = song(5, 1);
    beat(&m.patterns[0], 0, 1, 2, hat_rows);
    line(&m.patterns[0], 3, BASS, BASS_LINE, 4);
    line(&m.patterns[0], 4, LEAD, TUNE, 2);
    return m;
}

inline XW_MODULE kit_over_three_channels() { return kit_beside_bass_and_lead(4); }

// The bass plays on channel 1 in the first pattern and on channel 3 in the
// second, where channel 1 plays the lead.
inline XW_MODULE bass_changing_channel()
{
    XW_MODULE m = song(4, 2);
    for (XW_PATTERN &p : m.patterns)
        line(&p, 0, KICK, {"C-4"}, 4);
    line(&m.patterns[0], 1, BASS, BASS_LINE, 4);
    line(&m.patterns[0], 2, LEAD, TUNE, 2);
    line(&m.patterns[1], 3, BASS, BASS_LINE, 4);
    line(&m.patterns[1], 1, LEAD, TUNE, 2);
    return m;
}

// The lead plays the first half on channel 1 and rests; the second lead
// takes the tune on channel 3 for the second half. While the lead plays, the
// second lead strikes a note between its notes now and then: the melody
// stays on the lead.
inline XW_MODULE lead_resting_while_another_takes_the_tune()
{
    XW_MODULE m = song(4, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, KICK, {"C-4"}, 4);
    line(&p, 1, LEAD, TUNE, 2, 0, 32);
    p.at(32, 1) = xw_cell("===", 0);
    line(&p, 2, BASS, BASS_LINE, 4);
    line(&p, 3, SECOND_LEAD, TUNE, 2, 32);
    line(&p, 3, SECOND_LEAD, {"C-5"}, 8, 1, 32);
    return m;
}

// A pad strikes low three-note chords every 16 rows (C-2 E-2 G-2, heard an
// octave lower) whose lowest note lies under the bass's line (heard from
// C-2).
inline XW_MODULE pad_under_the_bass()
{
    XW_MODULE m = song(6, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, KICK, {"C-4"}, 4);
    line(&p, 1, BASS, BASS_LINE, 4);
    line(&p, 2, LEAD, TUNE, 2);
    line(&p, 3, PAD, {"C-2", "F-2"}, 16);
    line(&p, 4, PAD, {"E-2", "A-2"}, 16);
    line(&p, 5, PAD, {"G-2", "C-3"}, 16);
    return m;
}

// The bass strikes a fifth above its own note on another channel on every
// fourth note, a power chord, and is otherwise the lowest note alone.
inline XW_MODULE bass_in_power_chords()
{
    XW_MODULE m = song(4, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, KICK, {"C-4"}, 4);
    line(&p, 1, BASS, BASS_LINE, 4);
    line(&p, 2, LEAD, TUNE, 2);
    line(&p, 3, BASS, {"G-4"}, 16);
    return m;
}

// A hat on every row beside the kick and snare.
inline XW_MODULE hat_on_every_row() { return kit_beside_bass_and_lead(1); }

// The tune on a guitar whose every note plays a sample of its own, each
// sample at one pitch only, beside a kick and the bass.
inline XW_MODULE guitar_of_many_samples()
{
    XW_MODULE m = song(3, 1);
    line(&m.patterns[0], 0, KICK, {"C-4"}, 4);
    line(&m.patterns[0], 1, BASS, BASS_LINE, 4);
    line(&m.patterns[0], 2, GUITAR, {"C-4", "E-4", "G-4", "B-4"}, 2);
    return m;
}

// A whole kit in one instrument over two channels: kick and snare on one, the
// hat and a tom now and then on the other; beside the bass and the lead.
inline XW_MODULE kit_in_one_instrument()
{
    XW_MODULE m = song(4, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, KIT, {"C-4", "D-4"}, 4);
    line(&p, 1, KIT, {"F#4", "F#4", "F#4", "A-4"}, 4, 2);
    line(&p, 2, BASS, BASS_LINE, 4);
    line(&p, 3, LEAD, TUNE, 2);
    return m;
}

// The lead holds a note for 16 rows on channel 0 while notes start on other
// channels: the second lead strikes on channel 2 and, two rows later, on
// channel 1, and the lead's own voice strikes on channel 3 half-way through;
// the bass plays below on channel 4.
inline XW_MODULE notes_elsewhere_while_the_lead_holds()
{
    XW_MODULE m = song(5, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, LEAD, {"C-4", "E-4", "G-4", "A-4"}, 16);
    line(&p, 2, SECOND_LEAD, {"G-4"}, 16, 1);
    line(&p, 1, SECOND_LEAD, {"E-4", "F-4"}, 16, 3);
    line(&p, 3, LEAD, {"D-4", "B-4"}, 16, 8);
    line(&p, 4, BASS, BASS_LINE, 8);
    return m;
}

// The kick struck on every beat at four pitches, tuned like a short synth
// bass, over two patterns; the bass plays between the beats the note names
// the lead sounds above it, where the kick's are none of theirs.
inline XW_MODULE kick_tuned_to_four_pitches()
{
    XW_MODULE m = song(3, 2);
    for (XW_PATTERN &p : m.patterns) {
        line(&p, 0, TUNED_KICK, {"C#4", "D#4", "G#3", "C#3"}, 4);
        line(&p, 1, BASS, {"E-4", "A-4", "D-4", "G#4"}, 4, 2);
        line(&p, 2, LEAD, TUNE, 2);
    }
    return m;
}

// The same short sound on every beat at four pitches, but as the bass: its
// note names are those the lead sounds above it, beside a kick of its own.
inline XW_MODULE short_bass_on_the_beat()
{
    XW_MODULE m = song(3, 2);
    for (XW_PATTERN &p : m.patterns) {
        line(&p, 0, TUNED_KICK, {"G-3", "D-4", "F#3", "C-4"}, 4);
        line(&p, 1, KICK, {"C-4"}, 8, 2);
        line(&p, 2, LEAD, TUNE, 2);
    }
    return m;
}

// A deep bass plays the first three quarters of the pattern on the beat, a
// note every 4 rows, and rests; the bass plays between its notes from row 2
// on, above it: the lowest note sounding for its last quarter alone, it is
// still a bass line and no lead.
inline XW_MODULE bass_over_a_deeper_bass()
{
    XW_MODULE m = song(4, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, DEEP_BASS, BASS_LINE, 4, 0, 48);
    p.at(48, 0) = xw_cell("===", 0);
    line(&p, 1, BASS, {"E-4", "A-4", "D-4", "G-4"}, 4, 2);
    line(&p, 2, LEAD, TUNE, 2);
    line(&p, 3, KICK, {"C-4"}, 8);
    return m;
}

}  // namespace parts_fixture
