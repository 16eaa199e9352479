// How the video library's failures travel back: a fallible function returns
// false (or NULL) and writes why into its caller's `reason` buffer of `size`
// bytes, as one line without a trailing newline, so a caller can print it
// as it is or build on it.
#pragma once
#include <cstddef>

// Formats the reason into `reason` (cut to `size` - 1 characters). Returns
// false, so a failing function can end with `return set_reason(...)`.
bool set_reason(char *reason, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
