#include "platform/processexit.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <thread>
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
void (*g_work)() = nullptr;          // what the at-once end on the main thread writes first
int g_workBoundMs = 0;
std::atomic<bool> g_working{false};  // that work runs
std::chrono::steady_clock::time_point g_workSince;

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    ::remove(path);
    return 0;
}

[[noreturn]] void endNow(int status)
{
    if (g_folder[0] != '\0')
        ::nftw(g_folder, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    std::fflush(nullptr);
    _exit(status);
}

void endAtOnce(int status, bool onMainThread)
{
    if (!g_guarded.exchange(false)) {
        // An exit() again while the work below runs (a library that finds the connection gone
        // once more): the end comes now, without the rest of the teardown.
        if (g_working)
            endNow(status);
        return;
    }
    static const char note[] = "Quorvel: a library ended the process; it ends at once, without exit-time teardown.\n";
    (void)!::write(STDERR_FILENO, note, sizeof note - 1);
    if (onMainThread && g_work) {
        g_workSince = std::chrono::steady_clock::now();
        g_working = true;
        g_work();
    }
    endNow(status);
}


// The C++ rules destroy the exiting thread's thread-local objects before any static object and
// before any atexit or on_exit handler: this one is the first thing exit() runs on the main thread.
// exit() hands its status to no destructor; the libraries that end the process so use 1.
struct FirstAtExit {
    ~FirstAtExit() { endAtOnce(1, true); }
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

void setWorkOnAtOnceEnd(void (*work)(), int boundMs)
{
    g_work = work;
    g_workBoundMs = boundMs;
}

bool endingAtOnce()
{
    return g_working;
}

void waitWhileEndingAtOnce(int ms)
{
    if (std::chrono::steady_clock::now() - g_workSince >= std::chrono::milliseconds(g_workBoundMs))
        endNow(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 1)));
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
        on_exit([](int status, void *) { endAtOnce(status, false); }, nullptr);
    }
    g_guarded = true;
}
} // namespace Platform
