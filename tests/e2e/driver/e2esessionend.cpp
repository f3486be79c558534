// The end of a desktop session under the real program (argument 1), end to end. Each case starts
// it in a home written here (a class "Blue" with the pupil Ann, remembered, so she is logged on at
// the start), with the agent plugin loaded:
//   1. its X server (a private Xvfb) killed just after a sound, and while one plays: the process
//      ends with Qt's exit status, no crash and no sanitizer report; Ann's file is whole;
//   2. SIGTERM and SIGHUP at rest, in a drill, with the test editor holding an unsaved word, and
//      while a save (Quit's own, or Log Off's already under way) waits for another computer's
//      lock: the process ends by itself within a few seconds with status 0; Ann's file is saved
//      as Quit saves it (the words-per-drill choice made before the signal is in it), or, behind
//      the other computer's lock, left as it was; no test is written and no temporary is left
//      behind; File > Quit at rest is held to the same checks;
//   3. the session manager's request to end (a private XSMP session manager here) with the test
//      editor holding an unsaved word: the save question comes; Cancel cancels the session's end
//      and the program goes on; asked again, Don't Save: the manager's Die ends it, Ann saved.
#include "launchkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

namespace
{
const QString kMain = QStringLiteral("MainWindow");

using E2E::check;
using E2E::note;

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    check(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), QStringLiteral("cannot write ") + path);
}

QByteArray crLines(const QStringList &l)
{
    return (l.join(u'\r') + u'\r').toUtf8();
}

// Every file under dir, relative to it, sorted.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A home with Ann remembered: talkative (she is greeted), no pupil passwords.
class Home
{
public:
    Home()
    {
        check(m_dir.isValid(), QStringLiteral("no temporary folder"));
        QStringList prefs(30);
        prefs[2] = "False";
        prefs[3] = "True"; // talkative: Ann is greeted when she is loaded
        prefs[4] = "False";
        prefs[6] = "True"; // teacher mode: the editors open without the teacher password
        prefs[8] = "False";
        prefs[18] = "False";
        prefs[21] = "True"; // remember the pupil
        prefs[24] = "NoAccountMode";
        prefs[25] = "NoVoiceRecording";
        prefs[26] = "NoPreview";
        prefs[27] = "AutoUpdate=off";
        prefs[28] = "TypeCorrection=false";
        writeFile(data() + "/Quorvel Preferences", crLines(prefs));
        QStringList ann{"Quorvel 3.5 Pupil File Format2|", "Keep at it.", "0", "0", "Lanterns", "0/0", "0", "False",
                        "Animals:Spring"};
        for (int i = 0; i < 50; ++i)
            ann << QString();
        ann << "EndHistoryStartLastTest" << "0";
        writeFile(pupilPath(), crLines(ann));
        writeFile(data() + "/Quorvel User Options", crLines({"Blue", "Ann.qvp"}));
        const QString s17(QChar(17));
        writeFile(data() + "/Tests/Animals/Spring.txt",
                  crLines({"cat" + s17 + "cat. The cat sat. cat.", "dog" + s17 + "dog. A dog ran. dog.",
                           "sun" + s17 + "sun. The sun is hot. sun."}));
        QDir().mkpath(tmp());
    }

    QString path() const { return m_dir.path(); }
    QString data() const { return m_dir.path() + "/.local/share/Quorvel"; }
    QString classFolder() const { return data() + "/Pupils/Blue"; }
    QString pupilPath() const { return classFolder() + "/Ann.qvp"; }
    QString tmp() const { return m_dir.path() + "/tmp"; }

    // Line index of Ann's file as it is on disk.
    QString pupilLine(int index) const
    {
        QString text = QString::fromUtf8(bytesOf(pupilPath()));
        text.replace(u'\r', u'\n');
        return text.split(u'\n').value(index, QStringLiteral("<no line>"));
    }
    // Ann's file as a whole file of its format: its first line and its last record are there.
    void checkPupilWhole(const QString &when) const
    {
        const QString text = QString::fromUtf8(bytesOf(pupilPath()));
        check(text.startsWith(QStringLiteral("Quorvel 3.5 Pupil File Format2|\r")) &&
                  text.contains(QStringLiteral("\rEndHistoryStartLastTest\r")) && text.endsWith(u'\r'),
              QStringLiteral("Ann's file is not whole ") + when + QStringLiteral(":\n") + text.left(400));
    }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/quorvel-sessionend-XXXXXX")};
};

// One run of the program with the agent inside; its output is kept in QV_E2E_OUT.
class Run
{
public:
    Run(const Home &home, const QString &program, const QString &name, const QString &display,
        const QStringList &extraEnv = {})
        : m_name(name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
        env.insert("TMPDIR", home.tmp());
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_QPA_GENERIC_PLUGINS", "qve2eagent");
        env.insert("QT_PLUGIN_PATH", qEnvironmentVariable("QV_E2E_PLUGIN_DIR"));
        env.insert("QV_E2E_SOCKET", m_socketDir.filePath("agent"));
        env.remove("SESSION_MANAGER");
        env.remove("QV_SPEECH"); // the real espeak-ng engine, unless the case asks otherwise
        env.remove("PULSE_SERVER");
        for (const QString &pair : extraEnv)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        m_stderrPath = qEnvironmentVariable("QV_E2E_OUT") + u'/' + name + "-stderr.txt";
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(m_stderrPath);
        m_process.setStandardOutputFile(qEnvironmentVariable("QV_E2E_OUT") + u'/' + name + "-stdout.txt");
        m_process.start(program, {});
        check(m_process.waitForStarted(30000), name + ": the program did not start");
        note(name + ": started");
        agent.connectTo(m_socketDir.filePath("agent"), 120000, [this] { return running(); },
                        [this] { return QStringLiteral("stderr:\n") + QString::fromLocal8Bit(bytesOf(m_stderrPath)); });
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(60000);
        }
    }

    bool running() { return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(10); }
    qint64 pid() const { return m_process.processId(); }

    // Ann logged on with her test, and her greeting said (to its end, when untilSilent).
    void waitAnnGreeted(bool untilSilent)
    {
        agent.waitFor("Ann logged on", [&] {
            return agent.text(kMain + "/LoadPupilLabel") == QLatin1String("Ann") &&
                   agent.text(kMain + "/LoadTestLabel") == QLatin1String("Spring");
        });
        agent.waitFor("Ann's greeting", [&] { return agent.transcript().contains(QStringLiteral("Hello Ann")); });
        if (untilSilent)
            agent.waitSilence();
    }

    // A choice that only a save writes down: 30 words per drill (line 7 of the file, index 4).
    void chooseThirtyWords()
    {
        agent.call({{"cmd", "choose"}, {"path", kMain + "/NumberWords"}, {"text", "30"}});
        agent.waitFor("30 words chosen", [&] { return agent.text(kMain + "/NumberWords") == QLatin1String("30"); });
    }

    // Waits up to limitMs for the end; returns how long it took.
    qint64 waitEnd(int limitMs, const QString &after)
    {
        QElapsedTimer clock;
        clock.start();
        const bool ended = m_process.waitForFinished(limitMs);
        const qint64 took = clock.elapsed();
        check(ended, m_name + QStringLiteral(": still running %1 ms ").arg(limitMs) + after + "; stderr:\n" + errors());
        note(m_name + QStringLiteral(": ended %1 ms ").arg(took) + after + QStringLiteral(", status %1 code %2")
                                                                             .arg(int(m_process.exitStatus()))
                                                                             .arg(m_process.exitCode()));
        return took;
    }

    // Ended by itself with status code, no crash, no sanitizer report.
    void checkEnded(int code)
    {
        const QString err = errors();
        for (const char *mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "SUMMARY:"})
            check(!err.contains(QLatin1String(mark)), m_name + ": sanitizer report:\n" + err);
        check(m_process.exitStatus() == QProcess::NormalExit,
              m_name + QStringLiteral(": ended by a signal (crash or the signal's default action), code %1; stderr:\n")
                           .arg(m_process.exitCode()) + err);
        check(m_process.exitCode() == code,
              m_name + QStringLiteral(": exit code %1, expected %2; stderr:\n").arg(m_process.exitCode()).arg(code) + err);
    }

    QString errors() const { return QString::fromLocal8Bit(bytesOf(m_stderrPath)); }

    AgentClient agent;

private:
    QString m_name;
    QTemporaryDir m_socketDir;
    QProcess m_process;
    QString m_stderrPath;
};

// A private X server, killed by the test.
class PrivateX
{
public:
    // Started beside other tests' servers, one now and then names a display that no client can
    // open: it is started again then.
    PrivateX()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        for (int attempt = 0; attempt < 5 && m_display.isEmpty(); ++attempt) {
            m_server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"});
            check(m_server.waitForStarted(10000), "Xvfb did not start");
            QElapsedTimer clock;
            clock.start();
            while (!m_server.canReadLine() && clock.elapsed() < 30000)
                m_server.waitForReadyRead(500);
            const QByteArray number = m_server.readLine().trimmed();
            check(!number.isEmpty(), "Xvfb named no display");
            const QString display = ":" + QString::fromLatin1(number);
            QProcess probe;
            probe.setStandardOutputFile(QProcess::nullDevice());
            probe.setStandardErrorFile(QProcess::nullDevice());
            probe.start("xdpyinfo", {"-display", display});
            if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                m_display = display;
            else
                kill();
        }
        check(!m_display.isEmpty(), "no Xvfb answered on the display it named");
    }
    ~PrivateX() { kill(); }
    QString display() const { return m_display; }
    void kill()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(10000);
        }
    }

private:
    QProcess m_server;
    QString m_display;
};

// ---- 1. The X server goes away. ----
void lostDisplay(const QString &program, const QString &name, bool whileSpeaking)
{
    Home home;
    PrivateX x;
    Run app(home, program, name, x.display());
    app.waitAnnGreeted(!whileSpeaking);
    if (whileSpeaking) {
        // The greeting may already be over on a slow start; then a word of the test is said.
        if (!app.agent.speaking()) {
            app.agent.click(kMain + "/StartTestButton");
            app.agent.waitFor("speech", [&] { return app.agent.speaking(); }, 30000);
        }
    }
    note(name + ": the X server killed");
    x.kill();
    app.waitEnd(20000, "after its X server went");
    app.checkEnded(1); // Qt's own status when its X connection breaks
    home.checkPupilWhole("after the X server went");
    check(filesUnder(home.classFolder()) == QStringList{"Ann.qvp"},
          "leftovers in the class folder: " + filesUnder(home.classFolder()).join(", "));
}

// ---- 2. SIGTERM and SIGHUP. ----
enum class State { Rest, Drill, Editor, Lock, LogoffWaiting };

void endBySignal(const QString &program, const QString &name, int signal, State state)
{
    Home home;
    const QStringList testsBefore = filesUnder(home.data() + "/Tests");
    const QByteArray before = bytesOf(home.pupilPath());
    Run app(home, program, name, qEnvironmentVariable("DISPLAY"), {"QV_SPEECH=silent"});
    AgentClient &a = app.agent;
    app.waitAnnGreeted(true);
    app.chooseThirtyWords();
    check(home.pupilLine(6) == QLatin1String("0"), "the choice was saved before the signal");
    switch (state) {
    case State::Rest:
        break;
    case State::Drill: {
        a.click(kMain + "/StartTestButton");
        a.waitFor("the first word asked", [&] {
            const QJsonObject field = a.get(kMain + "/SpellAttempt");
            return !field.value("readOnly").toBool() && a.transcript().size() > 1;
        });
        break;
    }
    case State::Editor:
        a.trigger("NewTestMenu");
        a.waitVisible("TestEditor");
        a.type("TestEditor/Word1Field", "tiger");
        a.waitFor("the word typed", [&] { return a.text("TestEditor/Word1Field") == QLatin1String("tiger"); });
        break;
    case State::Lock:
        // Another computer saves Ann: its lock stays in place for the whole wait.
        writeFile(home.classFolder() + "/.Ann.qvp.lock", "otherhost 999 deadbeef\n");
        break;
    case State::LogoffWaiting:
        // Log Off's save is already waiting for that lock when the signal comes.
        writeFile(home.classFolder() + "/.Ann.qvp.lock", "otherhost 999 deadbeef\n");
        a.click(kMain + "/LogoffButton");
        a.waitFor("the save's wait shown", [&] { return a.isVisible(kMain + "/WaitLine"); }, 30000);
        break;
    }
    if (signal == 0) {
        // The measure the signals are held to: File > Quit, answered Quit.
        a.trigger("FileQuit");
        a.waitVisible("ReallyQuit/Okbutton");
        a.click("ReallyQuit/Okbutton");
        app.waitEnd(30000, "after Quit");
    } else {
        note(name + QStringLiteral(": signal %1").arg(signal));
        check(::kill(pid_t(app.pid()), signal) == 0, "the signal could not be sent");
        // The program gives a save waiting for a lock 3 s, then leaves; the test build then scans its
        // heap for leaks before it is gone, which took 2 to 4 s more with every core busy (5 to 7 s in
        // all, 3.3 s without the scan). A program that waited the lock out would have taken it over
        // at 10 s and written Ann: the checks of her file below catch that, whatever the clock says.
        app.waitEnd(20000, "after the signal");
    }
    app.checkEnded(0);
    home.checkPupilWhole("after the signal");
    if (state == State::Lock || state == State::LogoffWaiting) {
        check(bytesOf(home.pupilPath()) == before, "Ann's file changed behind another computer's lock");
        check(filesUnder(home.classFolder()) == QStringList({".Ann.qvp.lock", "Ann.qvp"}),
              "the class folder: " + filesUnder(home.classFolder()).join(", "));
    } else {
        check(home.pupilLine(6) == QLatin1String("4"),
              "Ann was not saved as Quit saves her: words index " + home.pupilLine(6));
        check(filesUnder(home.classFolder()) == QStringList{"Ann.qvp"},
              "leftovers in the class folder: " + filesUnder(home.classFolder()).join(", "));
    }
    check(filesUnder(home.data() + "/Tests") == testsBefore,
          "the tests changed: " + filesUnder(home.data() + "/Tests").join(", "));
    check(filesUnder(home.tmp()).isEmpty(), "temporaries left: " + filesUnder(home.tmp()).join(", "));
}

// ---- 3. A private session manager (XSMP over ICE) with one client. ----
class SessionManager
{
public:
    SessionManager()
    {
        char error[256] = {};
        // The library's default ends the process when a client's connection breaks.
        IceSetIOErrorHandler([](IceConn) {});
        check(SmsInitialize("QuorvelTest", "1.0", newClient, this, hostAllowed, sizeof error, error),
              QStringLiteral("SmsInitialize: ") + error);
        int count = 0;
        IceListenObj *listens = nullptr;
        check(IceListenForConnections(&count, &listens, sizeof error, error) && count > 0,
              QStringLiteral("IceListenForConnections: ") + error);
        m_listens.assign(listens, listens + count);
        for (IceListenObj l : m_listens)
            IceSetHostBasedAuthProc(l, hostAllowed);
        char *ids = IceComposeNetworkIdList(count, listens);
        m_networkIds = QString::fromLocal8Bit(ids);
        free(ids);
        m_listenObjs = listens;
        m_thread = std::thread([this] { serve(); });
    }
    ~SessionManager()
    {
        m_stop = true;
        m_thread.join();
        IceFreeListenObjs(int(m_listens.size()), m_listenObjs);
    }
    QString networkIds() const { return m_networkIds; }

    // Asks the client to save itself for a shutdown, letting it ask the user.
    void saveYourselfForShutdown() { m_askSave = true; }
    bool registered() const { return m_registered; }
    int saveDone() const { return m_saveDone; }          // SaveYourselfDone messages
    bool shutdownCancelled() const { return m_shutdownsCancelled > 0; } // InteractDone with cancel

private:
    static Status hostAllowed(char *) { return True; }

    static Status newClient(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *cb, char **)
    {
        auto *self = static_cast<SessionManager *>(data);
        self->m_client = conn;
        std::memset(cb, 0, sizeof *cb);
        cb->register_client.callback = [](SmsConn c, SmPointer d, char *previousId) -> Status {
            auto *me = static_cast<SessionManager *>(d);
            char *id = SmsGenerateClientID(c);
            const Status ok = SmsRegisterClientReply(c, id);
            free(id);
            free(previousId);
            me->m_registered = true;
            return ok;
        };
        cb->register_client.manager_data = data;
        cb->interact_request.callback = [](SmsConn c, SmPointer, int) { SmsInteract(c); };
        cb->interact_request.manager_data = data;
        cb->interact_done.callback = [](SmsConn, SmPointer d, Bool cancel) {
            if (cancel)
                static_cast<SessionManager *>(d)->m_cancelled = true;
        };
        cb->interact_done.manager_data = data;
        cb->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
        cb->save_yourself_request.manager_data = data;
        cb->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) { SmsSaveYourselfPhase2(c); };
        cb->save_yourself_phase2_request.manager_data = data;
        cb->save_yourself_done.callback = [](SmsConn c, SmPointer d, Bool) {
            auto *me = static_cast<SessionManager *>(d);
            // A client cancelled the shutdown: every client hears that the session goes on;
            // otherwise the session ends, as a logout's manager ends it, with Die.
            ++me->m_saveDone;
            if (me->m_cancelled.exchange(false)) {
                me->m_shutdownsCancelled++;
                SmsShutdownCancelled(c);
            } else {
                SmsDie(c);
            }
        };
        cb->save_yourself_done.manager_data = data;
        cb->close_connection.callback = [](SmsConn c, SmPointer d, int, char **reasons) {
            auto *me = static_cast<SessionManager *>(d);
            SmFreeReasons(0, reasons);
            if (me->m_client == c)
                me->m_client = nullptr;
            SmsCleanUp(c); // its ICE connection is closed when it reads as ended
            me->m_gone = true;
        };
        cb->close_connection.manager_data = data;
        cb->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp **props) {
            for (int i = 0; i < count; ++i)
                SmFreeProperty(props[i]);
            free(props);
        };
        cb->set_properties.manager_data = data;
        cb->delete_properties.callback = [](SmsConn, SmPointer, int count, char **names) {
            for (int i = 0; i < count; ++i)
                free(names[i]);
            free(names);
        };
        cb->delete_properties.manager_data = data;
        cb->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
        cb->get_properties.manager_data = data;
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
                SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
                SmsGetPropertiesProcMask;
        return True;
    }

    void serve()
    {
        std::vector<IceConn> conns;
        while (!m_stop) {
            if (m_askSave.exchange(false) && m_client)
                SmsSaveYourself(m_client, SmSaveBoth, True, SmInteractStyleAny, False);
            std::vector<pollfd> fds;
            for (IceListenObj l : m_listens)
                fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
            for (IceConn c : conns)
                fds.push_back({IceConnectionNumber(c), POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            std::vector<IceConn> accepted;
            for (size_t i = 0; i < m_listens.size(); ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                IceAcceptStatus status;
                IceConn c = IceAcceptConnection(m_listens[i], &status);
                if (c && status == IceAcceptSuccess)
                    accepted.push_back(c);
            }
            for (size_t j = 0; j < conns.size();) {
                if (fds[m_listens.size() + j].revents & (POLLIN | POLLHUP | POLLERR)) {
                    if (IceProcessMessages(conns[j], nullptr, nullptr) == IceProcessMessagesIOError) {
                        if (m_client && SmsGetIceConnection(m_client) == conns[j]) {
                            SmsCleanUp(m_client);
                            m_client = nullptr;
                        }
                        IceCloseConnection(conns[j]);
                        conns.erase(conns.begin() + long(j));
                        fds.erase(fds.begin() + long(m_listens.size() + j));
                        continue;
                    }
                }
                ++j;
            }
            conns.insert(conns.end(), accepted.begin(), accepted.end());
        }
        if (m_client)
            SmsCleanUp(m_client);
        for (IceConn c : conns)
            IceCloseConnection(c);
    }

    std::vector<IceListenObj> m_listens;
    IceListenObj *m_listenObjs = nullptr;
    QString m_networkIds;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_askSave{false};
    std::atomic<bool> m_registered{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_gone{false};
    std::atomic<int> m_saveDone{0};
    std::atomic<int> m_shutdownsCancelled{0};
    SmsConn m_client = nullptr; // only the serving thread uses it
};

void sessionManagerAsks(const QString &program)
{
    Home home;
    const QStringList testsBefore = filesUnder(home.data() + "/Tests");
    SessionManager manager;
    Run app(home, program, "sm-editor", qEnvironmentVariable("DISPLAY"),
            {"QV_SPEECH=silent", "SESSION_MANAGER=" + manager.networkIds()});
    AgentClient &a = app.agent;
    app.waitAnnGreeted(true);
    a.waitFor("the program registered with the session manager", [&] { return manager.registered(); }, 30000);
    app.chooseThirtyWords();
    a.trigger("NewTestMenu");
    a.waitVisible("TestEditor");
    a.type("TestEditor/Word1Field", "tiger");
    a.waitFor("the word typed", [&] { return a.text("TestEditor/Word1Field") == QLatin1String("tiger"); });

    // The session ends: the question comes; Cancel cancels the session's end.
    manager.saveYourselfForShutdown();
    a.waitVisible("SaveChangesDialog/CancelButton", 30000);
    note("sm-editor: the save question came");
    a.click("SaveChangesDialog/CancelButton");
    a.waitFor("the session's end cancelled", [&] { return manager.shutdownCancelled(); }, 30000);
    a.waitFor("the save done", [&] { return manager.saveDone() >= 1; }, 30000);
    for (int i = 0; i < 10; ++i) {
        check(app.running(), "the program ended after Cancel");
        check(a.isVisible("TestEditor"), "the editor closed after Cancel");
        QThread::msleep(100);
    }
    check(home.pupilLine(6) == QLatin1String("4"), "Quit's saving did not run: words index " + home.pupilLine(6));

    // Asked again, Don't Save: the manager's Die ends the program; the editor's word is dropped.
    manager.saveYourselfForShutdown();
    a.waitVisible("SaveChangesDialog/DontSaveButton", 30000);
    a.click("SaveChangesDialog/DontSaveButton");
    app.waitEnd(30000, "after Don't Save and Die");
    app.checkEnded(0);
    home.checkPupilWhole("after the session's end");
    check(filesUnder(home.data() + "/Tests") == testsBefore,
          "the tests changed: " + filesUnder(home.data() + "/Tests").join(", "));
    check(filesUnder(home.tmp()).isEmpty(), "temporaries left: " + filesUnder(home.tmp()).join(", "));
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qve2esessionend <program> [case name filter]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    struct Case {
        QString name;
        std::function<void(const QString &)> run;
    };
    const auto signalCase = [](const char *name, int signal, State state) {
        return Case{QString::fromLatin1(name),
                    [=](const QString &p) { endBySignal(p, QString::fromLatin1(name), signal, state); }};
    };
    const QList<Case> cases{
        {"x-lost-after-sound", [](const QString &p) { lostDisplay(p, "x-lost-after-sound", false); }},
        {"x-lost-while-speaking", [](const QString &p) { lostDisplay(p, "x-lost-while-speaking", true); }},
        signalCase("quit-rest", 0, State::Rest),
        signalCase("term-rest", SIGTERM, State::Rest),
        signalCase("hup-rest", SIGHUP, State::Rest),
        signalCase("term-drill", SIGTERM, State::Drill),
        signalCase("hup-drill", SIGHUP, State::Drill),
        signalCase("term-editor", SIGTERM, State::Editor),
        signalCase("hup-editor", SIGHUP, State::Editor),
        signalCase("term-lock", SIGTERM, State::Lock),
        signalCase("hup-logoff-waiting", SIGHUP, State::LogoffWaiting),
        {"sm-editor", sessionManagerAsks},
    };
    QStringList failed;
    for (const Case &c : cases) {
        if (!only.isEmpty() && !c.name.contains(only))
            continue;
        try {
            c.run(program);
            note("PASS " + c.name);
        } catch (const E2EFailure &failure) {
            note("FAIL " + c.name + ": " + QString::fromStdString(failure.what()));
            failed << c.name;
        }
    }
    if (!failed.isEmpty()) {
        note("FAILED: " + failed.join(", "));
        return 1;
    }
    note("PASS");
    return 0;
}
