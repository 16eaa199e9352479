// The history of the player's reports and the sample being heard.
#include "playback/heard.h"

#include <algorithm>
#include <cmath>

PLAYER_REPORT no_player_report()
{
    PLAYER_REPORT none;
    none.tempo = none.speed = 0;
    none.order = none.row = -1;
    return none;
}

void history_clear(REPORT_HISTORY *history)
{
    history->count = 0;
    history->newest = REPORT_HISTORY_RECORDS - 1;
}

static bool same_report(const PLAYER_REPORT &a, const PLAYER_REPORT &b)
{
    return a.tempo == b.tempo && a.speed == b.speed && a.order == b.order && a.row == b.row;
}

void history_note(REPORT_HISTORY *history, const PLAYER_REPORT &report, long long rendered)
{
    if (history->count > 0 && same_report(history->records[history->newest].report, report))
        return;
    history->newest = (history->newest + 1) % REPORT_HISTORY_RECORDS;
    history->records[history->newest].report = report;
    history->records[history->newest].from_sample = rendered;
    if (history->count < REPORT_HISTORY_RECORDS)
        history->count++;
}

PLAYER_REPORT history_report_at(const REPORT_HISTORY *history, long long heard, long long *since)
{
    // Newest first: the sample heard is nearly always in one of the last few.
    for (int back = 0; back < history->count; back++) {
        const POLL_RECORD &r =
            history->records[(history->newest - back + REPORT_HISTORY_RECORDS) % REPORT_HISTORY_RECORDS];
        if (r.from_sample <= heard) {
            if (since)
                *since = r.from_sample;
            return r.report;
        }
    }
    return no_player_report();
}

long long stream_samples_queued(long long rendered, long long play_position, long long ring_samples)
{
    if (ring_samples <= 0)
        return 0;
    if (rendered <= 0)
        return 0;
    long long written_end = rendered % ring_samples;
    long long queued = ((written_end - play_position) % ring_samples + ring_samples) % ring_samples;
    // The voice at the end of what was written: a buffer is only ever written
    // into the half the voice is not playing, so the ring is full, not empty.
    return queued == 0 ? ring_samples : queued;
}

long long samples_played_since_voice_moved(long long elapsed_microseconds, long long sample_rate,
                                           long long fragment_samples)
{
    if (elapsed_microseconds <= 0 || sample_rate <= 0 || fragment_samples <= 0)
        return 0;
    long long played = elapsed_microseconds * sample_rate / 1000000;
    return played < fragment_samples ? played : fragment_samples;
}

long long heard_sample(long long rendered, long long queued, long long last_heard)
{
    long long heard = rendered - queued;
    return heard < last_heard ? last_heard : heard;
}

void voice_moves_clear(VOICE_MOVES *moves) { *moves = VOICE_MOVES{false, 0, 0}; }

long long voice_moved_at(VOICE_MOVES *moves, long long previous, long long now, double period)
{
    if (previous < 0 || previous >= now || period <= 0) {
        voice_moves_clear(moves);
        return now;
    }
    double from = (double)previous, to = (double)now;
    if (moves->known) {
        // The earlier span carried on by the whole number of periods that
        // brings it nearest this poll's.
        double shift = std::round(((from + to) - (moves->earliest + moves->latest)) / 2 / period) * period;
        double earliest = std::max(moves->earliest + shift, from);
        double latest = std::min(moves->latest + shift, to);
        if (earliest <= latest) {
            from = earliest;
            to = latest;
        }
    }
    *moves = VOICE_MOVES{true, from, to};
    return (long long)to;
}
