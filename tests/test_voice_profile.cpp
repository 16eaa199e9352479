// Voice profiles: the pitch measured in a waveform, drums told from pitched
// voices, the note a voice is heard at, and odd samples that must neither
// crash nor divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/voice_profile.h"
#include "sound_fixtures.h"

using namespace sound_fixtures;

TEST(VoiceProfile, MeasuresTheFundamentalOfPeriodicWaveforms)
{
    struct Case { const char *name; SAMPLE_SOUND sound; double period; };
    const Case cases[] = {
        {"sine of 50 frames", sine(50, 8000), 50},
        {"sine of 37.5 frames", sine(37.5, 8000), 37.5},
        {"sine of 600 frames (a low bass at 44.1 kHz)", sine(600, 12000), 600},
        {"looped saw of 128 frames", saw(128), 128},
        {"looped square of 16 frames", square(16), 16},
        {"saw looped over one cycle", saw(40, 1), 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VOICE_PROFILE p = voice_profile(&c.sound);
        EXPECT_TRUE(p.known);
        EXPECT_TRUE(p.looped);
        EXPECT_FALSE(p.percussive);
        EXPECT_LT(p.aperiodicity, 0.1);
        ASSERT_GT(p.fundamental, 0);
        EXPECT_NEAR(1 / p.fundamental, c.period, c.period * 0.01);
    }
}

TEST(VoiceProfile, TellsDrumsFromPitchedVoices)
{
    struct Case { const char *name; SAMPLE_SOUND sound; bool percussive; };
    SAMPLE_SOUND long_noise = noise_burst(20000, 1e9);
    SAMPLE_SOUND looped_noise = long_noise;
    looped_noise.loop_end = (uint32_t)looped_noise.frames.size();
    // A sine that plays once and rings for seconds: a bell or a piano, not a drum.
    SAMPLE_SOUND ringing = sine(40, 30000);
    ringing.loop_end = 0;
    for (size_t i = 0; i < ringing.frames.size(); i++)
        ringing.frames[i] = (int16_t)(ringing.frames[i] * std::exp(-(double)i / 20000));
    // A drum whose tail is looped over near silence to end it cleanly.
    SAMPLE_SOUND tail_looped = kick();
    tail_looped.loop_start = 1900;
    tail_looped.loop_end = 2000;
    const Case cases[] = {
        {"kick", kick(), true},
        {"snare", snare(), true},
        {"hat", hat(), true},
        {"long crash of noise", long_noise, true},
        {"looped noise", looped_noise, true},
        {"kick with its tail looped", tail_looped, true},
        {"looped saw", saw(128), false},
        {"pad", pad(90), false},
        {"ringing sine played once", ringing, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VOICE_PROFILE p = voice_profile(&c.sound);
        EXPECT_TRUE(p.known);
        EXPECT_EQ(p.percussive, c.percussive) << "aperiodicity " << p.aperiodicity << ", seconds " << p.seconds;
    }
}

// A short voice that holds its pitch (a pluck, a bass stab) is pitched when
// played at two pitches or more, even with a noisy attack; a kick, whose
// pitch falls as it dies, stays a drum unless it is played as a line; a hat
// is a drum however it is played.
TEST(VoiceProfile, AVoicePlayedAsALineIsNoDrum)
{
    SAMPLE_SOUND pluck = saw(100, 8);
    pluck.loop_end = 0;
    for (size_t i = 0; i < pluck.frames.size(); i++)
        pluck.frames[i] = (int16_t)(pluck.frames[i] * std::exp(-(double)i / 250));
    SAMPLE_SOUND k = kick();
    VOICE_PROFILE plucked = voice_profile(&pluck), kicked = voice_profile(&k);
    SAMPLE_SOUND h = hat();
    VOICE_PROFILE hat_profile = voice_profile(&h);
    ASSERT_TRUE(plucked.percussive);
    ASSERT_TRUE(kicked.percussive);
    EXPECT_GE(plucked.steadiness, VOICE_STEADY);
    EXPECT_LT(kicked.steadiness, VOICE_STEADY);
    EXPECT_TRUE(voice_is_drum(&plucked, 1));
    EXPECT_FALSE(voice_is_drum(&plucked, 2));
    EXPECT_TRUE(voice_is_drum(&kicked, VOICE_LINE_PITCHES));
    // A zap: a tone gliding down an octave as it dies. Not steady and not
    // noise: a drum at a few pitches, pitched when played as a line.
    SAMPLE_SOUND zap;
    double phase = 0;
    for (int i = 0; i < 2400; i++) {
        phase += 1 / (40.0 * std::exp2(i / 2400.0));
        zap.frames.push_back(to_frame(std::sin(2 * M_PI * phase) * std::exp(-i / 500.0)));
    }
    VOICE_PROFILE zapped = voice_profile(&zap);
    ASSERT_TRUE(zapped.percussive);
    EXPECT_LT(zapped.steadiness, VOICE_STEADY);
    EXPECT_TRUE(voice_is_drum(&zapped, VOICE_LINE_PITCHES - 1));
    EXPECT_FALSE(voice_is_drum(&zapped, VOICE_LINE_PITCHES));
    EXPECT_TRUE(voice_is_drum(&hat_profile, 12));
    // A stab: a burst of noise, then a saw of 150 frames dying away.
    Noise noise;
    SAMPLE_SOUND stab;
    for (int i = 0; i < 5000; i++) {
        double saw_wave = (i % 150) / 75.0 - 1;
        double v = i < 600 ? noise.next() : saw_wave * std::exp(-(i - 600) / 1200.0) * 0.8;
        stab.frames.push_back(to_frame(v));
    }
    VOICE_PROFILE stabbed = voice_profile(&stab);
    ASSERT_TRUE(stabbed.percussive);
    EXPECT_GE(stabbed.steadiness, VOICE_STEADY);
    EXPECT_NEAR(stabbed.fundamental, 1 / 150.0, 1 / 150.0 * 0.01);
    EXPECT_FALSE(voice_is_drum(&stabbed, 2));
    // A boom played once at one pitch is struck: a drum; played at two, or
    // looped, it is not.
    SAMPLE_SOUND boom = sine(120, 6000);
    boom.loop_end = 0;
    for (size_t i = 0; i < boom.frames.size(); i++)
        boom.frames[i] = (int16_t)(boom.frames[i] * std::exp(-(double)i / 1200));
    VOICE_PROFILE boom_profile = voice_profile(&boom);
    ASSERT_FALSE(boom_profile.percussive);
    EXPECT_TRUE(voice_is_drum(&boom_profile, 1));
    EXPECT_FALSE(voice_is_drum(&boom_profile, 2));
    SAMPLE_SOUND tone = saw(128);
    VOICE_PROFILE tone_profile = voice_profile(&tone);
    EXPECT_FALSE(voice_is_drum(&tone_profile, 1));
    VOICE_PROFILE unknown = voice_profile(nullptr);
    EXPECT_FALSE(voice_is_drum(&unknown, 1));
    EXPECT_FALSE(voice_is_drum(nullptr, 1));
    // Struck mostly at one pitch (a kick tuned for a fill now and then), a
    // short voice played once is a drum; spread over its pitches, a line.
    // One that holds a steady pitch as it dies is a bass stab on a pedal
    // note, played at a second pitch now and then: a line.
    struct { const char *name; const VOICE_PROFILE *profile; int pitches; double top_share; bool drum; } struck[] = {
        {"pluck, 1 pitch", &plucked, 1, 1.0, true},
        {"pluck, 2 pitches, 90% at one", &plucked, 2, 0.9, false},
        {"pluck, 2 pitches, half at each", &plucked, 2, 0.5, false},
        {"zap, 6 pitches, 85% at one", &zapped, 6, 0.85, true},
        {"stab, 5 pitches, 40% at one", &stabbed, 5, 0.4, false},
        {"boom, 3 pitches, 80% at one", &boom_profile, 3, VOICE_STRUCK_SHARE, true},
        {"looped tone, 2 pitches, 95% at one", &tone_profile, 2, 0.95, false},
    };
    for (const auto &c : struck)
        EXPECT_EQ(voice_is_drum(c.profile, c.pitches, c.top_share), c.drum) << c.name;
}

TEST(VoiceProfile, HeardNoteComesFromTheFundamentalOrElseTheTuning)
{
    // A sine of 32 frames at 8363 frames per second: 261.3 Hz, middle C.
    SAMPLE_SOUND middle = sine(8363 / 261.6255653, 8000);
    VOICE_PROFILE p = voice_profile(&middle);
    EXPECT_NEAR(voice_heard_note(&p, &middle, 8363, 48), 48, 0.05);
    EXPECT_NEAR(voice_heard_note(&p, &middle, 8363 * 4, 48), 72, 0.05);
    // Recorded two octaves low: heard two octaves below what its tuning says.
    SAMPLE_SOUND low = sine(4 * 8363 / 261.6255653, 16000);
    VOICE_PROFILE lp = voice_profile(&low);
    EXPECT_NEAR(voice_heard_note(&lp, &low, 8363, 48), 24, 0.05);
    // Without a measured pitch, the rate against the sample's tuning.
    SAMPLE_SOUND drum = hat();
    drum.middle_c_rate = 16726;
    VOICE_PROFILE dp = voice_profile(&drum);
    ASSERT_EQ(dp.fundamental, 0);
    EXPECT_NEAR(voice_heard_note(&dp, &drum, 16726 * 2, 24), 36, 1e-9);
    EXPECT_NEAR(voice_heard_note(nullptr, &drum, 16726 / 2.0, 24), 12, 1e-9);
    // A rate that tells nothing.
    EXPECT_TRUE(std::isnan(voice_heard_note(&p, &middle, 0, 48)));
    EXPECT_TRUE(std::isnan(voice_heard_note(&p, &middle, std::numeric_limits<double>::quiet_NaN(), 48)));
    EXPECT_TRUE(std::isnan(voice_heard_note(nullptr, nullptr, 8363, 48)));
}

TEST(VoiceProfile, OddSamplesGiveAProfileWithoutReadingPastTheirFrames)
{
    struct Case { const char *name; SAMPLE_SOUND sound; bool known; };
    SAMPLE_SOUND empty, single = one_shot({30000}), zeros = one_shot(std::vector<int16_t>(5000, 0));
    SAMPLE_SOUND unreadable = saw(64);
    unreadable.readable = false;
    SAMPLE_SOUND loop_past_end = saw(64);
    loop_past_end.loop_start = 100;
    loop_past_end.loop_end = 1000000;
    SAMPLE_SOUND loop_outside = saw(64);
    loop_outside.loop_start = 900000;
    loop_outside.loop_end = 1000000;
    SAMPLE_SOUND loop_backwards = saw(64);
    loop_backwards.loop_start = 500;
    loop_backwards.loop_end = 100;
    SAMPLE_SOUND loop_of_one = saw(64);
    loop_of_one.loop_start = 10;
    loop_of_one.loop_end = 11;
    SAMPLE_SOUND rate_zero = hat(), rate_nan = hat(), rate_negative = hat();
    rate_zero.middle_c_rate = 0;
    rate_nan.middle_c_rate = std::numeric_limits<double>::quiet_NaN();
    rate_negative.middle_c_rate = -8363;
    SAMPLE_SOUND short_tone = saw(20, 3);  // 60 frames: too few for a pitch
    SAMPLE_SOUND full_scale = one_shot(std::vector<int16_t>(3000, -32768));
    const Case cases[] = {
        {"empty", empty, false},
        {"one frame", single, false},
        {"all zeros", zeros, false},
        {"unreadable", unreadable, false},
        {"loop past the end", loop_past_end, true},
        {"loop outside the data", loop_outside, true},
        {"loop ending before it starts", loop_backwards, true},
        {"loop of one frame", loop_of_one, true},
        {"rate 0", rate_zero, true},
        {"rate NaN", rate_nan, true},
        {"negative rate", rate_negative, true},
        {"short tone", short_tone, true},
        {"constant at full scale", full_scale, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VOICE_PROFILE p = voice_profile(&c.sound);
        EXPECT_EQ(p.known, c.known);
        EXPECT_TRUE(std::isfinite(p.aperiodicity));
        EXPECT_TRUE(std::isfinite(p.seconds));
        EXPECT_TRUE(std::isfinite(p.fundamental));
        EXPECT_GE(p.fundamental, 0);
        EXPECT_LE(p.fundamental, 0.5);
    }
    EXPECT_FALSE(voice_profile(&loop_outside).looped);
    EXPECT_FALSE(voice_profile(&loop_backwards).looped);
    EXPECT_FALSE(voice_profile(&loop_of_one).looped);
    EXPECT_TRUE(voice_profile(&loop_past_end).looped);
}
