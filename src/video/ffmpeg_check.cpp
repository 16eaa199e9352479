/*
 * Runs the given ffmpeg once, gathers its encoder listing through a pipe into a string, then
 * searches that string for the encoders the video needs. A failure at any step puts its message
 * into the caller's reason and comes back as false.
 */
#include "video/ffmpeg_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "video/child_process.h"
#include "video/fd_io.h"
#include "video/reason.h"

// True when `listing` (ffmpeg -encoders) has an encoder named `name`: lines
// look like " V....D libx264   libx264 H.264 / AVC ...".
static bool lists_encoder(const std::string &listing, const char *name)
{
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        char flags[16], encoder[64];
        // The name has to match as a whole word, so a line for libx264rgb does not count as
        // libx264. The widths 15 and 63 leave room for the terminating zero.
        if (sscanf(line.c_str(), " %15s %63s", flags, encoder) == 2 && strcmp(encoder, name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs `ffmpeg -hide_banner -encoders` and collects what it lists.
static bool list_encoders(const char *ffmpeg, std::string *listing, char *reason, size_t size)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return set_reason(reason, size, "cannot check ffmpeg: pipe: %s", strerror(errno));
    pid_t pid;
    int err = spawn_child({ffmpeg, "-hide_banner", "-encoders"}, -1, out[1], -1, &pid);
    // The parent's copy of the write end must go before reading: while it is open, read_all would
    // never see the end of the output.
    close(out[1]);
    if (err != 0) {
        close(out[0]);
        return describe_spawn_error(ffmpeg, err, reason, size);
    }
    // Reading comes before waiting, because a child that fills the pipe blocks until somebody
    // reads, and both sides would then wait forever.
    int read_err = read_all(out[0], listing);
    close(out[0]);
    // The child is reaped even after a read error, which is reported ahead of the exit status.
    int status = wait_child(pid, nullptr);
    if (read_err != 0)
        return set_reason(reason, size, "cannot read the encoder list of ffmpeg \"%s\": %s", ffmpeg,
                          strerror(read_err));
    if (!child_succeeded(status)) {
        char how[64];
        describe_status(status, how, sizeof how);
        return set_reason(reason, size, "ffmpeg \"%s\" failed to list its encoders (%s)", ffmpeg, how);
    }
    return true;
}

bool ffmpeg_check(const char *ffmpeg, char *reason, size_t size)
{
    std::string listing;
    if (!list_encoders(ffmpeg, &listing, reason, size))
        return false;
    // Names one encoder at most: with both absent, only libx264 is reported.
    const char *missing = !lists_encoder(listing, "libx264") ? "H.264 encoder (libx264)"
                          : !lists_encoder(listing, "aac")   ? "AAC encoder (aac)"
                                                             : nullptr;
    if (missing)
        return set_reason(reason, size, "ffmpeg \"%s\" has no %s: install an ffmpeg built with it", ffmpeg, missing);
    return true;
}
