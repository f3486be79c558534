#pragma once
// The program's windows in the window system's stacking order, front first, as the desktop
// shows them (Qt keeps no such order of its own), and which window stays above which.
#include <QList>

#include <functional>

class QObject;
class QWidget;

namespace Platform
{
// The shown windows among windows, front to back. Empty when the window system cannot tell
// (no X11 display): callers then go by what Qt knows.
QList<QWidget *> windowsFrontToBack(const QList<QWidget *> &windows);
// Makes window transient for parent (kept above it by the window manager). Qt tells the window
// system only when a window is mapped; a window already on screen is told at once.
void setTransientFor(QWidget *window, QWidget *parent);
// Keeps a shown window above every window of the program, also those shown after it, whichever
// of them is clicked (X11: a transient for the whole window group). Qt rewrites the window
// manager's hint at each show: call once the window is shown.
void keepAboveProgram(QWidget *window);
// Hands the keyboard to a shown window at once, also when the window system says it has it
// already but Qt missed that (keys then reach a window a modal window blocks). Only while one of
// the program's windows has the keyboard: another program's is never taken. X11 only.
void giveKeyboard(QWidget *window);
// Calls pressed(window) when a person presses a mouse button in one of the program's windows or
// the window system hands it the keyboard, also when a modal window blocks it (Qt passes neither
// on for such a window). Until context is destroyed. X11 only; elsewhere nothing is called.
void watchPressAndFocus(QObject *context, std::function<void(QWidget *)> pressed);
} // namespace Platform
