#include "testenv.h"

#include "platform/processexit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>

namespace {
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

bool TestEnv::useWindowManagerDisplay()
{
    const QByteArray display = qgetenv("QV_WM_DISPLAY");
    if (display.isEmpty()) {
        qCritical("no QV_WM_DISPLAY: run through scripts/test.sh, which starts Xvfb with openbox");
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
