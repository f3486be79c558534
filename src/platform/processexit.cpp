#include "platform/processexit.h"

#include <cstdio>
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
