#pragma once
// The program's windows in the window system's stacking order, front first, as the desktop
// shows them (Qt keeps no such order of its own), and which window stays above which.
#include <QList>

class QWidget;

namespace Platform
{
// The shown windows among windows, front to back. Empty when the window system cannot tell
// (no X11 display): callers then go by what Qt knows.
QList<QWidget *> windowsFrontToBack(const QList<QWidget *> &windows);
// Makes window transient for parent (kept above it by the window manager). Qt tells the window
// system only when a window is mapped; a window already on screen is told at once.
void setTransientFor(QWidget *window, QWidget *parent);
} // namespace Platform
