#include "shell/waitguard.h"

#include "shell/formfont.h"
#include "shell/menubar1.h"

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
QPointer<QLabel> g_line;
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

// The line lives in the front window, over its bottom edge: it is drawn with the window and
// never takes the keyboard or a place of its own on the desktop.
void updateLine()
{
    const QString text = g_since.isValid() && g_since.elapsed() >= WaitGuard::LineAfterMs ? currentLine()
                                                                                           : QString();
    QWidget *front = text.isEmpty() ? nullptr : MenuBar1::frontWindow();
    if (front && qobject_cast<QMenu *>(front))
        front = nullptr;
    if (!front) {
        if (g_line)
            g_line->hide();
        return;
    }
    if (!g_line || g_line->window() != front) {
        delete g_line.data();
        auto *line = new QLabel(front);
        line->setObjectName(QStringLiteral("WaitLine"));
        line->setFont(FormFont::font(FormFont::Face::System, 12));
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setFocusPolicy(Qt::NoFocus);
        line->setAlignment(Qt::AlignCenter);
        line->setStyleSheet(QStringLiteral("QLabel { color: black; background: #fff8d0; border: 1px solid #a09060;"
                                           " border-radius: 4px; padding: 2px 8px; }"));
        g_line = line;
    }
    g_line->setText(text);
    g_line->adjustSize();
    const int width = qMin(g_line->width(), qMax(40, front->width() - 8));
    g_line->resize(width, g_line->height());
    g_line->move((front->width() - width) / 2, qMax(0, front->height() - g_line->height() - 6));
    g_line->raise();
    g_line->show();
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
        if (g_line && g_line->isVisible())
            updateLine();
        return;
    }
    g_since.invalidate();
    if (!haveWidgets())
        return;
    delete g_lineTimer.data();
    delete g_line.data();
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
    return g_line && g_line->isVisible() ? g_line->text() : QString();
}

QLabel *WaitGuard::lineLabel()
{
    return g_line;
}
