// Loaded into the program by LD_PRELOAD in end-to-end tests only: the pupils' folder behaves as a
// slow share that takes no hard links (a FAT volume, a share without Unix extensions). Every
// link() fails with EPERM, and every write into a pupil file's save lock (a name ending in
// ".qvp.lock") is held for QV_HOLD_LOCK_WRITE_MS milliseconds before it is made, so that the
// lock stands empty that long after it was created. Each held write is noted, with its process
// and its start and end on the monotonic clock, as a line of the file QV_HOLD_LOCK_LOG.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace
{

typedef ssize_t (*write_fn)(int, const void *, size_t);

bool is_lock(int fd)
{
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = 0;
    const char *suffix = ".qvp.lock";
    const size_t s = strlen(suffix);
    return size_t(n) > s && strcmp(path + n - s, suffix) == 0;
}

long now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

void note(long from, long to)
{
    const char *log = getenv("QV_HOLD_LOCK_LOG");
    if (!log || !*log)
        return;
    FILE *f = fopen(log, "a");
    if (!f)
        return;
    fprintf(f, "%ld %ld %ld\n", static_cast<long>(getpid()), from, to);
    fclose(f);
}

} // namespace

extern "C" int link(const char *, const char *)
{
    errno = EPERM;
    return -1;
}

extern "C" int linkat(int, const char *, int, const char *, int)
{
    errno = EPERM;
    return -1;
}

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    static write_fn real;
    if (!real)
        real = reinterpret_cast<write_fn>(dlsym(RTLD_NEXT, "write"));
    if (size == 0 || !is_lock(fd))
        return real(fd, data, size);
    const int saved = errno;
    const char *ms = getenv("QV_HOLD_LOCK_WRITE_MS");
    const long wait = ms ? atol(ms) : 2000;
    const long from = now_ms();
    timespec t = {wait / 1000, (wait % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
    const long to = now_ms();
    note(from, to);
    errno = saved;
    return real(fd, data, size);
}
