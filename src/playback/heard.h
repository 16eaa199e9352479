// What is being heard now. The player's getters describe the last sample it
// rendered, which is heard only once the stream and the sound device have
// played what they still hold. This keeps the reports of the last polls, each
// with the rendered sample it was taken at, and answers which report was in
// force at the sample being heard. No DUMB and no Allegro here.
#pragma once
#include "playback/song.h"

enum { REPORT_HISTORY_RECORDS = 256 };

// One report and the rendered sample from which it held.
struct POLL_RECORD {
    PLAYER_REPORT report;
    long long from_sample;
};

// The newest reports in a ring; a record is kept only when the report differs
// from the one before, so it marks where a row, order, tempo or speed began.
struct REPORT_HISTORY {
    POLL_RECORD records[REPORT_HISTORY_RECORDS];
    int count;   // records held, at most REPORT_HISTORY_RECORDS
    int newest;  // index of the newest record
};

// The report of no player: tempo and speed 0, order and row -1.
PLAYER_REPORT no_player_report();

// Empties the history.
void history_clear(REPORT_HISTORY *history);

// Notes that the player reported `report` after rendering `rendered` samples
// of the song. A report equal to the newest adds nothing: the sample it began
// at stands. Older records make room when the ring is full.
void history_note(REPORT_HISTORY *history, const PLAYER_REPORT &report, long long rendered);

// The report in force at sample `heard`: the newest one noted at or before it.
// A row is thus never given before the sample where the player was first seen
// in it. The no-player report when no record is that old (nothing heard yet).
// With `since`, also the sample that report began at.
PLAYER_REPORT history_report_at(const REPORT_HISTORY *history, long long heard, long long *since = nullptr);

// Samples an audio stream still has to play: the stream is a ring of
// `ring_samples` samples, filled in order from its start (so the last sample
// written ends at `rendered` modulo the ring), and its voice plays at
// `play_position` within it. A voice at the end of what was written is a full
// ring: buffers go into the half the voice is not playing. 0 for an empty
// ring or nothing rendered.
long long stream_samples_queued(long long rendered, long long play_position, long long ring_samples);

// Samples the device has played since the mixer last moved the stream's voice
// on, `elapsed_microseconds` ago, at `sample_rate`. The voice moves a whole
// fragment (`fragment_samples`) at a time, when the device has room for one,
// so the queue counted from it is right at that moment and then shrinks as the
// device plays: by the time elapsed, never by more than the fragment (a mixer
// that is late has not refilled the device either), 0 when nothing is known.
long long samples_played_since_voice_moved(long long elapsed_microseconds, long long sample_rate,
                                           long long fragment_samples);

// When the mixer last moved the stream's voice on. It moves a whole fragment
// at a time, at the pace of the device, so its moves come one fragment's
// time apart; each is seen at the first poll after it, so it happened after
// the poll before. The span each move lies in, carried on by whole periods,
// narrows the next one down: polls at the frame rate find where, between
// them, the moves fall.
struct VOICE_MOVES {
    bool known;       // `earliest` and `latest` hold a span
    double earliest;  // microseconds on the player's clock: the last move
    double latest;    //   happened in this span
};

// Forgets the moves seen: the next one starts afresh.
void voice_moves_clear(VOICE_MOVES *moves);

// Notes a move of the voice seen at the poll at `now` (microseconds), the
// poll before it at `previous` (below 0 for none, as after a start or a
// resume), the moves `period` microseconds apart. Returns the latest time
// the move can have happened, given this poll and the moves before: never
// after `now`, never before `previous`. A span the earlier moves give that
// misses this one (the device's pace drifted, a move came late) is dropped
// for this move's own.
long long voice_moved_at(VOICE_MOVES *moves, long long previous, long long now, double period);

// The sample being heard: `rendered` less the samples still queued in the
// stream and in the device, never before `last_heard` (a stream left unfed
// plays old buffers again, which does not take the song back). Below 0 while
// the device still plays what it held before the song.
long long heard_sample(long long rendered, long long queued, long long last_heard);
