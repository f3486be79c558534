#include "platform/processexit.h"

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define QV_LEAK_CHECK_AT_EXIT 1
#endif

namespace Platform
{
void leaveProcess(int status)
{
    std::fflush(nullptr);
#ifdef QV_LEAK_CHECK_AT_EXIT
    // The check the sanitizer would make at exit; it ends the process itself when it finds leaks.
    __lsan_do_leak_check();
#endif
    _exit(status);
}
} // namespace Platform
