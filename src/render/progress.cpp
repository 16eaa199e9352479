/*
 * Turns frame counts and elapsed seconds into a progress line's text and decides when the next
 * line is due. Nothing here prints or updates PROGRESS. After showing a line the caller has to
 * store the new last_shown or tenths_shown, or progress_due goes on reporting the same step as
 * due.
 */
#include "render/progress.h"

#include <cstdio>

#include "video/video_format.h"

// "m:ss" of a number of seconds (negative counts as 0).
static void format_clock(char *buf, size_t size, double seconds)
{
    long s = seconds > 0 ? (long)seconds : 0;
    snprintf(buf, size, "%ld:%02ld", s / 60, s % 60);
}

char *progress_format(char *buf, size_t size, long frames_done, long frames_total, double elapsed)
{
    if (frames_total < 0)
        frames_total = 0;
    if (frames_done > frames_total)
        frames_done = frames_total;
    if (frames_done < 0)
        frames_done = 0;
    // Rounds down, so 999 of 1000 frames still reads 99%.
    int percent = frames_total > 0 ? (int)(frames_done * 100 / frames_total) : 0;
    double video_done = (double)frames_done / VIDEO_FPS;
    char done[32], total[32], speed[32], left[32];
    format_clock(done, sizeof done, video_done);
    format_clock(total, sizeof total, (double)frames_total / VIDEO_FPS);
    if (frames_done > 0 && elapsed > 0) {
        snprintf(speed, sizeof speed, "%.1fx", video_done / elapsed);
        // Assumes the average pace so far holds: 100 of 400 frames in 10 s leaves 30 s.
        format_clock(left, sizeof left, elapsed * (double)(frames_total - frames_done) / (double)frames_done);
    } else {
        snprintf(speed, sizeof speed, "--");
        snprintf(left, sizeof left, "--");
    }
    snprintf(buf, size, "%3d%%  %s of %s  speed %s  %s left", percent, done, total, speed, left);
    return buf;
}

int progress_tenths(long frames_done, long frames_total)
{
    // With 0 of 0 frames the comparison answers 10 before the division is reached.
    return frames_done >= frames_total ? 10 : (int)(frames_done * 10 / frames_total);
}

bool progress_due(const PROGRESS *p, long frames_done, long frames_total, double now)
{
    if (frames_total <= 0)
        return false;
    if (p->terminal)
        return frames_done >= frames_total || now - p->last_shown >= 0.25;
    return progress_tenths(frames_done, frames_total) > p->tenths_shown;
}
