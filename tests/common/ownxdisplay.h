#pragma once
// The test run again as a child on an X server of its own (Xvfb, no window manager), for tests
// that change what every client of a display shares: the keyboard layout, the clipboard and the
// primary selection, the pointer. On the shared test display another test's typing, clicks or
// copies would meet them.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "dpiserver.h"
#include "testenv.h"

#include <functional>

namespace OwnXDisplay
{
// Whether this process is the child (childVar is set in its environment).
inline bool isChild(const char *childVar)
{
    return qEnvironmentVariableIsSet(childVar);
}

// Starts an Xvfb, lets prepare set it up (its display; false fails the run), runs this program
// there with childVar set and the given arguments (test functions or rows), and returns what went
// wrong: empty when the child passed, else its failures (or its whole output).
inline QString runChild(const char *childVar, const QStringList &arguments,
                        const std::function<bool(const QString &display)> &prepare = {}, int timeoutMs = 240000)
{
    QProcess xvfb;
    const QString display = DpiServer::start(xvfb, 96);
    if (display.isEmpty())
        return QStringLiteral("Xvfb did not start");
    if (prepare && !prepare(display)) {
        DpiServer::end(xvfb);
        return QStringLiteral("the display %1 could not be set up").arg(display);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(childVar), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    const bool finished = child.waitForFinished(timeoutMs);
    DpiServer::end(child);
    DpiServer::end(xvfb);
    const QString out = QString::fromLocal8Bit(child.readAll());
    if (finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return {};
    const QString failures = DpiServer::failures(out, {QStringLiteral("QWARN"), QStringLiteral("QINFO")});
    return (finished ? QString() : QStringLiteral("the child did not finish in time\n")) +
           (failures.isEmpty() ? out : failures);
}

// A command run on display; true when it ended well.
inline bool runOn(const QString &display, const QString &program, const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace OwnXDisplay

// The main of a test that runs itself again on an X server of its own (childVar set): ChildTest's
// functions run in the child, ParentTest's (which start the child) in the first process.
#define QV_OWN_X_DISPLAY_MAIN(childVar, ChildTest, ParentTest)                                               \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        TestEnv::prepare();                                                                                  \
        if (OwnXDisplay::isChild(childVar))                                                                  \
            QV_TEST_RUN(QApplication, ChildTest);                                                            \
        QV_TEST_RUN(QApplication, ParentTest);                                                               \
    }
