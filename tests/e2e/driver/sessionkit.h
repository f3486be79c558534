#pragma once
// Pieces for the drivers that end a desktop session under the real program: a home with a class
// "Blue" and its pupil Ann (remembered, so she is logged on at the start), one run of the program
// with the agent inside, a private X server (with a window manager when asked) and a small
// session manager (XSMP over ICE) that behaves as a desktop's does.
#include "agentclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace SessionKit
{

QByteArray bytesOf(const QString &path); // empty when unreadable
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray crLines(const QStringList &lines);
// Every file and folder under dir, relative to it, sorted (hidden ones too).
QStringList filesUnder(const QString &dir);
// The text of a file's lines, whatever their ends.
QStringList linesOf(const QString &path);

struct HomeOptions {
    bool pupilPasswords = false; // Ann's password "Maple7" is asked at the start
    int extraTests = 0;          // so many more small tests, in a unit of their own
    bool noRetry = false;        // a drill with missed words offers no retry
};

// A home with Ann remembered: talkative, teacher mode (no teacher password), no sound effects.
class Home
{
public:
    explicit Home(const HomeOptions &options = {});

    QString path() const { return m_dir.path(); }
    QString data() const { return m_dir.path() + QStringLiteral("/.local/share/Quorvel"); }
    QString classFolder() const { return data() + QStringLiteral("/Pupils/Blue"); }
    QString pupilPath() const { return classFolder() + QStringLiteral("/Ann.qvp"); }
    QString tmp() const { return m_dir.path() + QStringLiteral("/tmp"); }
    QString preferencesPath() const { return data() + QStringLiteral("/Quorvel Preferences"); }
    QString userOptionsPath() const { return data() + QStringLiteral("/Quorvel User Options"); }

    QString pupilLine(int index) const { return lineOf(pupilPath(), index); }
    static QString lineOf(const QString &path, int index);
    // The file is a whole pupil file: its first line, its history's end and a last line end.
    static bool pupilWhole(const QString &path);

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/quorvel-sessionend-XXXXXX")};
};

// A private X server, with a window manager on it when asked: the one named, else the one
// QV_E2E_WM names (openbox, metacity, xfwm4 or kwin_x11; openbox when unset), waited for until it
// has taken the display.
class PrivateX
{
public:
    explicit PrivateX(bool windowManager, const QString &which = QString());
    ~PrivateX();
    QString display() const { return m_display; }
    void kill();

private:
    void waitManaging(const QProcessEnvironment &env);

    QProcess m_server;
    QProcess m_wm;
    QTemporaryDir m_wmHome{QDir::tempPath() + QStringLiteral("/quorvel-wmhome-XXXXXX")};
    QString m_wmName;
    pid_t m_wmGroup = 0;
    QString m_display;
};

// One run of the program with the agent inside; its output is kept in QV_E2E_OUT.
class Run
{
public:
    Run(const Home &home, const QString &program, const QString &name, const QString &display,
        const QStringList &extraEnv = {});
    ~Run();

    bool running();
    qint64 pid() const { return m_process.processId(); }
    // Ann logged on with her test (her password given first when asked), and her greeting said.
    void waitAnnGreeted(const QString &password = {});
    // A choice that only a save writes down: 30 words per drill (line index 6 becomes "4").
    void chooseThirtyWords() { chooseWords(30); }
    // As above, with another count of the list's (15 words: line index 6 becomes "1").
    void chooseWords(int count);
    // Waits up to limitMs for the end; false when it has not come.
    bool waitEnd(int limitMs, qint64 *took);
    // Empty when the run ended by itself with code and no sanitizer report; else what was wrong.
    QString endProblem(int code);
    QString errors() const;
    // "status 0 code 0": how the process ended (QProcess's exit status and code).
    QString howEnded() const;

    AgentClient agent;

private:
    QString m_name;
    QTemporaryDir m_socketDir;
    QProcess m_process;
    QString m_stderrPath;
};

// A session manager with one client. It answers as a desktop's does: Interact to an
// InteractRequest, SaveYourselfPhase2 to a SaveYourselfPhase2Request, ShutdownCancelled to
// everyone when a client cancels, Die after the SaveYourselfDone of a shutdown that nobody
// cancelled, SaveComplete after a checkpoint's.
class SessionManager
{
public:
    SessionManager();
    ~SessionManager();
    QString networkIds() const { return m_networkIds; }

    // SaveYourself: shutdown, and whether the client may ask the user.
    void saveYourself(bool shutdown, bool interact);
    // The manager goes away as a killed one does: its sockets close, no message.
    void vanish();
    // Die with no SaveYourself before it, as a manager that ends the session at once.
    void die();

    bool registered() const { return m_registered; }
    int saveDone() const { return m_saveDone; }
    bool lastSaveSucceeded() const { return m_lastSuccess; }
    bool interactGranted() const { return m_interacts > 0; }
    bool cancelled() const { return m_cancelled; }
    bool dieSent() const { return m_dieSent; }
    bool phase2Asked() const { return m_phase2 > 0; }
    // What the client said, in order, for a failure's message.
    QString log() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_networkIds;
    std::atomic<bool> m_registered{false};
    std::atomic<int> m_saveDone{0};
    std::atomic<bool> m_lastSuccess{false};
    std::atomic<int> m_interacts{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_dieSent{false};
    std::atomic<int> m_phase2{0};
    mutable std::mutex m_logMutex;
    QStringList m_log;
    friend struct Impl;
    void say(const QString &line);
};

// The drill of the home's test (cat, dog, sun), as the program says it.
// How many "spell," sentences said holds.
int countSpell(const QStringList &said);
// The word of the test the last "spell," sentence asks for.
QString wordAsked(AgentClient &a);
// Waits for word n to be asked; returns how many words the drill has.
int waitWordAsked(AgentClient &a, int n);

// A driver's rows, each run as `self args…` in a process group of its own with a scratch TMPDIR
// (what a killed row leaves goes with it), its output echoed as it comes, and the whole group
// killed when the row outlives its bound.
class RowRunner
{
public:
    // scratchName names the rows' scratch folders in the temporary folder.
    RowRunner(const QString &self, const QString &scratchName, int rowLimitMs);

    // Runs one row; its PASS/FAIL line (with the row's "FAIL <name>: " reason) joins the summary.
    void run(const QString &name, const QStringList &args);
    // Notes the summary under "---- <heading>" and the verdict: 0 when every row passed, else 1.
    int finish(const QString &heading) const;

private:
    QString m_self;
    QString m_scratchName;
    int m_rowLimitMs;
    QStringList m_failed;
    QStringList m_summary;
};

} // namespace SessionKit
