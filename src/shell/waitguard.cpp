#include "shell/waitguard.h"

#include "platform/processexit.h"
#include "platform/windowstack.h"
#include "shell/menubar1.h"
#include "shell/waitline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace
{
QList<WaitGuard *> g_guards;      // newest last
QList<QString> g_lines;           // the line of each guard, in the same order
QList<QList<QPointer<QWidget>>> g_letThrough; // the controls each guard lets typing reach, same order
QElapsedTimer g_since;            // since the first guard of this busy spell
QPointer<QTimer> g_lineTimer;     // places and updates the line while busy
QList<QPointer<QWidget>> g_kept; // the windows the guards keep open
struct HeldBack {
    QString key;
    std::function<void()> command;
    WaitGuard::Shows shows;
};
QList<HeldBack> g_heldBack;
QList<QPointer<QWidget>> g_turns; // modal windows the wait opened, each with an arrow pushed
int g_commandDepth = 0;           // commands given during the wait, running
int g_pupilFileGuards = 0;        // guards of a pupil file's own wait, held
QObject *g_gate = nullptr;        // the input gate, installed on the application while busy

const char *const kNoWork = "qvHoldsNoWork";
const char *const kCloseIsCommand = "qvCloseIsCommand";
const char *const kOwnWindow = "qvWaitsOwnWindow";
const char *const kOwnQuestion = "qvWaitsOwnQuestion";

bool haveWidgets()
{
    // Once the X server is gone nothing on screen changes: the cursor alone would reach it.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr && !Platform::endingAtOnce();
}

QString currentLine()
{
    for (qsizetype i = g_lines.size() - 1; i >= 0; --i)
        if (!g_lines.at(i).isEmpty())
            return g_lines.at(i);
    return QString();
}

// The windows the work keeps open, and those it shows as its own.
QList<QPointer<QWidget>> workWindows()
{
    QList<QPointer<QWidget>> work = g_kept;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property(kOwnWindow).toBool())
            work.append(w);
    return work;
}

// The line goes where it covers nothing (shell/waitline).
void updateLine()
{
    const QString text = g_since.isValid() && g_since.elapsed() >= WaitGuard::LineAfterMs && g_turns.isEmpty()
                             ? currentLine()
                             : QString();
    WaitLine::show(text, text.isEmpty() ? nullptr : MenuBar1::frontWindow(), workWindows());
}

// The windows the finished work opened are on screen (exposed), or kept off it by the window
// manager (minimised, iconic on a workspace not shown): a held-back command's question then maps
// above them, where the window manager gives it the keyboard. A question mapped before them
// (kwin_x11) stood with the keyboard over the class editor and took no click or key; one mapped
// while metacity was still framing the class editor was placed by metacity at the screen's edge.
bool windowsSettled()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowHandle() && w->windowType() != Qt::Desktop && !qobject_cast<QMenu *>(w) &&
            w->windowType() != Qt::ToolTip && !w->testAttribute(Qt::WA_DontShowOnScreen) && !w->isMinimized() &&
            !w->windowHandle()->isExposed() && !Platform::keptOffScreen(w))
            return false;
    }
    return true;
}

void runHeldBack();

// Runs the held-back commands again when a window is taken or hides: a loaded machine's window
// manager may take seconds, and is waited for however long it takes.
struct WindowsWait : QObject {
    WindowsWait() : QObject(qApp)
    {
        Platform::watchWindowManagerTakes(this, [this] { changed(); });
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (waiting && ((type == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) ||
             (type == QEvent::Expose && watched->isWindowType())))
            QMetaObject::invokeMethod(this, [this] { changed(); }, Qt::QueuedConnection);
        return false;
    }
    void changed()
    {
        if (waiting) {
            waiting = false;
            runHeldBack();
        }
    }
    bool waiting = false;
};

void waitForWindows()
{
    static QPointer<WindowsWait> wait;
    if (!wait)
        wait = new WindowsWait;
    wait->waiting = true;
}

void runNext(qsizetype at)
{
    auto command = g_heldBack.takeAt(at).command;
    if (command)
        command();
}

// The commands held back run once the last guard has ended: those that show nothing (the end of
// the run) at once, the others once the window manager has taken every window shown.
void runHeldBack()
{
    for (qsizetype i = 0; i < g_heldBack.size() && !WaitGuard::busy();) {
        if (g_heldBack.at(i).shows == WaitGuard::Shows::Nothing)
            runNext(i);
        else
            ++i;
    }
    if (WaitGuard::busy() || g_heldBack.isEmpty())
        return;
    if (!windowsSettled()) {
        waitForWindows();
        return;
    }
    while (!WaitGuard::busy() && !g_heldBack.isEmpty())
        runNext(0);
}

// The top window a widget belongs to: a pop-up (a combo box's list) counts as its owner's.
QWidget *ownerWindow(QWidget *w)
{
    QWidget *window = w ? w->window() : nullptr;
    while (window && (window->windowType() == Qt::Popup) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

bool isTurn(const QWidget *window)
{
    for (const auto &turn : std::as_const(g_turns))
        if (turn == window)
            return true;
    return false;
}

void endTurn(QWidget *window)
{
    for (qsizetype i = 0; i < g_turns.size(); ++i) {
        if (g_turns.at(i) == window || !g_turns.at(i)) {
            g_turns.removeAt(i--);
            QApplication::restoreOverrideCursor();
        }
    }
}

bool isTextField(const QObject *o)
{
    return qobject_cast<const QLineEdit *>(o) || qobject_cast<const QTextEdit *>(o) ||
           qobject_cast<const QPlainTextEdit *>(o);
}

// While busy, the user's input reaches only what may be used during a wait; the menus refuse or
// hold back their own items (MenuBar1::dispatch).
struct Gate : QObject {
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!WaitGuard::busy())
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (widget->isWindow() && !isTurn(widget))
                windowShown(widget);
            return false;
        case QEvent::Hide:
        case QEvent::Destroy:
            if (widget->isWindow() && isTurn(widget))
                endTurn(widget);
            return false;
        case QEvent::Close:
            if (!event->spontaneous() || mayUse(widget) || widget->property(kCloseIsCommand).toBool())
                return false;
            event->ignore();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (mayUse(widget) || typedThrough(widget))
                return false;
            // Copying text changes nothing.
            if (isTextField(widget) && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
                return false;
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return !mayUse(widget) && !letThrough(widget);
        default:
            return false;
        }
    }

    static bool mayUse(QWidget *widget)
    {
        if (qobject_cast<QMenu *>(widget) || qobject_cast<QMenuBar *>(widget))
            return true;
        QWidget *window = ownerWindow(widget);
        return window && (!WaitGuard::holdsWork(window) || isTurn(window));
    }

    // Every guard held lets typing reach widget (or a control it lies in).
    static bool letThrough(const QWidget *widget)
    {
        if (g_letThrough.isEmpty())
            return false;
        for (const auto &controls : std::as_const(g_letThrough)) {
            const bool lets = std::any_of(controls.cbegin(), controls.cend(), [widget](const QPointer<QWidget> &c) {
                return c && (c == widget || c->isAncestorOf(widget));
            });
            if (!lets)
                return false;
        }
        return true;
    }

    // A key goes to the keyboard's widget first, then up through the widgets it lies in: typed
    // into a control let through, it goes on up (Return reaches the window's default button).
    static bool typedThrough(const QWidget *widget)
    {
        const QWidget *focus = QApplication::focusWidget();
        return focus && letThrough(focus) && (widget == focus || widget->isAncestorOf(focus));
    }

    static void windowShown(QWidget *window)
    {
        if (window->property(kOwnWindow).toBool())
            return; // the work's own: the pointer stays busy, the line may lie in it
        const bool question = window->property(kOwnQuestion).toBool();
        if (!question && !window->isModal())
            return;
        if (g_commandDepth > 0) {
            // A command given during the wait opened it: no question opens inside a wait.
            if (window->isModal()) {
                QPointer<QWidget> unanswered(window);
                QTimer::singleShot(0, qApp, [unanswered] {
                    if (unanswered)
                        unanswered->hide();
                });
            }
            return;
        }
        if (!question) {
            // Unmarked: taken as a question, so that the user can always answer what the work
            // asks; its maker should say which it is.
            qWarning("WaitGuard: the window %s \"%s\" was shown during a wait without being marked as the "
                     "work's own window or question",
                     window->metaObject()->className(), qPrintable(window->objectName()));
        }
        // The wait's own question: the user's turn.
        g_turns.append(window);
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        updateLine();
    }
};
} // namespace

// Swallows the ways a window is closed by hand while the guard that keeps it is held.
struct WaitGuard::Keeper : QObject {
    QList<QPointer<QWidget>> windows;
    ~Keeper() override
    {
        for (const QPointer<QWidget> &w : std::as_const(windows))
            g_kept.removeOne(w);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

WaitGuard::WaitGuard(const QString &waitingFor, Work work) : m_waitingFor(waitingFor), m_work(work)
{
    if (work == Work::PupilFile)
        ++g_pupilFileGuards;
    const bool first = g_guards.isEmpty();
    g_guards.append(this);
    g_lines.append(waitingFor);
    g_letThrough.append(QList<QPointer<QWidget>>());
    if (!first || !haveWidgets())
        return;
    g_since.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    g_gate = new Gate;
    qApp->installEventFilter(g_gate);
    auto *timer = new QTimer(qApp);
    timer->setInterval(250);
    QObject::connect(timer, &QTimer::timeout, timer, updateLine);
    timer->start();
    g_lineTimer = timer;
}

WaitGuard::~WaitGuard()
{
    if (m_work == Work::PupilFile)
        --g_pupilFileGuards;
    delete m_keeper; // its filters go with it
    const qsizetype at = g_guards.lastIndexOf(this);
    if (at >= 0) {
        g_guards.removeAt(at);
        g_lines.removeAt(at);
        g_letThrough.removeAt(at);
    }
    if (!g_guards.isEmpty()) {
        if (WaitLine::label() && WaitLine::label()->isVisible())
            updateLine();
        return;
    }
    g_since.invalidate();
    if (!haveWidgets())
        return;
    delete g_gate;
    g_gate = nullptr;
    while (!g_turns.isEmpty()) {
        g_turns.removeLast();
        QApplication::restoreOverrideCursor();
    }
    delete g_lineTimer.data();
    WaitLine::remove();
    QApplication::restoreOverrideCursor();
    if (!g_heldBack.isEmpty())
        QTimer::singleShot(0, qApp, [] { runHeldBack(); });
}

void WaitGuard::keepOpen(QWidget *window)
{
    if (!window)
        return;
    if (!m_keeper)
        m_keeper = new Keeper;
    m_keeper->windows.append(window);
    g_kept.append(window);
    window->installEventFilter(m_keeper);
}

void WaitGuard::letThrough(QWidget *control)
{
    const qsizetype at = g_guards.lastIndexOf(this);
    if (control && at >= 0)
        g_letThrough[at].append(control);
}

void WaitGuard::ownWindow(QWidget *window)
{
    if (window)
        window->setProperty(kOwnWindow, true);
}

void WaitGuard::ownQuestion(QWidget *window)
{
    if (window)
        window->setProperty(kOwnQuestion, true);
}

bool WaitGuard::busy()
{
    return !g_guards.isEmpty();
}

bool WaitGuard::pupilFileWaiting()
{
    return g_pupilFileGuards > 0;
}

void WaitGuard::whenFree(const QString &key, std::function<void()> command, Shows shows)
{
    if (!busy()) {
        if (command)
            command();
        return;
    }
    for (const auto &held : std::as_const(g_heldBack))
        if (held.key == key)
            return;
    g_heldBack.append({key, std::move(command), shows});
}

void WaitGuard::holdsNoWork(QWidget *window)
{
    if (window)
        window->setProperty(kNoWork, true);
}

bool WaitGuard::holdsWork(const QWidget *window)
{
    return window && !window->property(kNoWork).toBool();
}

void WaitGuard::closeIsCommand(QWidget *window)
{
    if (window)
        window->setProperty(kCloseIsCommand, true);
}

WaitGuard::CommandScope::CommandScope()
{
    ++g_commandDepth;
}

WaitGuard::CommandScope::~CommandScope()
{
    --g_commandDepth;
}

bool WaitGuard::usersTurn()
{
    for (const auto &turn : std::as_const(g_turns))
        if (turn && turn->isVisible())
            return true;
    return false;
}

void WaitGuard::closeQuestions()
{
    const QList<QPointer<QWidget>> turns = g_turns;
    for (const QPointer<QWidget> &turn : turns) {
        if (turn && turn->isVisible())
            turn->close(); // a notice's close is its OK, a question's its cancel
    }
}

QString WaitGuard::shownLine()
{
    return WaitLine::shownText();
}

QLabel *WaitGuard::lineLabel()
{
    return WaitLine::label();
}
