#pragma once
// One run of the real program with the agent inside, for the end-to-end drivers: its own
// environment (home folders, display), its output kept beside the screenshots, and the checks
// of a clean end (exit code 0, no sanitizer report).
#include "agentclient.h"

#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace E2E
{
void note(const QString &text);
void check(bool ok, const QString &what);
// The lines of a text file, whatever its line ends (CR, LF or CRLF); no last empty line.
QStringList fileLines(const QString &path);
// The file's text as it is on disk, for byte-exact checks.
QByteArray fileBytes(const QString &path);
QString outputDir();

template <typename T> void checkEqual(const T &actual, const T &expected, const QString &what)
{
    if (!(actual == expected)) {
        QString a, e;
        QDebug(&a) << actual;
        QDebug(&e) << expected;
        throw E2EFailure((what + QStringLiteral(": got ") + a + QStringLiteral(", expected ") + e).toStdString());
    }
}
} // namespace E2E

class E2ELaunch
{
public:
    // extraEnv is laid over the caller's environment (a second home, for one).
    E2ELaunch(const QString &program, const QString &name, const QProcessEnvironment &extraEnv = {});
    ~E2ELaunch();

    // Whether the process still runs (an ended one is reaped here).
    bool running();
    void shot(const QString &path, const QString &file);
    // The window manager's close request on a window of the program, as its close box sends it.
    void closeRequest(const QString &window);
    // File > Quit, answered Quit; then a clean end.
    void quitByMenu();
    // The window manager's close request on the main window (as a click on its close box),
    // the quit question answered Quit; then a clean end.
    void quitByCloseBox(const QString &mainWindow);
    // Waits for the process to end by itself (after what brought the end about) and checks that it
    // ended cleanly: exit code 0 and no sanitizer report.
    void checkCleanEnd(const QString &after = {});

    AgentClient agent;

private:
    QString diagnosis();

    QString m_name;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_stderrPath;
};
