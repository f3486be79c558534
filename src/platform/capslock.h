#pragma once
// Whether Caps Lock is on. Under X the keyboard extension is asked through the display
// connection Qt already holds; elsewhere (Wayland, no window system) the keys typed tell:
// a letter whose case disagrees with Shift means the lock is on.
namespace Platform
{
// Starts watching the typed keys; harmless to call more than once. Call once the application
// object exists, so that the keys typed before the first question count.
void watchCapsLock();
bool capsLockOn();
} // namespace Platform
