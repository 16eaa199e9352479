/*
 * Repeats read and write until the whole transfer is done, since either call may move fewer bytes
 * than asked.
 */
#include "video/fd_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

int write_all(int fd, const void *data, size_t size, const volatile sig_atomic_t *stop)
{
    const uint8_t *p = (const uint8_t *)data;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            // An interrupted write is retried from the same place, since p and size change only
            // after bytes have gone out.
            if (errno == EINTR && !(stop && *stop))
                continue;
            return errno;
        }
        p += n;
        size -= (size_t)n;
    }
    return 0;
}

int read_all(int fd, std::string *text)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        text->append(buf, (size_t)n);
    }
}
