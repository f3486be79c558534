#pragma once
// How the process ends once the application object is gone.

namespace Platform
{
// Ends the process with status without the libraries' exit-time destructors. Call it only when
// everything of the program's own is saved, closed and freed (after the application object).
// Qt Multimedia 6.4 takes its PulseAudio connection down at exit without holding its loop's
// lock; the loop's thread then sees half-freed events and aborts the process (seen about once
// in 40 quits after recording and playing). Leak checking, where built in, still runs.
[[noreturn]] void leaveProcess(int status);
} // namespace Platform
