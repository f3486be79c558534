#include "shell/waitguard.h"

#include "shell/menubar1.h"
#include "shell/waitline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace
{
QList<WaitGuard *> g_guards;      // newest last
QList<QString> g_lines;           // the line of each guard, in the same order
QElapsedTimer g_since;            // since the first guard of this busy spell
QPointer<QTimer> g_lineTimer;     // places and updates the line while busy
QList<QPointer<QWidget>> g_kept; // the windows the guards keep open
QList<std::pair<QString, std::function<void()>>> g_heldBack;

bool haveWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

QString currentLine()
{
    for (qsizetype i = g_lines.size() - 1; i >= 0; --i)
        if (!g_lines.at(i).isEmpty())
            return g_lines.at(i);
    return QString();
}

// The line goes where it covers nothing (shell/waitline).
void updateLine()
{
    const QString text = g_since.isValid() && g_since.elapsed() >= WaitGuard::LineAfterMs ? currentLine()
                                                                                           : QString();
    WaitLine::show(text, text.isEmpty() ? nullptr : MenuBar1::frontWindow(), g_kept);
}

void runHeldBack()
{
    while (!WaitGuard::busy() && !g_heldBack.isEmpty()) {
        auto command = g_heldBack.takeFirst().second;
        if (command)
            command();
    }
}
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

WaitGuard::WaitGuard(const QString &waitingFor) : m_waitingFor(waitingFor)
{
    const bool first = g_guards.isEmpty();
    g_guards.append(this);
    g_lines.append(waitingFor);
    if (!first || !haveWidgets())
        return;
    g_since.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *timer = new QTimer(qApp);
    timer->setInterval(250);
    QObject::connect(timer, &QTimer::timeout, timer, updateLine);
    timer->start();
    g_lineTimer = timer;
}

WaitGuard::~WaitGuard()
{
    delete m_keeper; // its filters go with it
    const qsizetype at = g_guards.lastIndexOf(this);
    if (at >= 0) {
        g_guards.removeAt(at);
        g_lines.removeAt(at);
    }
    if (!g_guards.isEmpty()) {
        if (WaitLine::label() && WaitLine::label()->isVisible())
            updateLine();
        return;
    }
    g_since.invalidate();
    if (!haveWidgets())
        return;
    delete g_lineTimer.data();
    WaitLine::remove();
    QApplication::restoreOverrideCursor();
    if (!g_heldBack.isEmpty())
        QTimer::singleShot(0, qApp, runHeldBack);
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

bool WaitGuard::busy()
{
    return !g_guards.isEmpty();
}

void WaitGuard::whenFree(const QString &key, std::function<void()> command)
{
    if (!busy()) {
        if (command)
            command();
        return;
    }
    for (const auto &held : std::as_const(g_heldBack))
        if (held.first == key)
            return;
    g_heldBack.append({key, std::move(command)});
}

QString WaitGuard::shownLine()
{
    return WaitLine::shownText();
}

QLabel *WaitGuard::lineLabel()
{
    return WaitLine::label();
}
