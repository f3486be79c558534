#pragma once
// How the process ends once the application object is gone, and when a library ends it first.

namespace Platform
{
// Ends the process with status without the libraries' exit-time destructors. Call it only when
// everything of the program's own is saved, closed and freed (after the application object).
// Qt Multimedia 6.4 takes its PulseAudio connection down at exit without holding its loop's
// lock; the loop's thread then sees half-freed events and aborts the process (seen about once
// in 40 quits after recording and playing). Leak checking, where built in, still runs.
[[noreturn]] void leaveProcess(int status);

// Ends the process from inside the running application (a nested wait, or a limit on one): the
// clean-ups registered with qAddPostRoutine, which the application object's destructor would run
// (sound streams, the folder of extracted resources), run first; then leaveProcess.
[[noreturn]] void leaveProcessFromEventLoop(int status);

// From now on, until leaveProcess, an exit() called on the main thread while the program runs
// ends the process at once with status 1, before any exit-time destructor or handler runs. Qt's
// X11 plugin (and Xlib) call exit(1) when the connection to the X server breaks, from inside the
// event loop: the exit-time teardown would then free the libraries' objects (Qt Multimedia's
// PulseAudio connection) under live sinks, which crashed the process. Nothing is written half:
// every file is written whole and renamed into place. Call once, on the main thread, early.
void endAtOnceOnLibraryExit();

// Work for the at-once end above when the exit() comes on the main thread (the X server gone): run
// there first, with no event loop to run any more (nothing may show a window or wait on events),
// then the process ends at once. It writes what an end must not lose. Its waits go through
// waitWhileEndingAtOnce, which ends the process where it waits once boundMs have passed since the
// exit().
void setWorkOnAtOnceEnd(void (*work)(), int boundMs);
// True once that work runs: waits must not run the event loop, which would end the process again.
bool endingAtOnce();
// A wait during that work: sleeps ms (no events run), and ends the process there, never inside a
// write, when the bound is over.
void waitWhileEndingAtOnce(int ms);

// A folder of the run's own (the extracted resources) that the at-once end above removes too; the
// normal ends remove it through its own clean-up. Empty forgets it.
void removeOnAtOnceEnd(const char *folder);
} // namespace Platform
