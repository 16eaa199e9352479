// What the authors' names say a voice is: the judge's word lists. Only the
// judge reads names; the program never does.
#pragma once
#include <string>

enum NAME_KIND { NAMED_UNKNOWN, NAMED_DRUM, NAMED_BASS, NAMED_PITCHED };

// The kind of drum a drum's name tells, where it tells one.
enum NAMED_DRUM_KIND { NAMED_KIND_NONE, NAMED_KIND_LOW, NAMED_KIND_MIDDLE, NAMED_KIND_HIGH };

// A drum if the name holds kick, snare, hat, hh, bd, sd, drum, perc, tom,
// cymbal, crash, clap, ride, break, conga, bongo, tambourine, shaker, cowbell
// or rim (the short ones as words, or starting one); a bass if it holds
// "bass" and is no bass drum; other pitched for lead, pad, string, piano,
// guitar, organ, flute, choir, brass, sax, bell, voice, arp, chord, synth,
// pluck and the like; unknown otherwise.
NAME_KIND name_kind(const std::string &name);

// Low for a kick or bass drum, middle for a snare, tom, clap or rim, high
// for a hat, cymbal, crash, ride, shaker or tambourine.
NAMED_DRUM_KIND named_drum_kind(const std::string &name);
