/*
 * Runs one program with an agent inside it and judges how it ends. The constructor builds the
 * environment, starts the process and connects the agent. A driver then works through the agent
 * and finishes with one of the quit steps, which lead to checkCleanEnd. A failed condition travels
 * as an E2EFailure thrown by check, so a step that returns has passed its checks. The stderr path,
 * set before the start, is shared by the diagnosis of a stalled agent and by the final check.
 */
#include "launchkit.h"

#include "closerequest.h"

#include <QFile>
#include <QTextStream>
#include <QTime>

namespace E2E
{
// The stream lives for the whole run, and Qt::endl flushes each line, so the last note is out even
// when the driver crashes right after it.
void note(const QString &text)
{
    static QTextStream out(stdout);
    out << QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) << text << Qt::endl;
}

void check(bool ok, const QString &what)
{
    if (!ok)
        throw E2EFailure(what.toStdString());
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    check(f.open(QIODevice::ReadOnly), QStringLiteral("cannot read ") + path);
    return f.readAll();
}

QStringList fileLines(const QString &path)
{
    QString text = QString::fromUtf8(fileBytes(path));
    // CRLF is folded before the lone CR, or one CRLF would become two line ends. For "a\r\nb\r"
    // the text becomes "a\nb\n", splits into "a", "b" and "", and the last is dropped. An empty
    // file gives an empty list.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Empty when the variable is unset; paths built from it then start at the root folder.
QString outputDir()
{
    return qEnvironmentVariable("QV_E2E_OUT");
}
} // namespace E2E

using namespace E2E;

E2ELaunch::E2ELaunch(const QString &program, const QString &name, const QProcessEnvironment &extraEnv)
    : m_name(name)
{
    check(m_dir.isValid(), QStringLiteral("no temporary folder"));
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("qve2eagent"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), qEnvironmentVariable("QV_E2E_PLUGIN_DIR"));
    env.insert(QStringLiteral("QV_E2E_SOCKET"), m_dir.filePath(QStringLiteral("agent")));
    env.remove(QStringLiteral("QV_SPEECH")); // the real espeak-ng engine
    env.remove(QStringLiteral("PULSE_SERVER"));
    // Laid on last, so a caller's entry wins over those above: homeEnv of PupilSteps sets
    // QV_SPEECH again after it was removed here.
    for (const QString &key : extraEnv.keys())
        env.insert(key, extraEnv.value(key));
    m_process.setProcessEnvironment(env);
    // Read from the merged environment, so the agent client and the program use the same display
    // when extraEnv names another one.
    agent.setDisplay(env.value(QStringLiteral("DISPLAY")));
    m_stderrPath = outputDir() + u'/' + name + QStringLiteral("-stderr.txt");
    m_process.setStandardErrorFile(m_stderrPath);
    m_process.setStandardOutputFile(outputDir() + u'/' + name + QStringLiteral("-stdout.txt"));
    m_process.start(program, {});
    check(m_process.waitForStarted(30000), QStringLiteral("the program did not start"));
    note(name + QStringLiteral(": started"));
    agent.connectTo(
        m_dir.filePath(QStringLiteral("agent")), 120000,
        [this] { return running(); }, [this] { return diagnosis(); });
}

// waitForFinished returns true once the process has ended, hence the negation; while the process
// lives, a call takes up to 10 ms.
bool E2ELaunch::running()
{
    // QProcess learns of the end only when asked: a short wait reaps it.
    return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(10);
}

// What the program was doing when it stopped answering: its state in the kernel, the stack of
// every thread (when gdb is there) and what it printed.
QString E2ELaunch::diagnosis()
{
    QString out;
    const qint64 pid = m_process.processId();
    if (m_process.state() == QProcess::NotRunning) {
        out += QStringLiteral("exit status %1, code %2\n").arg(int(m_process.exitStatus())).arg(m_process.exitCode());
    } else if (pid > 0) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("State:") || line.startsWith("Threads:") || line.startsWith("VmRSS:"))
                    out += QString::fromLatin1(line) + u'\n';
            }
        }
        // gdb's error output is merged in, so its own complaints reach the report too. The
        // backtrace stops at 30 frames per thread, and gdb gets two minutes to finish.
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                                          QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30")});
        if (gdb.waitForStarted(10000) && gdb.waitForFinished(120000))
            out += QString::fromLocal8Bit(gdb.readAll());
        else
            out += QStringLiteral("(no stack: gdb did not run)\n");
    }
    QFile errors(m_stderrPath);
    if (errors.open(QIODevice::ReadOnly))
        out += QStringLiteral("stderr:\n") + QString::fromLocal8Bit(errors.readAll());
    return out;
}

// A process still alive here had no checked end, for example because a step threw, so it is killed
// and not asked to quit.
E2ELaunch::~E2ELaunch()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        if (!m_process.waitForFinished(60000))
            note(m_name + QStringLiteral(": still running a minute after it was killed"));
    }
}

void E2ELaunch::shot(const QString &path, const QString &file)
{
    agent.grab(path, outputDir() + u'/' + file);
    note(QStringLiteral("screenshot ") + file);
}

void E2ELaunch::quitByMenu()
{
    agent.waitSilence();
    agent.trigger(QStringLiteral("FileQuit"));
    agent.waitVisible(QStringLiteral("ReallyQuit/Okbutton"));
    shot(QStringLiteral("ReallyQuit"), m_name + QStringLiteral("-quit-question.png"));
    agent.click(QStringLiteral("ReallyQuit/Okbutton"));
    checkCleanEnd();
}

void E2ELaunch::closeRequest(const QString &window)
{
    const QString id = agent.call({{"cmd", "winid"}, {"path", window}}).value("id").toString();
    check(!id.isEmpty(), QStringLiteral("no window id for ") + window);
    bool ok = false;
    // Base 0 lets the prefix decide: "0x1400007" is read as hexadecimal and gives 20971527, the
    // same number as the text "20971527".
    const uint32_t xid = id.toUInt(&ok, 0);
    check(ok, QStringLiteral("not a window id for %1: %2").arg(window, id));
    check(CloseRequest::send(xid), QStringLiteral("could not ask window %1 (%2) to close: no display").arg(window, id));
    note(QStringLiteral("close request on ") + window);
}

void E2ELaunch::quitByCloseBox(const QString &mainWindow)
{
    agent.waitSilence();
    closeRequest(mainWindow);
    agent.waitVisible(QStringLiteral("ReallyQuit/Okbutton"));
    shot(QStringLiteral("ReallyQuit"), m_name + QStringLiteral("-close-box-quit-question.png"));
    agent.click(QStringLiteral("ReallyQuit/Okbutton"));
    checkCleanEnd();
}

void E2ELaunch::checkCleanEnd(const QString &after)
{
    check(m_process.waitForFinished(120000),
          m_name + QStringLiteral(": the program did not end") + (after.isEmpty() ? QString() : u' ' + after));
    const QString errors = QString::fromLocal8Bit(fileBytes(m_stderrPath));
    // Searched before the exit code is judged, so that a failure is named by its report. This also
    // catches a report from a process that still exited with 0.
    for (const char *mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "SUMMARY:"})
        check(!errors.contains(QLatin1String(mark)),
              m_name + QStringLiteral(": sanitizer report in ") + m_stderrPath + QStringLiteral(":\n") + errors);
    check(m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0,
          m_name + QStringLiteral(": exit code %1, stderr:\n").arg(m_process.exitCode()) + errors);
    note(m_name + QStringLiteral(": ended cleanly"));
}
