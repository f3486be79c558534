#pragma once
// The connection to the desktop's session manager (XSMP over ICE), as far as Qt leaves it to us.
#include <functional>

namespace Platform
{
// Calls onLoss once, from the event loop, when the session manager's connection breaks (the
// manager went away, as at the end of a session). ICE's default answer to a broken connection
// is exit(1) from inside the event loop, which would end the program unsaved. Call once, early,
// on the GUI thread.
void watchSessionManagerLoss(std::function<void()> onLoss);
} // namespace Platform
