// When the stream's voice moved on, from polls at the frame rate: the span
// each move lies in narrows the next, and the time given is never before the
// move itself, so the samples counted as played are never too many.
#include <gtest/gtest.h>

#include <cmath>

#include "playback/heard.h"

namespace {

const double PERIOD = 1024 * 1e6 / 44100;  // a fragment of 1,024 samples, in microseconds
const long long FRAME = 16667;             // polls at 60 frames a second

// Polls every FRAME from `start` for `polls` polls over a voice that moves
// at `first_move` + k * PERIOD (moved on by `jump` from move `jump_at` on);
// calls `check(true move time, time given, move index)` at each move seen.
template <typename CHECK>
void poll_moves(long long start, double first_move, int polls, int jump_at, double jump, CHECK check)
{
    VOICE_MOVES moves;
    voice_moves_clear(&moves);
    long long previous = -1;
    int next = 0;
    auto move_time = [&](int k) { return first_move + k * PERIOD + (k >= jump_at ? jump : 0); };
    for (int i = 0; i < polls; i++) {
        long long now = start + i * FRAME;
        if (move_time(next) > now) {
            previous = now;
            continue;
        }
        while (move_time(next + 1) <= now)
            next++;
        check(move_time(next), voice_moved_at(&moves, previous, now, PERIOD), next);
        next++;
        previous = now;
    }
}

TEST(VoiceMoves, AMoveSeenWithoutAPollBeforeIsPlacedAtThePoll)
{
    VOICE_MOVES moves;
    voice_moves_clear(&moves);
    EXPECT_EQ(voice_moved_at(&moves, -1, 5000, PERIOD), 5000);
    EXPECT_EQ(voice_moved_at(&moves, 4000, 5000, PERIOD), 5000) << "a first span: its latest time";
    voice_moves_clear(&moves);
    EXPECT_EQ(voice_moved_at(&moves, 5000, 5000, PERIOD), 5000) << "no span between two polls at once";
}

TEST(VoiceMoves, SteadyMovesAreFoundToWithinAMillisecondAndNeverAfterTheyHappened)
{
    for (double phase : {0.0, 3000.0, 11000.0, 16000.0, 23000.0}) {
        SCOPED_TRACE(testing::Message() << "first move at " << 2000 + phase);
        int close = 0, seen = 0;
        poll_moves(1000, 2000 + phase, 600, 1 << 30, 0, [&](double truth, long long given, int k) {
            EXPECT_GE(given + 1, truth) << "move " << k << " given before it happened";
            EXPECT_LE(given, truth + FRAME);
            seen++;
            if (k >= 40 && given - truth < 1000)
                close++;
        });
        EXPECT_GT(seen, 400);
        EXPECT_EQ(close, seen - 40) << "moves after the fortieth not within a millisecond";
    }
}

TEST(VoiceMoves, AfterTheDevicesPaceJumpsTheMovesAreFoundAgain)
{
    for (double jump : {5000.0, -5000.0, 11000.0}) {
        SCOPED_TRACE(testing::Message() << "jump " << jump);
        int early_late = 0;
        poll_moves(1000, 2500, 600, 100, jump, [&](double truth, long long given, int k) {
            if (k >= 130) {  // some moves after the jump to find the new pace
                EXPECT_GE(given + 1, truth) << "move " << k;
                if (given - truth >= 1000)
                    early_late++;
            }
        });
        EXPECT_EQ(early_late, 0) << "moves long after the jump not within a millisecond";
    }
}

}  // namespace
