#pragma once
// One model of the program's windows: each window's role and owner (the window whose command
// opened it), how the window manager is told about it, and what comes back to the front with the
// keyboard when a window is clicked, activated or closed. Windows never pick stacking tricks of
// their own.
//
// For the window manager every window stays in front of its owner (WM_TRANSIENT_FOR one real
// window, which every window manager follows); a modal question also carries the modal state
// (Qt writes both when the window is mapped). The backdrop is the root of that tree, so it lies
// below every window of the program whatever is clicked. A notice shown without waiting is moved,
// for the window manager only, in front of each window of the program that is activated or shown
// after it. Ownership never loops: an owner that would close a loop gives way to the main window,
// and Qt's transient parents never form one (Qt's walk up a loop never ends).
#include <functional>

class QObject;
class QWidget;

namespace WindowModel
{
enum class Role {
    Backdrop, // Hide Other Applications
    Main,
    Document, // a window of its own: About, the results, the editors
    Dialog, // a chooser or dialog that does not wait
    Question, // modal: waits for an answer
    Notice, // the program's message box
    Alert,
};

// The window that program-wide commands belong to (the quit question, the update boxes, the
// alert): the main window, or while it is hidden the front document window that stands in its
// place (the test editor hides it).
QWidget *mainOwner();

// Gives window its role and owner; call before it is first shown (a window shown without is given
// a role from its kind and its parent widget, or the main window, as owner). An owner that would
// make a loop (window itself, or a window owned by window through others) gives way to the main
// window. Returns the owner taken.
QWidget *adopt(QWidget *window, Role role, QWidget *owner);
// Makes question a question of the window that asks it: the modal window open (Preferences, New
// Pupil), else the main owner. Returns the owner taken.
QWidget *adoptAsAsked(QWidget *question);
Role roleOf(const QWidget *window);
QWidget *ownerOf(const QWidget *window);
// Whether owner owns window, directly or through others.
bool owns(const QWidget *owner, const QWidget *window);

// Whether the open modal window modal keeps w from the keyboard, as Qt decides it.
bool blockedBy(const QWidget *w, const QWidget *modal);
// What waits for an answer in front: the notice when no question blocks it, else the open modal
// question; null when nothing waits.
QWidget *waitingWindow();
// Brings what waits for an answer back to the front with the keyboard, as a click on a window it
// blocks does: after a request that it refused (a close request on a window whose close question
// waits).
void bringWaitingToFront();

// Where the keys of window go: to its key widget while keyWidget names one (the main window's answer
// field while a word is asked), else to the widget that had them last. They come back there whenever
// the window's menu bar would keep them (a menu closed by Escape, Alt pressed alone: the bar never
// holds the keyboard), when the window is activated again (a question or a notice closed), and the
// key widget takes them as soon as it can (a read-only field made editable, a disabled one enabled).
void setKeyWidget(QWidget *window, std::function<QWidget *()> keyWidget);

// Starts the application-wide watch; once, by the application object.
void watch(QObject *application);
} // namespace WindowModel
