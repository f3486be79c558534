#pragma once
// SIGTERM and SIGHUP (the desktop session's end, a logout, a system shutdown) delivered as a call
// on the GUI thread from the event loop: the signal handler only writes the signal's number to a
// socket pair (async-signal-safe), and a socket notifier reads it there.
#include <functional>

class QObject;

namespace TermSignals
{
// Calls onSignal(signal number) for each SIGTERM or SIGHUP, from the event loop of context's
// thread, while context lives. Call once, on the GUI thread, once the application object exists.
// False when the signals could not be caught (they then end the process by their default action).
bool watch(QObject *context, std::function<void(int)> onSignal);
} // namespace TermSignals
