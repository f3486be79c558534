#include "shell/windowmodel.h"

#include "platform/windowstack.h"
#include "shell/windowplace.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

namespace
{
using WindowModel::Role;

QPointer<QWidget> lastPressed; // the window a person last pressed a mouse button in
QPointer<QWidget> lastUsed; // the window other than the backdrop that last had a press or the keyboard
QPointer<QWidget> noticeShownOver; // the modal window open when the notice was shown
int pressCount = 0; // a later press makes earlier hand-overs of the keyboard void
int showCount = 0; // a window shown later makes an earlier close's hand-over, or restack, void
QPointer<QWidget> lastShown; // the program window shown last
int raiseCount = 0; // raises the program asked of its windows (QWidget::raise)
QPointer<QWidget> lastRaised;
const char *const kRaisesAtShow = "qvRaisesAtShow";
const char *const kPressesAtShow = "qvPressesAtShow";
const char *const kShownWindowModal = "qvShownWindowModal"; // whether Qt::WA_SetWindowModality was set

struct Entry {
    Role role = Role::Document;
    QPointer<QWidget> owner;
};

QHash<const QWidget *, Entry> &entries()
{
    static QHash<const QWidget *, Entry> all;
    return all;
}

// Where a window's keys go (WindowModel::setKeyWidget).
struct Keys {
    std::function<QWidget *()> keyWidget; // the widget owed the keys now, or null
    QPointer<QWidget> last; // the widget that had them last, the menu bar aside
};

QHash<const QWidget *, Keys> &keyEntries()
{
    static QHash<const QWidget *, Keys> all;
    return all;
}

Keys &keysOf(QWidget *window)
{
    auto it = keyEntries().find(window);
    if (it != keyEntries().end())
        return *it;
    QObject::connect(window, &QObject::destroyed, qApp, [window] { keyEntries().remove(window); });
    return keyEntries()[window];
}

bool takesKeysNow(const QWidget *w, const QWidget *window)
{
    return w && w->window() == window && w->isVisible() && w->isEnabled() && !qobject_cast<const QMenuBar *>(w);
}

// The widget owed window's keys now, if one is.
QWidget *owedKeys(const QWidget *window)
{
    auto it = keyEntries().constFind(window);
    if (it == keyEntries().constEnd() || !it->keyWidget)
        return nullptr;
    QWidget *w = it->keyWidget();
    return takesKeysNow(w, window) ? w : nullptr;
}

// Where window's keys belong: the widget owed them, else the one that had them last; null when
// they go to the window itself (hangman takes typed letters there).
QWidget *keyHome(const QWidget *window)
{
    if (QWidget *owed = owedKeys(window))
        return owed;
    auto it = keyEntries().constFind(window);
    return it != keyEntries().constEnd() && takesKeysNow(it->last, window) ? it->last.data() : nullptr;
}

// The menu bar took the focus with no menu open (keyboard navigation after Escape or Alt alone):
// the keys go back where they belong, and the bar leaves its navigation as it loses the focus. Typed
// letters would otherwise open its menus, and Return choose their items.
void menuBarLetGo(QMenuBar *bar)
{
    if (QWidget *home = keyHome(bar->window()))
        home->setFocus(Qt::OtherFocusReason);
    else
        bar->clearFocus();
}

// Windows of the program that the model orders: not menus, tool tips or the desktop.
bool isProgramWindow(const QWidget *w)
{
    if (!w || !w->isWindow() || qobject_cast<const QMenu *>(w))
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
}

bool isBackdrop(const QWidget *w)
{
    return w && w->objectName() == QLatin1String("BackWindow");
}

QWidget *shownBackdrop()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (isBackdrop(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

bool isModal(const QWidget *w)
{
    return w->windowModality() != Qt::NonModal || w->isModal();
}

Role guessRole(const QWidget *w)
{
    if (isBackdrop(w))
        return Role::Backdrop;
    if (w == WindowPlace::mainWindow())
        return Role::Main;
    if (w->objectName() == QLatin1String("MessageDialog1"))
        return Role::Notice;
    if (w->objectName() == QLatin1String("Alert"))
        return Role::Alert;
    if (w->windowType() == Qt::Dialog || w->windowType() == Qt::Sheet)
        return isModal(w) ? Role::Question : Role::Dialog;
    return Role::Document;
}

// Qt's transient parents, followed up from w, reach target (a bounded walk: a loop ends it too).
bool qtChainReaches(const QWindow *w, const QWindow *target)
{
    for (int i = 0; w && i < 64; ++i) {
        if (w == target)
            return true;
        w = w->parent() ? w->parent() : w->transientParent();
    }
    return false;
}

Entry &entryFor(QWidget *w);

// The open message box shown without waiting, if one is up.
QWidget *openNotice()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == QLatin1String("MessageDialog1") && !isModal(w))
            return w;
    }
    return nullptr;
}

// The first shown window up window's owners, else the backdrop: the window manager's parent. A
// window of its own (a document window, the main window) stands on the backdrop only: window
// managers raise a window's transients with it, over a notice kept in front of it.
QWidget *shownOwner(QWidget *window)
{
    const Role role = WindowModel::roleOf(window);
    QWidget *o = role == Role::Document || role == Role::Main ? nullptr : WindowModel::ownerOf(window);
    for (int i = 0; o && i < 64; ++i) {
        if (o->isVisible() && o->internalWinId())
            return o;
        o = WindowModel::ownerOf(o);
    }
    QWidget *back = shownBackdrop();
    return back != window ? back : nullptr;
}

// Whether the keyboard went, since before had it, to a window of the program that what waits does
// not block: a person clicked it (the window manager hands it over on the press, which may not have
// reached us yet) or the program opened it.
bool keyboardTakenSince(const QWidget *before, const QWidget *front)
{
    QWidget *now = Platform::keyboardWindow();
    QWidget *modal = QApplication::activeModalWidget();
    if (!now || now == before || now == front || !now->isVisible() || !isProgramWindow(now) || isBackdrop(now))
        return false;
    // A modal window that a notice waits in front of counts as blocked too.
    return !(modal && (modal == now ? front != modal : WindowModel::blockedBy(now, modal)));
}

// Runs check once the window manager has handled what the program asked of it so far, and again
// once it has handled what it did in answer (a restack or a hand-over of its own).
void twiceAfterWindowManager(const std::function<void()> &check)
{
    Platform::afterWindowManager(qApp, [check] {
        check();
        Platform::afterWindowManager(qApp, check);
    });
}

// Whether the person has left the program: every window of it that is shown is kept off the
// screen by the window manager (on a workspace she left, or minimised).
bool programAway()
{
    bool shown = false;
    for (QWidget *o : QApplication::topLevelWidgets()) {
        if (!o->isVisible() || !isProgramWindow(o) || isBackdrop(o))
            continue;
        if (!Platform::keptOffScreen(o))
            return false;
        shown = true;
    }
    return shown;
}

// Brings w to the front with the keyboard, for Qt and the window manager alike. Not while the
// person has left the program: asked for one of its windows, a window manager takes her back to it
// (metacity switched back to the program's workspace when a save's wait window came up).
void bringToFront(QWidget *w)
{
    if (!w || !w->isVisible() || programAway())
        return;
    QPointer<QWidget> before(Platform::keyboardWindow());
    w->raise();
    w->activateWindow();
    Platform::activate(w);
    // The window manager may have handed the keyboard on already, with Qt left believing another
    // window has it, or may refuse: then it is handed over.
    QPointer<QWidget> front(w);
    const int presses = pressCount;
    const int shows = showCount;
    // Decided once the window manager has handled the request, and once more after it has handled
    // what it did in answer (xfwm4 may park the keyboard on a window of its own then); every event
    // sent before is handled first: a press a busy machine left waiting counts.
    auto decide = [front, before, presses, shows] {
        auto wanted = [front, before, presses, shows] {
            // A window opened since (About over a question) keeps the keyboard it is being given.
            if (shows != showCount && lastShown && lastShown->isVisible() && lastShown != front)
                return false;
            // A question opened since (the dialog's own refusal) keeps it.
            QWidget *modal = QApplication::activeModalWidget();
            if (front && modal && modal != front && WindowModel::blockedBy(front, modal))
                return false;
            return presses == pressCount && front && front->isVisible() && !Platform::hasKeyboard(front)
                   && !keyboardTakenSince(before, front);
        };
        // Asked again if the window manager has yet to show the window.
        if (wanted())
            Platform::giveKeyboard(front, wanted);
    };
    twiceAfterWindowManager(decide);
}

// A notice that nobody waits on stands in front of window (once window is on screen: the window
// manager takes a window as a parent only once it manages it), unless window must be answered
// first or belongs to the notice.
void keepNoticeOver(QWidget *window, bool withKeyboard)
{
    QWidget *notice = openNotice();
    if (!notice || !window || window == notice || !window->isVisible() || isBackdrop(window)
        || !isProgramWindow(window) || WindowModel::owns(notice, window))
        return;
    if (isModal(window) && WindowModel::blockedBy(notice, window))
        return;
    // Told only what changes: a window manager may hand the keyboard to a transient it restacks.
    if (Platform::windowManagerParent(notice) != (unsigned long)window->internalWinId())
        Platform::setWindowManagerParent(notice, window);
    const QList<QWidget *> order = Platform::windowsFrontToBack({notice, window});
    if (order.value(0) != notice) {
        Platform::raiseAbove(notice, nullptr);
    }
    if (withKeyboard)
        bringToFront(notice);
}

// A window just shown that has the keyboard stands in front of the program's other windows (but
// a notice and its own windows): openbox, told a window's parent after it mapped it, may restack
// the parent's windows with the new one behind another (About behind the main window, over the
// backdrop). Checked again once the window manager has handled the new parent, unless a window
// was shown since: the window manager may not have handed that one the keyboard yet, and a raise
// of the older window would put it over the new one and (xfwm4) give it the keyboard back.
void keepInFront(QWidget *window, int shows)
{
    QPointer<QWidget> w(window);
    auto check = [w, shows] {
        // With a question open the model's own rules decide what stands in front.
        QWidget *modal = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || shows != showCount || !Platform::hasKeyboard(w) || (modal && modal != w))
            return;
        // Another window raised or clicked since this one was shown is where the user is now,
        // though the window manager may not have handed it the keyboard yet.
        if ((w->property(kRaisesAtShow).toInt() != raiseCount && lastRaised != w)
            || w->property(kPressesAtShow).toInt() != pressCount)
            return;
        QList<QWidget *> shown;
        for (QWidget *other : QApplication::topLevelWidgets()) {
            // A window of its own (a dialog it opened) stands in front of it as it should.
            if (other->isVisible() && isProgramWindow(other) && !isBackdrop(other) && other != openNotice()
                && (other == w || !(WindowModel::owns(w, other)
                                    || (other->windowHandle() && qtChainReaches(other->windowHandle(), w->windowHandle())))))
                shown << other;
        }
        QWidget *front = Platform::windowsFrontToBack(shown).value(0);
        if (front && front != w)
            Platform::raiseAbove(w, nullptr);
    };
    check();
    twiceAfterWindowManager(check);
}

// What the window manager is told once a window is on screen; Qt wrote its own hints when it
// mapped the window (the transient parent, the modal state).
void settle(QWidget *window, int shows)
{
    if (!window || !window->isVisible())
        return;
    const Role role = entryFor(window).role;
    if (role == Role::Backdrop) {
        window->lower();
        // Every window of the program now stands on it.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != window && w->isVisible() && isProgramWindow(w) && entries().contains(w) && w != openNotice())
                Platform::setWindowManagerParent(w, shownOwner(w));
        }
        return;
    }
    if (role == Role::Notice && !isModal(window)) {
        // For Qt it belongs to no window, so a question within another window does not block it;
        // only a modal window open in front, which would block it, is its parent.
        QWidget *modal = noticeShownOver.data();
        QWindow *parent = nullptr;
        if (modal && modal != window && modal->windowHandle() && !WindowModel::owns(window, modal)
            && !qtChainReaches(modal->windowHandle(), window->windowHandle()))
            parent = modal->windowHandle();
        if (!window->parentWidget())
            window->windowHandle()->setTransientParent(parent);
    }
    Platform::setWindowManagerParent(window, shownOwner(window));
    if (role != Role::Notice) {
        keepInFront(window, shows);
        keepNoticeOver(window, true);
    }
}

// Settles a window just shown once the window manager has it: on screen (exposed), or taken and
// kept off it (on a workspace not shown, minimised). However long a loaded machine's window
// manager takes; a window hidden meanwhile is not settled.
class SettleOnceTaken : public QObject
{
public:
    SettleOnceTaken(QWidget *window, int shows) : QObject(qApp), m_window(window), m_shows(shows)
    {
        window->installEventFilter(this);
        if (window->windowHandle())
            window->windowHandle()->installEventFilter(this);
        Platform::watchWindowManagerTakes(this, [this] { check(); });
        QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((watched == m_window && event->type() == QEvent::Hide) || event->type() == QEvent::Expose)
            QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void check()
    {
        if (m_done)
            return;
        QWidget *w = m_window.data();
        const bool taken = w && w->isVisible()
                           && ((w->windowHandle() && w->windowHandle()->isExposed()) || Platform::takenByWindowManager(w));
        if (w && w->isVisible() && !taken)
            return;
        m_done = true;
        deleteLater();
        settle(w, m_shows);
    }

    QPointer<QWidget> m_window;
    int m_shows;
    bool m_done = false;
};

void settleOnceMapped(QWidget *window, int shows)
{
    new SettleOnceTaken(window, shows);
}

// Before the window is mapped: Qt writes its transient parent for the window manager then.
void prepare(QWidget *window)
{
    Entry &entry = entryFor(window);
    if (entry.role == Role::Notice)
        noticeShownOver = QApplication::activeModalWidget();
    const bool dialogKind = window->windowType() == Qt::Dialog || window->windowType() == Qt::Sheet;
    if (!dialogKind || window->parentWidget() || !entry.owner || !window->windowHandle())
        return;
    entry.owner->winId();
    QWindow *parent = entry.owner->windowHandle();
    if (parent && !qtChainReaches(parent, window->windowHandle()))
        window->windowHandle()->setTransientParent(parent);
}

// Qt hands the keyboard that a blocked window gets on to what blocks it, and for a window that a
// window-modal question blocks through its owner (the class editor, when the quit question opens
// on the main window) that is the owner, not the question. Window managers give an owner's keyboard
// to its modal window, here the editor again: under kwin_x11 editor and question then take the
// keyboard from each other for good. A window-modal question over an application-modal window is
// shown application-modal instead: it blocks the same windows then, and Qt hands on to it.
void modalOverModal(QWidget *window)
{
    if (window->windowModality() != Qt::WindowModal || !window->windowHandle())
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const bool applicationModal = w->windowModality() == Qt::ApplicationModal;
        if (w != window && w->isVisible() && applicationModal && WindowModel::blockedBy(w, window)) {
            window->setProperty(kShownWindowModal, window->testAttribute(Qt::WA_SetWindowModality));
            window->setWindowModality(Qt::ApplicationModal);
            window->windowHandle()->setModality(Qt::ApplicationModal); // Qt passed the widget's on already
            return;
        }
    }
}

// The question hidden is window-modal again, as its next showing may find no modal window open.
void modalityBack(QWidget *window)
{
    const QVariant wasSet = window->property(kShownWindowModal);
    if (!wasSet.isValid())
        return;
    window->setProperty(kShownWindowModal, QVariant());
    window->setWindowModality(Qt::WindowModal);
    window->setAttribute(Qt::WA_SetWindowModality, wasSet.toBool());
    if (window->windowHandle())
        window->windowHandle()->setModality(Qt::WindowModal);
}

// Brings what waits for an answer back to the front with the keyboard, once the window manager
// and Qt are done with the click or hand-over that took it away.
void bringWaitingBack(bool toFrontWindow)
{
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QPointer<QWidget> before(Platform::keyboardWindow());
    const int shows = showCount;
    Platform::afterWindowManager(qApp, [toFrontWindow, before, shows] {
        pending = false;
        QWidget *front = WindowModel::waitingWindow();
        // A window opened since (About over the question) keeps the keyboard the window manager
        // is about to give it: a late call would raise the question over it.
        if (front && shows != showCount && lastShown && lastShown->isVisible() && lastShown != front)
            return;
        if (front && !toFrontWindow && keyboardTakenSince(before, front))
            return;
        // The window that was in use before the backdrop was clicked (a window manager may reorder
        // the backdrop's transients as it raises them).
        if (!front && toFrontWindow && lastUsed && lastUsed->isVisible())
            front = lastUsed;
        if (!front && toFrontWindow) {
            QList<QWidget *> shown;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && isProgramWindow(w) && !isBackdrop(w))
                    shown << w;
            }
            const QList<QWidget *> stacked = Platform::windowsFrontToBack(shown);
            front = stacked.value(0);
        }
        if (!front || (front == QApplication::activeWindow() && Platform::hasKeyboard(front)))
            return;
        bringToFront(front);
    });
}

// A press in one of the program's windows, or the keyboard handed to one.
void touched(QWidget *w, bool press)
{
    if (press) {
        lastPressed = w;
        ++pressCount;
    }
    if (!isProgramWindow(w) || !w->isVisible())
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal != w && WindowModel::blockedBy(w, modal)) {
        bringWaitingBack(false);
        return;
    }
    if (isBackdrop(w)) {
        bringWaitingBack(true);
        return;
    }
    lastUsed = w;
    QWidget *notice = openNotice();
    if (!notice || w == notice)
        return;
    keepNoticeOver(w, false);
    // The window manager may restack the clicked window after this: the notice is checked again
    // once it has.
    twiceAfterWindowManager([] {
        QWidget *notice = openNotice();
        if (!notice)
            return;
        QList<QWidget *> shown;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && isProgramWindow(w) && !isBackdrop(w))
                shown << w;
        }
        const QList<QWidget *> stacked = Platform::windowsFrontToBack(shown);
        QWidget *front = stacked.value(0);
        if (front && front != notice) {
            keepNoticeOver(front, false);
            if (Platform::windowsFrontToBack({notice, front}).value(0) != notice && !WindowModel::owns(notice, front)
                && !(isModal(front) && WindowModel::blockedBy(notice, front))) {
                // openbox can keep the notice in a lower layer than the window it is a transient of
                // (seen with the backdrop up): no raise helps then, but its parent written again
                // is read anew.
                Platform::setWindowManagerParent(notice, front);
                notice->raise();
            }
        }
    });
    // Some window managers hand the keyboard to a transient kept in front of the window that was
    // clicked: it stays where the person put it. Not when a later press is still waiting to be
    // handled (a busy machine): the keyboard would go back to the window clicked before.
    if (press) {
        QPointer<QWidget> clicked(w);
        QPointer<QWidget> box(notice);
        twiceAfterWindowManager([clicked, box] {
            auto wanted = [clicked, box] {
                QWidget *modal = QApplication::activeModalWidget();
                return clicked && box && clicked->isVisible() && lastPressed == clicked && Platform::hasKeyboard(box)
                       && !(modal && WindowModel::blockedBy(clicked, modal));
            };
            if (wanted())
                Platform::giveKeyboard(clicked, wanted);
        });
    }
}

// The windows the window manager kept in front of a window that hides stand on its owner instead
// (a transient for a window that is not on screen is kept in front of nothing).
void orphansFind(QWidget *hidden)
{
    if (!hidden->internalWinId())
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == hidden || !w->isVisible() || !isProgramWindow(w)
            || Platform::windowManagerParent(w) != (unsigned long)hidden->internalWinId())
            continue;
        Platform::setWindowManagerParent(w, shownOwner(w));
    }
}

// A window that hides: the keyboard goes to what waits for an answer, else to the window the closed
// one was over or the front one, when the window manager gave it to no usable window.
void closed(QWidget *w, bool hadKeyboard)
{
    QPointer<QWidget> over = w->parentWidget() ? w->parentWidget()->window() : WindowModel::ownerOf(w);
    const int shows = showCount;
    // Decided once the window manager has handled the close (and given the keyboard on, or not).
    Platform::afterWindowManager(qApp, [over, hadKeyboard, shows] {
        if (QWidget *waiting = WindowModel::waitingWindow()) {
            // A window opened since the close (About over the question) keeps the keyboard.
            if (shows != showCount && lastShown && lastShown->isVisible() && lastShown != waiting)
                return;
            if (waiting != QApplication::activeWindow() || !Platform::hasKeyboard(waiting))
                bringToFront(waiting);
            return;
        }
        // A window opened since (About opened again at once) keeps the keyboard it was given.
        if (shows != showCount)
            return;
        // A window answered before the keyboard reached it (a quick answer on a busy machine) may
        // take it away as it goes: where nobody has the keyboard now, the window behind takes it.
        if (!hadKeyboard && !Platform::keyboardWithNobody())
            return;
        auto usable = [](QWidget *w) { return w && w->isVisible() && isProgramWindow(w) && !isBackdrop(w); };
        // Qt may still name a window the window manager has taken the keyboard from (xfwm4 may
        // park it on a window of its own while counting ours as active): that window gets it.
        QWidget *active = QApplication::activeWindow();
        if (usable(active) && (Platform::hasKeyboard(active) || usable(Platform::keyboardWindow())))
            return;
        QWidget *next = usable(active) ? active : usable(over) ? over.data() : nullptr;
        if (!next) {
            QList<QWidget *> shown;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (usable(w))
                    shown << w;
            }
            const QList<QWidget *> stacked = Platform::windowsFrontToBack(shown);
            next = !stacked.isEmpty() ? stacked.first() : (shown.isEmpty() ? nullptr : shown.first());
        }
        if (next)
            bringToFront(next);
    });
}

class Watch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // The widget owed its window's keys takes them once it can (the answer field made
        // editable as a word is asked); a window activated again gives them to it (a question or
        // a notice closed meanwhile).
        if ((type == QEvent::ReadOnlyChange || type == QEvent::EnabledChange || type == QEvent::WindowActivate)
            && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            QWidget *owed = owedKeys(w->window());
            if (owed && (owed == w || type == QEvent::WindowActivate) && w->window()->focusWidget() != owed
                && !QApplication::activePopupWidget())
                owed->setFocus(Qt::OtherFocusReason);
        }
        // A menu closed while the bar held the focus (opened by its Alt key): the bar lets go.
        if (type == QEvent::Hide && qobject_cast<QMenu *>(watched) && !QApplication::activePopupWidget()) {
            if (auto *bar = qobject_cast<QMenuBar *>(QApplication::focusWidget()))
                menuBarLetGo(bar);
        }
        if (type == QEvent::ZOrderChange && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && isProgramWindow(w) && !isBackdrop(w)) {
                ++raiseCount;
                lastRaised = w;
            }
        }
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (isProgramWindow(w)) {
                if (type == QEvent::Show) {
                    ++showCount;
                    if (!isBackdrop(w))
                        lastShown = w;
                    w->setProperty(kRaisesAtShow, raiseCount);
                    w->setProperty(kPressesAtShow, pressCount);
                    prepare(w);
                    modalOverModal(w);
                    settleOnceMapped(w, showCount);
                } else {
                    modalityBack(w);
                    // Qt may have let go of the active window already; the focus window tells.
                    const bool hadKeyboard = w == QApplication::activeWindow()
                                             || (w->windowHandle() && w->windowHandle() == QGuiApplication::focusWindow());
                    QWidget *modal = QApplication::activeModalWidget();
                    const bool keyboardBlocked = modal && modal != w && QApplication::activeWindow()
                                                 && WindowModel::blockedBy(QApplication::activeWindow(), modal);
                    orphansFind(w);
                    closed(w, hadKeyboard || keyboardBlocked);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

Entry &entryFor(QWidget *w)
{
    auto it = entries().find(w);
    if (it != entries().end())
        return *it;
    const Role role = guessRole(w);
    QWidget *owner = nullptr;
    if (role != Role::Main && role != Role::Backdrop)
        owner = w->parentWidget() ? w->parentWidget()->window() : WindowModel::mainOwner();
    WindowModel::adopt(w, role, owner);
    return entries()[w];
}
} // namespace

QWidget *WindowModel::mainOwner()
{
    QWidget *main = WindowPlace::mainWindow();
    if (!main || main->isVisible())
        return main;
    QList<QWidget *> documents;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && isProgramWindow(w) && entries().contains(w) && entries().value(w).role == Role::Document)
            documents << w;
    }
    const QList<QWidget *> stacked = Platform::windowsFrontToBack(documents);
    if (!stacked.isEmpty())
        return stacked.first();
    // The window manager lists no stacking yet (xfwm4 writes none while it has restacked nothing):
    // still a shown window. A question owned by the hidden main window would block nothing shown,
    // and the window the user is in would take the keys meant for it.
    QWidget *active = QApplication::activeWindow();
    if (documents.contains(active))
        return active;
    return documents.isEmpty() ? main : documents.first();
}

QWidget *WindowModel::adopt(QWidget *window, Role role, QWidget *owner)
{
    if (!window)
        return nullptr;
    if (owner)
        owner = owner->window();
    auto refused = [window](QWidget *o) { return !o || o == window || owns(window, o); };
    if (role == Role::Main || role == Role::Backdrop)
        owner = nullptr;
    else if (refused(owner)) {
        owner = WindowPlace::mainWindow();
        if (refused(owner))
            owner = nullptr;
    }
    const bool known = entries().contains(window);
    entries().insert(window, Entry{role, owner});
    if (!known) {
        QObject::connect(window, &QObject::destroyed, qApp, [window] { entries().remove(window); });
    }
    return owner;
}

QWidget *WindowModel::adoptAsAsked(QWidget *question)
{
    QWidget *asking = QApplication::activeModalWidget();
    return adopt(question, Role::Question,
                 asking && asking != question && asking->isVisible() ? asking : mainOwner());
}

WindowModel::Role WindowModel::roleOf(const QWidget *window)
{
    auto it = entries().constFind(window);
    return it != entries().constEnd() ? it->role : guessRole(window);
}

QWidget *WindowModel::ownerOf(const QWidget *window)
{
    auto it = entries().constFind(window);
    return it != entries().constEnd() ? it->owner.data() : nullptr;
}

bool WindowModel::owns(const QWidget *owner, const QWidget *window)
{
    if (!owner || !window)
        return false;
    const QWidget *w = ownerOf(window);
    for (int i = 0; w && i < 64; ++i) {
        if (w == owner)
            return true;
        w = ownerOf(w);
    }
    return false;
}

// Qt's own rule: a window-modal window blocks the windows up its chain of parents and transient
// parents; an application-modal one every window but itself and those it leads to.
bool WindowModel::blockedBy(const QWidget *w, const QWidget *modal)
{
    const QWindow *window = w->windowHandle();
    const QWindow *question = modal->windowHandle();
    if (!window || !question || window == question || qtChainReaches(window, question))
        return false;
    if (modal->windowModality() == Qt::ApplicationModal || (modal->isModal() && modal->windowModality() != Qt::WindowModal))
        return true;
    const QWindow *x = window;
    for (int i = 0; x && i < 64; ++i) {
        if (qtChainReaches(question, x))
            return true;
        x = x->parent() ? x->parent() : x->transientParent();
    }
    return false;
}

QWidget *WindowModel::waitingWindow()
{
    QWidget *notice = openNotice();
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
        if (notice && !blockedBy(notice, modal))
            return notice;
        return modal;
    }
    return notice;
}

void WindowModel::bringWaitingToFront()
{
    bringWaitingBack(false);
}

void WindowModel::watch(QObject *application)
{
    auto *watch = new Watch(application);
    qApp->installEventFilter(watch);
    Platform::watchPressAndFocus(watch, touched);
    Platform::showAgainToNewWindowManager(watch);
    // The menu bar never keeps the keyboard; the widget that had it last is remembered.
    QObject::connect(qApp, &QApplication::focusChanged, watch, [](QWidget *, QWidget *now) {
        if (!now || !isProgramWindow(now->window()))
            return;
        if (auto *bar = qobject_cast<QMenuBar *>(now)) {
            // With a menu open the bar takes keys only to move between its menus.
            if (!QApplication::activePopupWidget())
                menuBarLetGo(bar);
            return;
        }
        keysOf(now->window()).last = now;
    });
    // Qt itself may make a blocked window its focus window (seen after a click on another window).
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watch, [](QWindow *focus) {
        if (!focus) {
            // A click on the bare desktop takes the keyboard from what must be answered first,
            // and gives it to nobody (kwin_x11): it goes back, unless it went to another program.
            if (QApplication::activeModalWidget())
                Platform::afterWindowManager(qApp, [] {
                    QWidget *front = WindowModel::waitingWindow();
                    if (front && front->isVisible() && !QGuiApplication::focusWindow()
                        && QApplication::activeModalWidget())
                        bringToFront(front);
                });
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() == focus)
                touched(w, false);
        }
    });
}

void WindowModel::setKeyWidget(QWidget *window, std::function<QWidget *()> keyWidget)
{
    keysOf(window).keyWidget = std::move(keyWidget);
    if (QWidget *owed = owedKeys(window))
        owed->setFocus(Qt::OtherFocusReason);
}
