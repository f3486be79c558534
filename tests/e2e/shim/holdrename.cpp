// Loaded into the program by LD_PRELOAD in end-to-end tests only: holds every rename onto a
// pupil file (a name ending in ".qvp"), the last step of a save, for QV_HOLD_RENAME_MS
// milliseconds, so that a save is caught between its read and its write. While it holds, the
// file "held-<pid>" in QV_HOLD_RENAME_DIR names the save's temporary file and the pupil file,
// one a line, so that a test knows the save is held (and by which process). Without
// QV_HOLD_RENAME_DIR nothing is held.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace
{

typedef int (*rename_fn)(const char *, const char *);
typedef int (*renameat_fn)(int, const char *, int, const char *);
typedef int (*renameat2_fn)(int, const char *, int, const char *, unsigned int);

int real_rename(const char *from, const char *to)
{
    static rename_fn fn;
    if (!fn)
        fn = reinterpret_cast<rename_fn>(dlsym(RTLD_NEXT, "rename"));
    return fn(from, to);
}

bool is_pupil_file(const char *path)
{
    const size_t n = strlen(path);
    return n > 4 && strcmp(path + n - 4, ".qvp") == 0;
}

void hold(const char *from, const char *to)
{
    const char *dir = getenv("QV_HOLD_RENAME_DIR");
    const char *ms = getenv("QV_HOLD_RENAME_MS");
    if (!dir || !*dir || !is_pupil_file(to))
        return;
    char note[4096], part[4200];
    snprintf(note, sizeof note, "%s/held-%ld", dir, static_cast<long>(getpid()));
    snprintf(part, sizeof part, "%s.part", note);
    FILE *f = fopen(part, "w");
    if (f) {
        fprintf(f, "%s\n%s\n", from, to);
        fclose(f);
        real_rename(part, note);
    }
    const long wait = ms ? atol(ms) : 1500;
    timespec t = {wait / 1000, (wait % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
    unlink(note);
}

} // namespace

extern "C" int rename(const char *from, const char *to)
{
    hold(from, to);
    return real_rename(from, to);
}

extern "C" int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static renameat_fn fn;
    if (!fn)
        fn = reinterpret_cast<renameat_fn>(dlsym(RTLD_NEXT, "renameat"));
    hold(from, to);
    return fn(fromDir, from, toDir, to);
}

extern "C" int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static renameat2_fn fn;
    if (!fn)
        fn = reinterpret_cast<renameat2_fn>(dlsym(RTLD_NEXT, "renameat2"));
    hold(from, to);
    return fn(fromDir, from, toDir, to, flags);
}
