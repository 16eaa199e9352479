/*
 * Builds failure messages through vsnprintf.
 */
#include "video/reason.h"

#include <cstdarg>
#include <cstdio>

bool set_reason(char *reason, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // No argument may point into `reason`: overlapping buffers are undefined here.
    vsnprintf(reason, size, format, args);
    va_end(args);
    return false;
}
