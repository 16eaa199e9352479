// The two sounds the program makes, signed 16-bit samples in both:
// - the live player's, mono at LIVE_SAMPLE_RATE, which DUMB streams to the
//   sound card;
// - the video's, stereo at VIDEO_SAMPLE_RATE as the module pans its channels,
//   which the offline player renders and the video encoder writes to the
//   video's sound track. Its samples come interleaved, left then right: one
//   sample frame holds VIDEO_SOUND_CHANNELS samples, one per channel.
// 48 kHz is the rate video platforms ask for, and it makes a whole number of
// sample frames per picture at the usual picture rates.
#pragma once

enum {
    LIVE_SAMPLE_RATE = 44100,  // samples per second
    LIVE_SOUND_CHANNELS = 1,
    LIVE_BUFFER_SAMPLES = 4096,  // one buffer of the live player's stream, about 93 ms
    VIDEO_SAMPLE_RATE = 48000,  // sample frames per second
    VIDEO_SOUND_CHANNELS = 2
};
