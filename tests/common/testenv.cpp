#include "testenv.h"

#include "platform/processexit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTemporaryDir>
#include <QWindow>


namespace
{
QTemporaryDir *tempHome = nullptr;
}

void TestEnv::prepare()
{
    if (tempHome)
        return;
    tempHome = new QTemporaryDir(QDir::tempPath() + "/quorvel-test-XXXXXX");
    const QString root = tempHome->path();
    QDir().mkpath(root + "/.local/share");
    QDir().mkpath(root + "/.config");
    QDir().mkpath(root + "/Documents");
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/.config").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (root + "/Documents").toUtf8());
    std::atexit([] {
        delete tempHome;
        tempHome = nullptr;
    });
}

void TestEnv::finish(int status)
{
    delete tempHome;
    tempHome = nullptr;
    Platform::leaveProcess(status);
}

QString TestEnv::windowManager()
{
    const QString wm = qEnvironmentVariable("QV_WM");
    return wm.isEmpty() ? QStringLiteral("openbox") : wm;
}

bool TestEnv::useWindowManagerDisplay()
{
    // scripts/test.sh starts one display per window manager (QV_WM_DISPLAY_XFWM4 for xfwm4, ...);
    // a run by hand without QV_WM takes QV_WM_DISPLAY, openbox's.
    const QByteArray wm = qgetenv("QV_WM");
    const QByteArray variable = wm.isEmpty() ? QByteArray("QV_WM_DISPLAY") : "QV_WM_DISPLAY_" + wm.toUpper();
    const QByteArray display = qgetenv(variable.constData());
    if (display.isEmpty()) {
        qCritical("no %s: run through scripts/test.sh, which starts Xvfb with the window managers",
                  variable.constData());
        return false;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

QString TestEnv::home()
{
    return tempHome ? tempHome->path() : QString();
}

QString TestEnv::sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("QV_SOURCE_DIR"));
}

bool TestEnv::waitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

namespace
{
// A window late or never there says how long it took and how it stood, so that a slow machine
// can be told from a window that was never shown. The wait runs events, deferred deletes among them:
// the window is held by a guard, so that one deleted meanwhile is a failure that says so, not a read
// of freed memory (Qt's own waits keep a bare pointer).
QWindow *handleOf(QWidget *w)
{
    return w->window()->windowHandle();
}
QWindow *handleOf(QWindow *w)
{
    return w;
}

template <typename Window> bool waitNoting(Window *window, const char *what, bool (*holds)(QWindow *))
{
    if (!window)
        return false;
    QElapsedTimer clock;
    clock.start();
    const QPointer<Window> alive(window);
    const bool ok = QTest::qWaitFor(
                        [&] {
                            if (!alive)
                                return true;
                            QWindow *handle = handleOf(alive.data());
                            return handle && holds(handle);
                        },
                        TestEnv::WindowWaitMs)
                    && alive;
    if (!alive) {
        qWarning("window deleted while waited on to be %s (after %lld ms)", what, qint64(clock.elapsed()));
        return false;
    }
    if (!ok || clock.elapsed() > 5000) {
        QWindow *handle = handleOf(window);
        const QRect at = handle ? handle->geometry() : QRect();
        qWarning("window %s %s after %lld ms (visible: %s, at %d,%d %dx%d)", qPrintable(window->objectName()),
                 ok ? what : "not yet so", qint64(clock.elapsed()), handle && handle->isVisible() ? "yes" : "no",
                 at.x(), at.y(), at.width(), at.height());
    }
    return ok;
}

bool isExposed(QWindow *w)
{
    return w->isExposed();
}
bool isActive(QWindow *w)
{
    return w->isActive();
}
} // namespace

bool TestEnv::waitExposed(QWidget *window)
{
    return waitNoting(window, "exposed", isExposed);
}

bool TestEnv::waitExposed(QWindow *window)
{
    return waitNoting(window, "exposed", isExposed);
}

bool TestEnv::waitActive(QWidget *window)
{
    return waitNoting(window, "active", isActive);
}

bool TestEnv::waitActive(QWindow *window)
{
    return waitNoting(window, "active", isActive);
}

const TeacherPasswordHash &TestEnv::teacherPassword(const QString &password)
{
    static QHash<QString, TeacherPasswordHash> made;
    auto it = made.find(password);
    if (it == made.end()) {
        TeacherPasswordHash hash;
        hash.set(password);
        it = made.insert(password, hash);
    }
    return *it;
}
