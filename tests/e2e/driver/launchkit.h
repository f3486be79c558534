#pragma once
// One run of the real program with the agent inside, for the end-to-end drivers: its own
// environment (home folders, display), its output kept beside the screenshots, and the checks
// of a clean end (exit code 0, no sanitizer report).
#include "agentclient.h"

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
} // namespace E2E

class E2ELaunch
{
public:
    // extraEnv is laid over the caller's environment (a second home, for one).
    E2ELaunch(const QString &program, const QString &name, const QProcessEnvironment &extraEnv = {});
    ~E2ELaunch();

    void shot(const QString &path, const QString &file);
    // File > Quit, answered Quit; then a clean end.
    void quitByMenu();
    // The window manager's close request on the main window (as a click on its close box),
    // the quit question answered Quit; then a clean end.
    void quitByCloseBox(const QString &mainWindow);
    // Waits for the process to end by itself and checks that it ended cleanly.
    void checkCleanEnd();

    AgentClient agent;

private:
    QString m_name;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_stderrPath;
};
