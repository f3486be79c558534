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
// Tells the window manager that a shown window stays in front of parent (X11: WM_TRANSIENT_FOR),
// or of nothing when parent is null. Qt is not told: its own transient parents, which decide what
// a modal window blocks, stay as they are. Qt writes its own at each show, so call once shown.
void setWindowManagerParent(QWidget *window, QWidget *parent);
// The window the window manager keeps window in front of; 0 when none (or not on X11).
unsigned long windowManagerParent(const QWidget *window);
// Raises a shown window and hands it the keyboard as a pager would ask the window manager, which
// every window manager carries out at once (a program's own request may be refused for a window
// the person did not just click), then sets the input focus in case none is running. Only while
// one of the program's windows (or none) has the keyboard: another program's is never taken.
void activate(QWidget *window);
// Puts a shown window directly in front of sibling without handing it the keyboard (asked of the
// window manager as a pager asks; a plain raise makes some hand the keyboard to the raised one).
void raiseAbove(QWidget *window, QWidget *sibling);
// Whether window has the keyboard as the window system says (X11: the input focus); elsewhere as
// Qt says.
bool hasKeyboard(const QWidget *window);
// The program's window that has the keyboard as the window system says (X11: the input focus);
// null when none of them has it, or elsewhere than on X11.
QWidget *keyboardWindow();
// Whether no window has the keyboard (X11: the input focus is none or the root). False elsewhere.
bool keyboardWithNobody();
// Hands the keyboard to a shown window at once, also when the window system says it has it
// already but Qt missed that (keys then reach a window a modal window blocks). Only while one of
// the program's windows has the keyboard: another program's is never taken. A window the window
// manager has not mapped yet (a busy one) cannot take it: the keyboard stays where it is, and the
// window is handed it once the server shows it, however late, if stillWanted (when given) says so
// then, asked once the program has handled the events sent before. A newer call replaces a
// hand-over still waiting; one for a window that hides is dropped. X11 only.
void giveKeyboard(QWidget *window, std::function<bool()> stillWanted = {});
// Whether the window manager has taken a shown window: it has mapped it (on the workspace shown or
// on another) or keeps it minimised. Without a window manager the server maps it at once.
// Elsewhere than on X11, whether Qt has it exposed.
bool takenByWindowManager(const QWidget *window);
// Whether the window manager keeps a shown window off the screen on purpose: minimised, or on a
// workspace not shown where it says so (WM_STATE iconic). A window it is still framing is not.
bool keptOffScreen(const QWidget *window);
// Calls changed, from the event loop, each time one of the program's windows is mapped or unmapped
// or its window manager's state changes, until context is destroyed. X11 only.
void watchWindowManagerTakes(QObject *context, std::function<void()> changed);
// Calls then once the program has handled every event the window system sent it before this call
// (X11: a property change on a window of the program's own comes back behind them), unless
// context is gone by then. A decision made on the presses and hand-overs seen so far must not
// overlook one that a busy machine has left waiting. Elsewhere than on X11, soon.
void afterPendingInput(QObject *context, std::function<void()> then);
// Calls then once the window manager has handled every request the program made before this call
// (the hand-over of the keyboard, a raise, a window shown or hidden) and what it did in answer, and
// the program every event that came before: the program asks it to resize an unmapped window of
// its own, which it grants in turn. However late it answers; at once when no window manager runs.
// Unless context is gone by then. X11 only; elsewhere soon.
void afterWindowManager(QObject *context, std::function<void()> then);
// Calls touched(window, true) when a person presses a mouse button in one of the program's windows
// and touched(window, false) when the window system hands it the keyboard, also when a modal
// window blocks it (Qt passes neither on for such a window). Until context is destroyed. X11
// only; elsewhere nothing is called.
void watchPressAndFocus(QObject *context, std::function<void(QWidget *, bool)> touched);
// When a window manager starts (one that died is started again, as desktop sessions do), the
// program's shown windows that no window manager ever put on screen are shown to it again: one
// that dies with a window's request to be shown unhandled leaves that window off the screen for
// good. Until context is destroyed. X11 only.
void showAgainToNewWindowManager(QObject *context);
} // namespace Platform
