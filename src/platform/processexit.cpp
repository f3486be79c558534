#include "platform/processexit.h"

#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <unistd.h>

// GCC names AddressSanitizer with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define QV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QV_ADDRESS_SANITIZER) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define QV_LEAK_CHECK_AT_EXIT 1
#endif

// Qt's own (exported, not in its public headers): the routines ~QCoreApplication calls.
Q_CORE_EXPORT void qt_call_post_routines();

namespace
{
std::atomic<bool> g_guarded{false}; // an exit() now is a library's, not ours
char g_folder[4096] = {};            // removed by the at-once end; fixed storage, no allocation there

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    ::remove(path);
    return 0;
}

void endAtOnce(int status)
{
    if (!g_guarded.exchange(false))
        return;
    static const char note[] = "Quorvel: a library ended the process; it ends at once, without exit-time teardown.\n";
    (void)!::write(STDERR_FILENO, note, sizeof note - 1);
    if (g_folder[0] != '\0')
        ::nftw(g_folder, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    std::fflush(nullptr);
    _exit(status);
}

// The C++ rules destroy the exiting thread's thread-local objects before any static object and
// before any atexit or on_exit handler: this one is the first thing exit() runs on the main thread.
// exit() hands its status to no destructor; the libraries that end the process so use 1.
struct FirstAtExit {
    ~FirstAtExit() { endAtOnce(1); }
};
} // namespace

namespace Platform
{
void leaveProcess(int status)
{
    g_guarded = false;
    std::fflush(nullptr);
#ifdef QV_LEAK_CHECK_AT_EXIT
    // The check the sanitizer would make at exit; it ends the process itself when it finds leaks.
    __lsan_do_leak_check();
#endif
    _exit(status);
}

void leaveProcessFromEventLoop(int status)
{
    g_guarded = false;
    qt_call_post_routines();
    leaveProcess(status);
}

void removeOnAtOnceEnd(const char *folder)
{
    const size_t length = folder ? std::strlen(folder) : 0;
    if (length >= sizeof g_folder)
        return;
    std::memcpy(g_folder, folder ? folder : "", length + 1);
}

void endAtOnceOnLibraryExit()
{
    static thread_local FirstAtExit first;
    (void)&first;
    // An exit() from another thread finds no thread-local object of ours: the handler registered
    // here catches it, after the exit-time handlers registered later than this.
    static bool registered = false;
    if (!registered) {
        registered = true;
        on_exit([](int status, void *) { endAtOnce(status); }, nullptr);
    }
    g_guarded = true;
}
} // namespace Platform
