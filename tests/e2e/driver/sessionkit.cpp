/*
 * Supplies what a session test needs around the program: a prepared home, a private X server with
 * an optional window manager, the launched program, and a small session manager that speaks XSMP
 * to it. A test fills a Home, opens a PrivateX and starts a Run on that display. SessionManager
 * serves its client on a thread of its own; the test's calls just leave requests that this thread
 * picks up, and the exchange is kept in a log. RowRunner stands outside, running each test row as
 * a separate process in its own process group with a time limit, and gathers the results into an
 * exit code.
 */
#include "sessionkit.h"

#include "launchkit.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <thread>
#include <vector>

using E2E::check;
using E2E::note;

namespace SessionKit
{

// A file that is missing or cannot be opened gives an empty array, not an exception, so callers
// such as pupilWhole and errors also work before the file exists.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing parent folders first and replaces any former content. A short write counts
// as a failure, as the byte counts must agree.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    check(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), QStringLiteral("cannot write ") + path);
}

// The last line gets its CR too: "a" and "b" become "a\rb\r".
QByteArray crLines(const QStringList &lines)
{
    return (lines.join(u'\r') + u'\r').toUtf8();
}

// Folders are listed as well as files, hidden entries and system entries included, so a stray
// empty folder shows up too. Paths are relative to dir.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order; sorting makes two listings comparable.
    out.sort();
    return out;
}

// Unlike E2E::fileLines this keeps the empty piece after a final line end, so "a\r" gives "a" and
// "", and a missing file gives one empty line. CRLF has to be folded before the lone CR, or it
// would count as two line ends.
QStringList linesOf(const QString &path)
{
    QString text = QString::fromUtf8(bytesOf(path));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

// ---- Home ----

Home::Home(const HomeOptions &options)
{
    check(m_dir.isValid(), QStringLiteral("no temporary folder"));
    // Thirty empty lines, of which some are then filled; index i is line i + 1 of the file.
    QStringList prefs(30);
    prefs[2] = QStringLiteral("False");
    prefs[3] = QStringLiteral("True"); // talkative: Ann is greeted when she is loaded
    prefs[4] = QStringLiteral("False");
    prefs[6] = QStringLiteral("True"); // teacher mode: the editors open without the teacher password
    prefs[8] = options.pupilPasswords ? QStringLiteral("True") : QStringLiteral("False");
    prefs[17] = options.noRetry ? QStringLiteral("True") : QStringLiteral("False"); // line 18: retry off
    prefs[18] = QStringLiteral("False");
    prefs[21] = QStringLiteral("True"); // remember the pupil
    prefs[24] = QStringLiteral("NoAccountMode");
    prefs[25] = QStringLiteral("NoVoiceRecording");
    prefs[26] = QStringLiteral("NoPreview");
    prefs[27] = QStringLiteral("AutoUpdate=off");
    prefs[28] = QStringLiteral("TypeCorrection=false");
    writeFile(preferencesPath(), crLines(prefs));
    QStringList ann{QStringLiteral("Quorvel 3.5 Pupil File Format2|"), QStringLiteral("Keep at it."),
                    QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("Maple7"), QStringLiteral("0/0"),
                    QStringLiteral("0"), QStringLiteral("False"), QStringLiteral("Animals:Spring")};
    // Nine lines stand above and fifty empty ones follow, so the end marker lands at index 59 and
    // the closing "0" at index 60.
    for (int i = 0; i < 50; ++i)
        ann << QString();
    ann << QStringLiteral("EndHistoryStartLastTest") << QStringLiteral("0");
    writeFile(pupilPath(), crLines(ann));
    // Names Ann's file as the pupil to load; together with the remember setting above, this is
    // what waitAnnGreeted relies on.
    writeFile(userOptionsPath(), crLines({QStringLiteral("Blue"), QStringLiteral("Ann.qvp")}));
    // Character 17 parts the word from the sentence spoken for it. The sentence starts with the
    // word and a full stop, which is what wordAsked looks for.
    const QString s17(QChar(17));
    writeFile(data() + QStringLiteral("/Tests/Animals/Spring.txt"),
              crLines({"cat" + s17 + "cat. The cat sat. cat.", "dog" + s17 + "dog. A dog ran. dog.",
                       "sun" + s17 + "sun. The sun is hot. sun."}));
    // The number in the file name is padded to five digits, so test 7 is "Test 00007.txt" and
    // sorting by name follows the numbers. The spoken text has it unpadded.
    for (int i = 0; i < options.extraTests; ++i)
        writeFile(data() + QStringLiteral("/Tests/Many/Test %1.txt").arg(i, 5, 10, QChar(u'0')),
                  crLines({"word" + s17 + QStringLiteral("word. Test %1. word.").arg(i)}));
    // Run hands this folder to the program as TMPDIR, so it has to exist before the launch.
    QDir().mkpath(tmp());
}

// The index counts from 0. Past the end the result is a marker text, so a comparison fails with
// something readable and nothing is read out of range.
QString Home::lineOf(const QString &path, int index)
{
    return linesOf(path).value(index, QStringLiteral("<no line>"));
}

// Tells a complete file from one cut short: the header must open it, the end marker must stand on
// a line of its own, and the last character must be a CR. An empty or missing file fails the first
// test.
bool Home::pupilWhole(const QString &path)
{
    const QString text = QString::fromUtf8(bytesOf(path));
    return text.startsWith(QStringLiteral("Quorvel 3.5 Pupil File Format2|")) &&
           text.contains(QStringLiteral("\rEndHistoryStartLastTest\r")) && text.endsWith(u'\r');
}

// ---- PrivateX ----

PrivateX::PrivateX(bool windowManager, const QString &which)
{
    // Started beside other tests' servers, one now and then names a display that no client can
    // open, or ends without naming one (two servers that look for a free number at once can take
    // the same one, and the one that loses ends): it is started again then.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray said;
    for (int attempt = 0; attempt < 5 && m_display.isEmpty(); ++attempt) {
        // With -displayfd 1 the server picks a free display itself and writes its number to
        // standard output. With -noreset it does not start afresh when its last client leaves,
        // which would otherwise happen as soon as the probe below disconnects.
        m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-r", "-dpi", "96",
                                                "-screen", "0", "1280x1024x24"});
        check(m_server.waitForStarted(10000), QStringLiteral("Xvfb did not start"));
        QElapsedTimer clock;
        clock.start();
        // Ends on the first whole line, on the server's end or after a minute. In the last two
        // cases the line read below is empty and the attempt is given up.
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running && clock.elapsed() < 60000)
            m_server.waitForReadyRead(500);
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty()) {
            m_server.kill();
            m_server.waitForFinished(10000);
            // The last 600 bytes of its error output are kept for the message after the loop, in
            // case no attempt succeeds.
            said = m_server.readAllStandardError().right(600);
            continue;
        }
        // A server that prints "99" is reached as ":99".
        const QString display = u':' + QString::fromLatin1(number);
        QProcess probe;
        probe.setStandardOutputFile(QProcess::nullDevice());
        probe.setStandardErrorFile(QProcess::nullDevice());
        probe.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display});
        // A number alone proves nothing yet: m_display is set, and the loop thereby left, once a
        // real client has connected and ended with code 0.
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            m_display = display;
        else
            kill();
    }
    check(!m_display.isEmpty(), QStringLiteral("no Xvfb answered on a display it named; the last said: ")
                                    + QString::fromLocal8Bit(said));
    if (!windowManager)
        return;
    // The window manager a school's desktop runs, started as its session starts it: the one the
    // row names, else QV_E2E_WM's (openbox when unset).
    m_wmName = !which.isEmpty() ? which : qEnvironmentVariable("QV_E2E_WM", QStringLiteral("openbox"));
    QString command;
    QStringList arguments;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (m_wmName == QLatin1String("openbox")) {
        command = QStringLiteral("openbox");
        arguments = {QStringLiteral("--sm-disable")};
    } else if (m_wmName == QLatin1String("metacity")) {
        command = QStringLiteral("metacity");
        arguments = {QStringLiteral("--no-composite")};
    } else if (m_wmName == QLatin1String("xfwm4")) {
        // dbus-run-session starts a session bus for the manager and ends it afterwards, so the
        // manager does not use the caller's bus.
        command = QStringLiteral("dbus-run-session");
        arguments = {QStringLiteral("--"), QStringLiteral("xfwm4"), QStringLiteral("--compositor=off")};
    } else if (m_wmName == QLatin1String("kwin_x11")) {
        command = QStringLiteral("dbus-run-session");
        arguments = {QStringLiteral("--"), QStringLiteral("kwin_x11")};
        env.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("N"));
    } else {
        // check throws here, so command is filled whenever the code below is reached.
        check(false, QStringLiteral("QV_E2E_WM names no window manager known here: ") + m_wmName);
    }
    // A home of its own: its settings are the defaults, and it writes none into another's.
    check(m_wmHome.isValid(), QStringLiteral("no temporary folder for the window manager"));
    for (const char *sub : {"/.config", "/.local/share", "/.cache"})
        QDir().mkpath(m_wmHome.path() + QLatin1String(sub));
    env.insert(QStringLiteral("HOME"), m_wmHome.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_wmHome.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_wmHome.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_wmHome.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // With this variable gone, the window manager does not join the session of whoever runs the
    // tests.
    env.remove(QStringLiteral("SESSION_MANAGER"));
    // Its event sounds (the X bell among them) stay off the tests' sound server.
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/quorvel-no-server"));
    m_wm.setProcessEnvironment(env);
    m_wm.setStandardOutputFile(QProcess::nullDevice());
    // What it says is kept beside the rows' output (it is the first witness when it dies).
    const QString out = qEnvironmentVariable("QV_E2E_OUT");
    // The file is opened for appending because servers started one after another with the same
    // manager share its name.
    if (out.isEmpty())
        m_wm.setStandardErrorFile(QProcess::nullDevice());
    else
        m_wm.setStandardErrorFile(out + QStringLiteral("/wm-") + m_wmName + QStringLiteral(".txt"),
                                  QIODevice::Append);
    // A group of its own, ended as a whole: dbus-run-session starts a bus and the manager under it.
    m_wm.setChildProcessModifier([] { ::setsid(); });
    m_wm.start(command, arguments);
    check(m_wm.waitForStarted(10000), m_wmName + QStringLiteral(" did not start"));
    // setsid in the child makes its process id the id of its group too, so the negated number
    // reaches the whole group in kill.
    m_wmGroup = pid_t(m_wm.processId());
    try {
        // The destructor does not run for an object whose constructor throws, so the clean-up has
        // to be done by hand below.
        waitManaging(env);
    } catch (...) {
        kill(); // no server or manager outlives a row that could not start
        throw;
    }
}

// Asks again every 100 ms until a manager answers, for up to 30 seconds. The environment is passed
// in because the probe must look at the private display, not at the caller's.
void PrivateX::waitManaging(const QProcessEnvironment &env)
{
    // It names itself (wmctrl -m) once it holds the root window: what is mapped then is its.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setStandardOutputFile(QProcess::nullDevice());
        probe.setStandardErrorFile(QProcess::nullDevice());
        probe.start(QStringLiteral("wmctrl"), {QStringLiteral("-m")});
        // The probe's success is looked at first, so a manager that answers is accepted even when
        // the time has just run out.
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return;
        check(m_wm.state() != QProcess::NotRunning,
              m_wmName + QStringLiteral(" ended before it took the display ") + m_display);
        check(clock.elapsed() < 30000, m_wmName + QStringLiteral(" did not take the display ") + m_display);
        QThread::msleep(100);
    }
}

PrivateX::~PrivateX()
{
    kill();
}

// Takes the server down first, as a window manager that loses its display normally ends by itself.
// It is called for a server that failed its probe, when the start of the manager fails and from
// the destructor, so it has to cope with either process not running.
void PrivateX::kill()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(10000);
    }
    if (m_wm.state() != QProcess::NotRunning) {
        // It goes with its display; a moment, then it is made to, with all it started.
        if (!m_wm.waitForFinished(5000)) {
            ::kill(-m_wmGroup, SIGKILL);
            // Reaps the killed process, so that QProcess knows of its end before the object is
            // reused or destroyed.
            m_wm.waitForFinished(10000);
        }
    }
    // What the group's leader leaves behind (a session bus) goes too.
    if (m_wmGroup > 0) {
        ::kill(-m_wmGroup, SIGKILL);
        // Zero marks the group as dealt with. A later call must not signal a number that the
        // system may have given to others, and kill with 0 would hit the caller's own group, which
        // is why the test above asks for more than 0.
        m_wmGroup = 0;
    }
}

// ---- Run ----

Run::Run(const Home &home, const QString &program, const QString &name, const QString &display,
         const QStringList &extraEnv)
    : m_name(name)
{
    // Starts from the caller's environment and replaces what ties the program to the caller's
    // home, display and session. The order matters at the end: extraEnv comes after the removals
    // and can set a removed variable again, such as SESSION_MANAGER for a test with its own
    // manager.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("TMPDIR"), home.tmp());
    // Not in TMPDIR: what the program leaves there is checked.
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The XDG rules want this folder open to its owner alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("qve2eagent"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), qEnvironmentVariable("QV_E2E_PLUGIN_DIR"));
    env.insert(QStringLiteral("QV_E2E_SOCKET"), m_socketDir.filePath(QStringLiteral("agent")));
    env.remove(QStringLiteral("SESSION_MANAGER"));
    env.remove(QStringLiteral("QV_SPEECH"));
    env.remove(QStringLiteral("PULSE_SERVER"));
    // Splits at the first "=" and keeps later ones in the value: "A=b=c" sets A to "b=c".
    for (const QString &pair : extraEnv)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    const QString out = qEnvironmentVariable("QV_E2E_OUT");
    // Set before the start, as errors reads this file both for the connection's diagnosis and for
    // endProblem.
    m_stderrPath = out + u'/' + name + QStringLiteral("-stderr.txt");
    m_process.setProcessEnvironment(env);
    m_process.setStandardErrorFile(m_stderrPath);
    m_process.setStandardOutputFile(out + u'/' + name + QStringLiteral("-stdout.txt"));
    agent.setDisplay(display);
    m_process.start(program, {});
    check(m_process.waitForStarted(30000), name + QStringLiteral(": the program did not start"));
    note(name + QStringLiteral(": started"));
    agent.connectTo(
        m_socketDir.filePath(QStringLiteral("agent")), 120000, [this] { return running(); },
        [this] { return QStringLiteral("stderr:\n") + errors(); });
}

// Reached with a live process when the test did not bring about its end, for example after an
// exception.
Run::~Run()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(60000);
    }
}

// The short wait lets QProcess notice an end; without it the state could stay at running. A call
// takes up to 10 ms while the program lives.
bool Run::running()
{
    return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(10);
}

// Depends on what Home wrote: Ann as the remembered pupil, Spring as her test and the talkative
// setting for the greeting. An empty password means that no question is expected, so it must fit
// the pupilPasswords option.
void Run::waitAnnGreeted(const QString &password)
{
    const QString main = QStringLiteral("MainWindow");
    if (!password.isEmpty()) {
        agent.waitVisible(QStringLiteral("PasswordModal"), 120000);
        agent.waitActive(QStringLiteral("PasswordModal"));
        agent.call({{"cmd", "retype"}, {"path", "PasswordModal/PasswordField"}, {"text", password}});
        // OK is clicked once the field holds the full password, since typing and clicking are
        // separate requests.
        agent.waitFor(QStringLiteral("the password typed"),
                      [&] { return agent.text(QStringLiteral("PasswordModal/PasswordField")) == password; });
        agent.click(QStringLiteral("PasswordModal/OKButton"));
    }
    agent.waitFor(QStringLiteral("Ann logged on"), [&] {
        return agent.text(main + QStringLiteral("/LoadPupilLabel")) == QLatin1String("Ann") &&
               agent.text(main + QStringLiteral("/LoadTestLabel")) == QLatin1String("Spring");
    }, 120000);
    agent.waitFor(QStringLiteral("Ann's greeting"),
                  [&] { return agent.transcript().join(u'\n').contains(QStringLiteral("Hello Ann")); });
    // The greeting is in the transcript before it has been spoken to its end; silence makes sure
    // that the next step does not cut into it.
    agent.waitSilence();
}

void Run::chooseWords(int count)
{
    const QString words = QStringLiteral("MainWindow/NumberWords");
    const QString text = QString::number(count);
    agent.call({{"cmd", "choose"}, {"path", words}, {"text", text}});
    // Returns when the box shows the number, so a drill started next uses it.
    agent.waitFor(text + QStringLiteral(" words chosen"), [&] { return agent.text(words) == text; });
}

// Returns false when the program still runs at the limit, and leaves it running. took is written
// in both cases and must not be null.
bool Run::waitEnd(int limitMs, qint64 *took)
{
    QElapsedTimer clock;
    clock.start();
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended.
    const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(limitMs);
    *took = clock.elapsed();
    if (ended)
        note(m_name + QStringLiteral(": ended after %1 ms, status %2 code %3")
                          .arg(*took)
                          .arg(int(m_process.exitStatus()))
                          .arg(m_process.exitCode()));
    return ended;
}

namespace
{
// The report's first line and its first frame in the program's own code, for a one-line summary.
QString digest(const QString &err)
{
    // The head is the first line with an error mark. The frame is the first line after it that
    // names a path under ../src/, which skips frames of libraries and of the sanitizer itself.
    const QStringList lines = err.split(u'\n');
    QString head, frame;
    for (const QString &line : lines) {
        if (head.isEmpty() && (line.contains(QLatin1String("ERROR:")) || line.contains(QLatin1String("runtime error:"))))
            head = line.trimmed();
        else if (!head.isEmpty() && frame.isEmpty() && line.contains(QLatin1String(" ../src/")))
            frame = line.trimmed();
    }
    // Without a mark the last line that is not blank has to do, which is often the program's final
    // message.
    if (head.isEmpty()) {
        for (qsizetype i = lines.size() - 1; i >= 0 && head.isEmpty(); --i)
            head = lines.at(i).trimmed();
    }
    return frame.isEmpty() ? head : head + QStringLiteral(" | ") + frame;
}
} // namespace

// Returns an empty string for the expected end, else a reason with the last 3000 characters of the
// error output. Call it after the program has ended, as the exit values say nothing before. The
// order goes from the most telling cause to the least: a sanitizer report usually brings a bad
// exit code with it, and the code means nothing after a crash.
QString Run::endProblem(int code)
{
    const QString err = errors();
    for (const char *mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "SUMMARY:"}) {
        if (err.contains(QLatin1String(mark)))
            return QStringLiteral("sanitizer report (%1): %2\n").arg(howEnded(), digest(err)) + err.right(3000);
    }
    if (m_process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("ended by a signal (a crash or a signal's default action): %1\n").arg(digest(err)) +
               err.right(3000);
    if (m_process.exitCode() != code)
        return QStringLiteral("exit code %1, expected %2: %3\n").arg(m_process.exitCode()).arg(code).arg(digest(err)) +
               err.right(3000);
    return {};
}

QString Run::howEnded() const
{
    return QStringLiteral("status %1 code %2").arg(int(m_process.exitStatus())).arg(m_process.exitCode());
}

QString Run::errors() const
{
    return QString::fromLocal8Bit(bytesOf(m_stderrPath));
}

// ---- SessionManager ----

struct SessionManager::Impl {
    // Set by the constructor before the thread starts, as the callbacks reach the log and the
    // counters through it.
    SessionManager *q = nullptr;
    // The listeners that serve still polls. The list is emptied when the manager vanishes, while
    // listenObjs keeps the library's own array until the destructor frees it.
    std::vector<IceListenObj> listens;
    IceListenObj *listenObjs = nullptr;
    int listenCount = 0;
    std::thread thread;
    // This flag and the next two are set by the test's thread and read by the serving thread. The
    // latter takes vanish and dieNow with an exchange, so one call has one effect.
    std::atomic<bool> stop{false};
    std::atomic<bool> vanish{false};
    std::atomic<bool> dieNow{false};
    // Guards the three request fields below, so that the serving thread sees them as one set.
    // There is room for one request: a second one made before the first is taken replaces it.
    std::mutex requestMutex;
    bool requestPending = false;
    bool requestShutdown = false;
    bool requestInteract = false;
    // Only the serving thread touches these.
    SmsConn client = nullptr;
    // True from a shutdown request until the client is told to die or the shutdown is cancelled;
    // it decides how a finished save is answered.
    bool inShutdown = false;
    std::vector<IceConn> conns;

    // Says yes to whatever host it is asked about. It serves both the session layer and the
    // listeners.
    static Status hostAllowed(char *) { return True; }
    static Status newClient(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *cb, char **);
    void serve();
    void dropAll();
};

namespace
{
QString yes(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}
} // namespace

// Called by the library on the serving thread when a client sets up the protocol. The callbacks
// are lambdas without captures, as plain function pointers are needed, so they get the Impl
// through manager_data. One client is tracked: a later one takes the place of the former.
Status SessionManager::Impl::newClient(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *cb, char **)
{
    auto *d = static_cast<Impl *>(data);
    d->client = conn;
    std::memset(cb, 0, sizeof *cb);
    cb->register_client.callback = [](SmsConn c, SmPointer p, char *previousId) -> Status {
        auto *me = static_cast<Impl *>(p);
        // The client gets a fresh id even when it brings one from an earlier session. Both strings
        // come from the library and are freed here.
        char *id = SmsGenerateClientID(c);
        const Status ok = SmsRegisterClientReply(c, id);
        free(id);
        free(previousId);
        me->q->m_registered = true;
        me->q->say(QStringLiteral("RegisterClient"));
        return ok;
    };
    cb->interact_request.callback = [](SmsConn c, SmPointer p, int) {
        auto *me = static_cast<Impl *>(p);
        me->q->say(QStringLiteral("InteractRequest"));
        ++me->q->m_interacts;
        // Granted at once: with one client there is no queue for the right to talk to the user.
        SmsInteract(c);
    };
    cb->interact_done.callback = [](SmsConn c, SmPointer p, Bool cancel) {
        auto *me = static_cast<Impl *>(p);
        me->q->say(QStringLiteral("InteractDone(cancel=%1)").arg(yes(cancel)));
        // A cancel outside a shutdown is just logged. Within one, m_cancelled stays set after
        // inShutdown is cleared, so that the SaveYourselfDone that follows gets neither Die nor
        // SaveComplete.
        if (cancel && me->inShutdown) {
            // As a desktop does: the shutdown is off, and every client hears it at once.
            me->q->m_cancelled = true;
            me->inShutdown = false;
            SmsShutdownCancelled(c);
            me->q->say(QStringLiteral("-> ShutdownCancelled"));
        }
    };
    cb->save_yourself_request.callback = [](SmsConn, SmPointer p, int, Bool, int, Bool, Bool) {
        static_cast<Impl *>(p)->q->say(QStringLiteral("SaveYourselfRequest (ignored)"));
    };
    cb->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer p) {
        auto *me = static_cast<Impl *>(p);
        me->q->say(QStringLiteral("SaveYourselfPhase2Request"));
        ++me->q->m_phase2;
        // The only client: phase 1 is over for everyone once it asks.
        SmsSaveYourselfPhase2(c);
    };
    cb->save_yourself_done.callback = [](SmsConn c, SmPointer p, Bool success) {
        auto *me = static_cast<Impl *>(p);
        me->q->say(QStringLiteral("SaveYourselfDone(success=%1)").arg(yes(success)));
        me->q->m_lastSuccess = success;
        ++me->q->m_saveDone;
        // There are three outcomes. In a shutdown the answer is Die, whatever success says; for a
        // plain save it is SaveComplete; after a cancel nothing is sent. A shutdown without
        // objection thus logs SaveYourself, SaveYourselfDone and Die in this order.
        if (me->inShutdown) {
            me->inShutdown = false;
            // Set before the message goes out, so it does not lag behind the client's reaction to
            // it.
            me->q->m_dieSent = true;
            SmsDie(c);
            me->q->say(QStringLiteral("-> Die"));
        } else if (!me->q->m_cancelled) {
            SmsSaveComplete(c);
            me->q->say(QStringLiteral("-> SaveComplete"));
        }
    };
    cb->close_connection.callback = [](SmsConn c, SmPointer p, int count, char **reasons) {
        auto *me = static_cast<Impl *>(p);
        SmFreeReasons(count, reasons);
        me->q->say(QStringLiteral("CloseConnection"));
        // The pointer is cleared because SmsCleanUp frees the connection object, and serve and
        // dropAll would otherwise use it again.
        if (me->client == c)
            me->client = nullptr;
        SmsCleanUp(c);
    };
    // The library hands over the properties and their array, so both are freed here; nothing is
    // stored.
    cb->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp **props) {
        for (int i = 0; i < count; ++i)
            SmFreeProperty(props[i]);
        free(props);
    };
    cb->delete_properties.callback = [](SmsConn, SmPointer, int count, char **names) {
        for (int i = 0; i < count; ++i)
            free(names[i]);
        free(names);
    };
    // Answers with an empty list, as a client that asks waits for a reply.
    cb->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
    // A callback added above needs its slot in this list and its bit in the mask below; without
    // the slot it would get a null pointer as its data.
    for (SmPointer *slot : {&cb->register_client.manager_data, &cb->interact_request.manager_data,
                            &cb->interact_done.manager_data, &cb->save_yourself_request.manager_data,
                            &cb->save_yourself_phase2_request.manager_data, &cb->save_yourself_done.manager_data,
                            &cb->close_connection.manager_data, &cb->set_properties.manager_data,
                            &cb->delete_properties.manager_data, &cb->get_properties.manager_data})
        *slot = data;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return True;
}

// Runs on the serving thread, both when the manager vanishes and when serve ends. The sockets are
// shut first, so the library's clean-up after it has no open channel to send a farewell on.
void SessionManager::Impl::dropAll()
{
    // As a killed manager's: the sockets close under the client, with no message.
    for (IceConn c : conns)
        ::shutdown(IceConnectionNumber(c), SHUT_RDWR);
    // The session object goes before the ICE connection it rests on.
    if (client)
        SmsCleanUp(client);
    client = nullptr;
    for (IceConn c : conns) {
        // Without this, closing would first negotiate with the other side, which cannot answer any
        // more.
        IceSetShutdownNegotiation(c, False);
        IceCloseConnection(c);
    }
    conns.clear();
}

// The thread's loop: carry out what the test has asked for, then wait for the sockets, accept new
// connections and process messages. The library calls the callbacks from within
// IceProcessMessages, so they run on this thread as well and need no lock for client and
// inShutdown.
void SessionManager::Impl::serve()
{
    while (!stop) {
        if (vanish.exchange(false)) {
            dropAll();
            q->say(QStringLiteral("-> (the manager went away)"));
            for (IceListenObj l : listens)
                ::shutdown(IceGetListenConnectionNumber(l), SHUT_RDWR);
            // The listeners are no longer polled, so this manager takes no further clients. The
            // objects themselves are freed by the destructor through listenObjs.
            listens.clear();
        }
        // The client is tested first, so a request made too early stays set until there is one to
        // send it to.
        if (client && dieNow.exchange(false)) {
            q->m_dieSent = true;
            SmsDie(client);
            q->say(QStringLiteral("-> Die"));
        }
        {
            std::lock_guard<std::mutex> lock(requestMutex);
            // Here too the request stays pending until a client has connected, so a test may call
            // saveYourself before the program is up.
            if (requestPending && client) {
                requestPending = false;
                inShutdown = requestShutdown;
                // Forgets the cancel of an earlier round, or a plain save after it would get no
                // SaveComplete.
                q->m_cancelled = false;
                SmsSaveYourself(client, SmSaveBoth, requestShutdown ? True : False,
                                requestInteract ? SmInteractStyleAny : SmInteractStyleNone, False);
                q->say(QStringLiteral("-> SaveYourself(shutdown=%1, interact=%2)")
                           .arg(yes(requestShutdown), requestInteract ? QStringLiteral("Any") : QStringLiteral("None")));
            }
        }
        // Listeners come first and connections after them, so conns[j] belongs to
        // fds[listens.size() + j]. The loops below count on this order.
        std::vector<pollfd> fds;
        for (IceListenObj l : listens)
            fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
        for (IceConn c : conns)
            fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        // The 50 ms limit is also the longest time a request or the stop flag waits on quiet
        // sockets. With nothing to poll, the sleep keeps the loop from spinning.
        if (fds.empty() || ::poll(fds.data(), fds.size(), 50) <= 0) {
            if (fds.empty())
                QThread::msleep(50);
            continue;
        }
        // New connections are held back until the loop below is done, as they have no entry in fds
        // yet.
        std::vector<IceConn> accepted;
        for (size_t i = 0; i < listens.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            IceConn c = IceAcceptConnection(listens[i], &status);
            if (c && status == IceAcceptSuccess)
                accepted.push_back(c);
        }
        const size_t first = listens.size();
        // There is no step forward after a removal, since the next connection has moved into place
        // j. Its fds entry is removed along with it to keep the two lists in line: with 2
        // listeners and the second of 3 connections broken, fds[3] goes, and the third connection
        // becomes conns[1] with fds[3].
        for (size_t j = 0; j < conns.size();) {
            // A hang-up or an error is processed like data: the library's read then fails and
            // reports the I/O error that leads to the removal.
            if (fds[first + j].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (IceProcessMessages(conns[j], nullptr, nullptr) == IceProcessMessagesIOError) {
                    // If the broken connection carried the client, its session object goes first,
                    // so nothing is sent through it later.
                    if (client && SmsGetIceConnection(client) == conns[j]) {
                        SmsCleanUp(client);
                        client = nullptr;
                    }
                    IceSetShutdownNegotiation(conns[j], False);
                    IceCloseConnection(conns[j]);
                    conns.erase(conns.begin() + long(j));
                    fds.erase(fds.begin() + long(first + j));
                    continue;
                }
            }
            ++j;
        }
        conns.insert(conns.end(), accepted.begin(), accepted.end());
    }
    // The loop can end with clients still connected; they lose their connection here, before the
    // destructor frees the listeners.
    dropAll();
}

// Everything that can throw comes before the thread starts, since destroying a std::thread that
// still runs would end the process.
SessionManager::SessionManager() : d(std::make_unique<Impl>())
{
    d->q = this;
    char error[256] = {};
    // The library's default ends the process when a client's connection breaks.
    IceSetIOErrorHandler([](IceConn) {});
    check(SmsInitialize("QuorvelTest", "1.0", Impl::newClient, d.get(), Impl::hostAllowed, sizeof error, error),
          QStringLiteral("SmsInitialize: ") + QString::fromLocal8Bit(error));
    IceListenObj *listens = nullptr;
    check(IceListenForConnections(&d->listenCount, &listens, sizeof error, error) && d->listenCount > 0,
          QStringLiteral("IceListenForConnections: ") + QString::fromLocal8Bit(error));
    d->listenObjs = listens;
    // A copy of the pointers, which serve may empty without losing the array to free.
    d->listens.assign(listens, listens + d->listenCount);
    for (IceListenObj l : d->listens)
        IceSetHostBasedAuthProc(l, Impl::hostAllowed);
    // The comma-separated addresses in the form that SESSION_MANAGER holds. The string is
    // allocated by the library, hence the free.
    char *ids = IceComposeNetworkIdList(d->listenCount, listens);
    m_networkIds = QString::fromLocal8Bit(ids);
    free(ids);
    d->thread = std::thread([this] { d->serve(); });
}

// The thread polls the listeners until it ends, so it is stopped and joined before they are freed.
SessionManager::~SessionManager()
{
    d->stop = true;
    d->thread.join();
    IceFreeListenObjs(d->listenCount, d->listenObjs);
}

// Returns at once; the message is sent by the serving thread at its next turn, so a test has to
// wait for the effect. Library calls on the client stay on one thread this way.
void SessionManager::saveYourself(bool shutdown, bool interact)
{
    std::lock_guard<std::mutex> lock(d->requestMutex);
    d->requestPending = true;
    d->requestShutdown = shutdown;
    d->requestInteract = interact;
}

void SessionManager::vanish()
{
    d->vanish = true;
}

// Sends Die without a save before it, whatever state the exchange is in.
void SessionManager::die()
{
    d->dieNow = true;
}

// The serving thread writes while the test's thread reads through log, hence the lock in both.
void SessionManager::say(const QString &line)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log << line;
}

QString SessionManager::log() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log.join(QStringLiteral(", "));
}

int countSpell(const QStringList &said)
{
    int n = 0;
    for (const QString &s : said)
        n += s.startsWith(QStringLiteral("spell,")) ? 1 : 0;
    return n;
}

// The word of the test the last "spell," sentence asks for.
QString wordAsked(AgentClient &a)
{
    // The newest question decides. "spell, cat. The cat sat. cat." holds "cat. " and gives cat;
    // the words are those that Home writes into the Spring test.
    const QStringList said = a.transcript();
    for (qsizetype i = said.size() - 1; i >= 0; --i) {
        if (!said.at(i).startsWith(QStringLiteral("spell,")))
            continue;
        for (const char *w : {"cat", "dog", "sun"}) {
            if (said.at(i).contains(QLatin1String(w) + QStringLiteral(". ")))
                return QLatin1String(w);
        }
        throw E2EFailure(("no test word is asked for by: " + said.at(i)).toStdString());
    }
    throw E2EFailure("no word asked");
}

// Waits for word n to be asked; returns how many words the drill has.
int waitWordAsked(AgentClient &a, int n)
{
    const QString status = QStringLiteral("Status : Trying Word %1 of ").arg(n);
    QString shown;
    a.waitFor(status, [&] {
        shown = a.text(QStringLiteral("MainWindow/Status"));
        // The status can change before the question is spoken or the field is open, so all three
        // are waited for. The count covers the whole transcript.
        return shown.startsWith(status) && countSpell(a.transcript()) >= n &&
               !a.get(QStringLiteral("MainWindow/SpellAttempt")).value("readOnly").toBool();
    }, 120000);
    // The rest after the prefix is the total: "Status : Trying Word 2 of 10" gives 10.
    return shown.mid(status.size()).toInt();
}

RowRunner::RowRunner(const QString &self, const QString &scratchName, int rowLimitMs)
    : m_self(self), m_scratchName(scratchName), m_rowLimitMs(rowLimitMs)
{
}

// Starts this same program again with the row's arguments, so a crash or a hang ends that row and
// not the whole run. The output is passed on while it comes and is also kept, because the reason
// for a failure is taken from it.
void RowRunner::run(const QString &name, const QStringList &args)
{
    // The row's temporary files go here, and the folder is removed with its contents when run
    // returns.
    QTemporaryDir scratch(QDir::tempPath() + u'/' + m_scratchName + QStringLiteral("-XXXXXX"));
    QProcess row;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), scratch.path());
    row.setProcessEnvironment(env);
    row.setProcessChannelMode(QProcess::MergedChannels);
    // Makes the row the leader of a new group, so that the kill below can reach the processes that
    // stay in it and leaves the runner alone.
    row.setChildProcessModifier([] { ::setpgid(0, 0); });
    QElapsedTimer clock;
    clock.start();
    row.start(m_self, args);
    QString output;
    bool timedOut = false;
    if (row.waitForStarted(30000)) {
        while (row.state() != QProcess::NotRunning) {
            if (clock.elapsed() > m_rowLimitMs) {
                timedOut = true;
                break;
            }
            // Waits at most half a second at a time, so the limit is checked even when the row
            // prints nothing.
            row.waitForReadyRead(500);
            const QString chunk = QString::fromLocal8Bit(row.readAll());
            output += chunk;
            std::fputs(qPrintable(chunk), stdout);
            std::fflush(stdout);
        }
    }
    // This is 0 when no process runs, and a kill with 0 would hit the runner's own group; hence
    // the test.
    const qint64 pid = row.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL); // the row's program, X server and window manager with it
    row.waitForFinished(30000);
    // Fetches what came in between the last read and the end, which is where a failure message
    // tends to be.
    const QString rest = QString::fromLocal8Bit(row.readAll());
    output += rest;
    std::fputs(qPrintable(rest), stdout);
    const bool passed = !timedOut && row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0;
    QString why;
    if (timedOut) {
        why = QStringLiteral("the row hung: killed after %1 s").arg(m_rowLimitMs / 1000);
    } else if (!passed) {
        const qsizetype at = output.lastIndexOf(QStringLiteral("FAIL ") + name + QStringLiteral(": "));
        // The 7 stands for "FAIL " and ": " around the name: for a row called quit the reason
        // starts 11 characters after the match. It runs to the end of that line.
        why = at >= 0 ? output.mid(at + name.size() + 7).section(u'\n', 0, 0)
                      : QStringLiteral("the row ended with status %1").arg(row.exitCode());
    }
    // Gives a line such as "PASS quit (12 s)", with the reason, cut to 400 characters, after it
    // for a failed row.
    m_summary << QStringLiteral("%1 %2 (%3 s)%4")
                     .arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), name)
                     .arg(clock.elapsed() / 1000)
                     .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why.left(400));
    if (!passed)
        m_failed << name;
}

// The result serves as the exit code: 1 as soon as one row failed, else 0, also when no row was
// run.
int RowRunner::finish(const QString &heading) const
{
    note(QStringLiteral("---- ") + heading);
    for (const QString &line : m_summary)
        note(line);
    if (!m_failed.isEmpty()) {
        note(QStringLiteral("FAILED: ") + m_failed.join(QStringLiteral(", ")));
        return 1;
    }
    note(QStringLiteral("PASS"));
    return 0;
}

} // namespace SessionKit
