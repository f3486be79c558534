// The end of a desktop session under the real program (argument 1), in every state it may be in,
// end to end. One run names one way the session ends (argument 2):
//   term, hup     SIGTERM, SIGHUP;
//   quitmenu      File > Quit, answered Quit;
//   quitclose     the close box of the main window, answered Quit;
//   smany         the session manager's SaveYourself for a shutdown, questions allowed, then Die
//                 once the program said SaveYourselfDone (with work under way that the save must
//                 wait for, the program reports the save failed and the logout is cancelled);
//   smnone        the same with no questions allowed;
//   checkpoint    SaveYourself with no shutdown (the session is saved and goes on);
//   smgone        the session manager goes away (its sockets close under the program);
//   smterm        SIGTERM while the session manager's save request is still unanswered;
//   xlost         the X server goes away;
// and takes every state in turn, each row in a process of its own on an X server of its own with
// openbox, bounded in time so that a hang fails the row and not the run (argument 3 runs one row
// in this process). Each row starts the program in a fresh home (class Blue, Ann remembered), picks
// 30 words per drill (a choice only a save writes down), brings the state about, ends the session
// and checks what is left against what Quit would have written. With "--answered" in place of a
// state, the run takes the moments between a drill's last answer and its verdict's booking instead: whatever ends the program there books the drill exactly once, with the score it has, in its Drill
// Log row and in the last drill's own score line (a checkpoint's row reads History's score, then
// logs Ann off). Behind another computer's lock on Ann's file (a drill's last answer, Log Off,
// Preferences, the class editor's Save of Ann's and Ben's edits with or without Ann loaded) every
// end waits until the lock is taken over or goes and keeps what was done, and goes as soon as it is
// written also with the program's windows on a workspace not shown; a logout during the class
// editor's wait is refused.
#include "launchkit.h"
#include "pupilsteps.h"
#include "sessionkit.h"
#include "closerequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace SessionKit;
using E2E::check;
using E2E::note;

namespace
{
const QString kMain = QStringLiteral("MainWindow");
const QString kLock = QStringLiteral("otherhost 999 deadbeef\n");
const int kEndLimitMs = 20000;     // the end's bound (a sanitizer's leak scan takes a few seconds of it)
// Behind another computer's lock the end itself may take 20 s (it waits the lock out); then the exit
// and the leak scan. Whether it saved what it waited for is checked on the files.
const int kEndBehindLockLimitMs = 30000;
const int kSaveDoneLimitMs = 30000; // a save that waits out another computer's lock takes 10 s of it
const int kRowLimitMs = 180000;
// With the windows on a workspace not shown, the lock goes this long after the end (after the
// moment the end stops waiting for work that holds no save, so that it waits for this save); the
// end's own save and the exit (a sanitizer's leak scan takes a few seconds of it) follow within
// the second, well before the end's 20 s bound.
const int kAwayLockGoesMs = 5000;
const int kAwayEndAfterLockMs = 12000;

enum class End { Term, Hup, QuitMenu, QuitClose, SmAny, SmNone, Checkpoint, SmGone, SmTerm, XLost };

const QList<std::pair<QString, End>> kEnds{
    {QStringLiteral("term"), End::Term},
    {QStringLiteral("hup"), End::Hup},
    {QStringLiteral("quitmenu"), End::QuitMenu},
    {QStringLiteral("quitclose"), End::QuitClose},
    {QStringLiteral("smany"), End::SmAny},
    {QStringLiteral("smnone"), End::SmNone},
    {QStringLiteral("checkpoint"), End::Checkpoint},
    {QStringLiteral("smgone"), End::SmGone},
    {QStringLiteral("smterm"), End::SmTerm},
    {QStringLiteral("xlost"), End::XLost},
};

enum class State {
    Rest,
    Drill,
    DrillOver,
    QuitQuestion,
    Editor,
    EditorQuestion,
    PreferencesWait,
    LogoffWait,
    LogoffAway, // the same with the program's windows on a workspace not shown; the lock goes 5 s after the end
    NewPupilPassword,
    ClassEditorWait,  // Ann loaded; the class editor's Save waits for the lock on her file
    ClassEditorFree,  // the same with no pupil loaded
    ClassEditorAway,  // ClassEditorWait with the windows on a workspace not shown; the lock goes 5 s after the end
    NetworkCopy,
    EditorCancel, // smany only: the teacher answers Cancel
    // Waits that hold no save (the session manager's ends only).
    QuitGoodbye,      // Quit's goodbye, the pupil already saved
    DontQuitSentence, // "I'm glad you reconsidered." during a drill
    UpdateCheck,      // Check for Update waiting for a feed that does not answer
    // Between the first pass's last answer and the verdict ("--answered").
    Praise,        // all right, the end while the praise is spoken
    Verdict,       // all right, the end while the verdict's summary is spoken, before its booking
    Correction,    // the last answer wrong, no retry: its correction under way
    RetryQuestion, // the last answer wrong: the retry question up
    RetryOne,      // two missed, the retry pass after one (right) retry answer
    RetryLast,     // one missed, its retry answer wrong and being spelled out
    // All right, with another computer's lock on Ann's file from before the last answer.
    LockCrashed, // a crashed computer's: taken over after 10 s unchanged
    LockLive,    // a live one that goes after 9 s
};

const QList<std::pair<QString, State>> kStates{
    {QStringLiteral("rest"), State::Rest},
    {QStringLiteral("drill"), State::Drill},
    {QStringLiteral("drill-over"), State::DrillOver},
    {QStringLiteral("quit-question"), State::QuitQuestion},
    {QStringLiteral("editor"), State::Editor},
    {QStringLiteral("editor-question"), State::EditorQuestion},
    {QStringLiteral("preferences-wait"), State::PreferencesWait},
    {QStringLiteral("logoff-wait"), State::LogoffWait},
    {QStringLiteral("logoff-away"), State::LogoffAway},
    {QStringLiteral("newpupil-password"), State::NewPupilPassword},
    {QStringLiteral("classeditor-wait"), State::ClassEditorWait},
    {QStringLiteral("classeditor-free"), State::ClassEditorFree},
    {QStringLiteral("classeditor-away"), State::ClassEditorAway},
    {QStringLiteral("network-copy"), State::NetworkCopy},
    {QStringLiteral("editor-cancel"), State::EditorCancel},
    {QStringLiteral("quit-goodbye"), State::QuitGoodbye},
    {QStringLiteral("dontquit-sentence"), State::DontQuitSentence},
    {QStringLiteral("update-check"), State::UpdateCheck},
    {QStringLiteral("praise"), State::Praise},
    {QStringLiteral("verdict"), State::Verdict},
    {QStringLiteral("correction"), State::Correction},
    {QStringLiteral("retry-question"), State::RetryQuestion},
    {QStringLiteral("retry-one"), State::RetryOne},
    {QStringLiteral("retry-last"), State::RetryLast},
    {QStringLiteral("locked-crashed"), State::LockCrashed},
    {QStringLiteral("locked-live"), State::LockLive},
};

// A drill has the 10 words Ann's file gives (the list's choice takes effect only when the pupil
// picks it herself); the rows of a drill's last answer choose 15, which only a save writes down.
const int kDrillWords = 10;
const int kChosenWords = 15;

bool answered(State s)
{
    return s == State::Praise || s == State::Verdict || s == State::Correction || s == State::RetryQuestion ||
           s == State::RetryOne || s == State::RetryLast || s == State::LockCrashed || s == State::LockLive;
}

// A drill's last answer with another computer's lock on Ann's file.
bool lockedAnswer(State s)
{
    return s == State::LockCrashed || s == State::LockLive;
}

// The class editor's Save waiting for the lock on Ann's file, with Ann's and Ben's edits.
bool classEditor(State s)
{
    return s == State::ClassEditorWait || s == State::ClassEditorFree || s == State::ClassEditorAway;
}

// The program's windows on a workspace not shown while the end waits for the lock, which goes
// a moment after the end.
bool away(State s)
{
    return s == State::LogoffAway || s == State::ClassEditorAway;
}

// The pronunciations the teacher types in the class editor.
const QString kAnnSaid = QStringLiteral("Annabel");
const QString kBenSaid = QStringLiteral("Benedict");

// A waiting state that holds no save: tried with the session manager's requests and SIGTERM.
bool holdsNoSave(State s)
{
    return s == State::QuitGoodbye || s == State::DontQuitSentence || s == State::UpdateCheck;
}

// Words answered wrong at the end of the first pass.
int missedOf(State s)
{
    return s == State::Praise || s == State::Verdict || lockedAnswer(s) ? 0 : s == State::RetryOne ? 2 : 1;
}

// The score an end books: a retry still to come counts as declined, a retry word not yet
// answered as missed; a right retry answer is worth half. Truncated, as the drill's score is.
int expectedScore(State s)
{
    const double correct = kDrillWords - missedOf(s) + (s == State::RetryOne ? 0.5 : 0.0);
    return int(correct * 100.0 / kDrillWords);
}

bool sessionManaged(End end)
{
    return end == End::SmAny || end == End::SmNone || end == End::Checkpoint || end == End::SmGone ||
           end == End::SmTerm;
}

// Another computer's lock on Ann's file for the whole row.
bool behindLock(State s)
{
    return s == State::PreferencesWait || s == State::LogoffWait || s == State::LogoffAway || classEditor(s);
}

// Work under way with Ann loaded when the session manager asks: her save cannot be done until it
// ends. (Create Network logs her off before its copy: then there is nothing left to save.)
bool workUnderWay(State s)
{
    return behindLock(s);
}

bool editorHolds(State s)
{
    return s == State::Editor || s == State::EditorQuestion || s == State::EditorCancel;
}

// ---- Looking at the program ----

// The wait line of a save or a copy under way, in whichever window shows it.
bool waitLineShown(AgentClient &a)
{
    for (const QString &w : a.visibleWindows()) {
        if (!w.isEmpty() && a.isVisible(w + QStringLiteral("/WaitLine")))
            return true;
    }
    return false;
}

QStringList sortedWindows(AgentClient &a)
{
    QStringList w = a.visibleWindows();
    w.sort();
    return w;
}

// Waits for retry word n to be asked.
void waitRetryAsked(AgentClient &a, int n)
{
    const QString status = QStringLiteral("Status : Retrying Word %1 of ").arg(n);
    a.waitFor(status, [&] {
        return a.text(kMain + QStringLiteral("/Status")).startsWith(status) &&
               !a.get(kMain + QStringLiteral("/SpellAttempt")).value("readOnly").toBool();
    }, 120000);
}

// saidBefore, when given, is how many sentences were said before Submit.
void answerAsked(AgentClient &a, bool right = true, qsizetype *saidBefore = nullptr)
{
    const QString field = kMain + QStringLiteral("/SpellAttempt");
    const QString word = right ? wordAsked(a) : QStringLiteral("qqq");
    a.call({{"cmd", "retype"}, {"path", field}, {"text", word}});
    a.waitFor(QStringLiteral("the typed answer"), [&] { return a.text(field) == word; });
    if (saidBefore)
        *saidBefore = a.transcript().size();
    a.click(kMain + QStringLiteral("/SubmitButton"));
}

// Ann's drill-log rows for the test (before the history's end): "Spring\words\score\date\time".
QStringList drillRows(const QString &pupilPath)
{
    QStringList rows;
    for (const QString &line : linesOf(pupilPath)) {
        if (line == QLatin1String("EndHistoryStartLastTest"))
            break;
        if (line.startsWith(QStringLiteral("Spring\\")))
            rows << line;
    }
    return rows;
}

// The last drill's own score: the line after the history's end.
QString lastDrillScore(const QString &pupilPath)
{
    const QStringList lines = linesOf(pupilPath);
    const qsizetype at = lines.indexOf(QStringLiteral("EndHistoryStartLastTest"));
    return at < 0 ? QStringLiteral("<no history end>") : lines.value(at + 1, QStringLiteral("<no line>"));
}

// The pronunciation in a pupil file's first line.
QString pronunciationOf(const QString &pupilPath)
{
    return Home::lineOf(pupilPath, 0).section(u'|', 1);
}

bool drillBooked(const QString &pupilPath)
{
    return !drillRows(pupilPath).isEmpty();
}

// Every test file, by its path under Tests, with its bytes.
QHash<QString, QByteArray> testsIn(const QString &testsFolder)
{
    QHash<QString, QByteArray> out;
    for (const QString &rel : filesUnder(testsFolder)) {
        if (QFileInfo(testsFolder + u'/' + rel).isFile())
            out.insert(rel, bytesOf(testsFolder + u'/' + rel));
    }
    return out;
}

// ---- One row ----

class Row
{
public:
    Row(const QString &program, End end, State state, const QString &name)
        : m_end(end), m_state(state), m_name(name),
          m_home(HomeOptions{state == State::NewPupilPassword, state == State::NetworkCopy ? 3000 : 0,
                             state == State::Correction}),
          m_x(true)
    {
        m_wordsIndex = answered(state) ? QStringLiteral("1") : QStringLiteral("4");
        if (state == State::NewPupilPassword)
            QDir().mkpath(m_home.data() + QStringLiteral("/Pupils/Red"));
        if (state == State::NetworkCopy)
            QDir().mkpath(server());
        if (classEditor(state))
            writeFile(ben(), bytesOf(m_home.pupilPath()));
        m_testsBefore = testsIn(m_home.data() + QStringLiteral("/Tests"));
        if (state == State::UpdateCheck) {
            // A feed that takes the request and never answers: the check waits out its time.
            check(m_feed.listen(QHostAddress::LocalHost), QStringLiteral("no port for the update feed"));
            writeFile(m_home.path() + QStringLiteral("/.config/Quorvel/Quorvel Update.ini"),
                      QStringLiteral("[feed]\nurl=http://127.0.0.1:%1/feed.xml\n").arg(m_feed.serverPort()).toUtf8());
        }
        QStringList env{QStringLiteral("QV_SPEECH=silent"),
                        QStringLiteral("PULSE_SERVER=unix:/nonexistent/quorvel-no-server")};
        if (sessionManaged(end)) {
            m_manager.emplace();
            env << QStringLiteral("SESSION_MANAGER=") + m_manager->networkIds();
        }
        m_app.emplace(m_home, program, name, m_x.display(), env);
    }

    ~Row()
    {
        if (m_unlocker.joinable())
            m_unlocker.join();
    }

    void run()
    {
        AgentClient &a = m_app->agent;
        m_app->waitAnnGreeted(m_state == State::NewPupilPassword ? QStringLiteral("Maple7") : QString());
        if (m_manager)
            a.waitFor(QStringLiteral("the program registered with the session manager"),
                      [&] { return m_manager->registered(); }, 30000);
        m_app->chooseWords(answered(m_state) ? kChosenWords : 30);
        check(m_home.pupilLine(6) == QLatin1String("0"), QStringLiteral("the choice was saved before the end"));
        m_pupilBefore = bytesOf(m_home.pupilPath());
        m_prefsBefore = bytesOf(m_home.preferencesPath());
        bringAbout();
        note(m_name + QStringLiteral(": the state is there; windows: ") + sortedWindows(a).join(u' '));
        if (m_end == End::Checkpoint)
            checkpoint();
        else
            endAndCheck();
    }

private:
    QString ben() const { return m_home.classFolder() + QStringLiteral("/Ben.qvp"); }
    QString lockPath() const { return m_home.classFolder() + QStringLiteral("/.Ann.qvp.lock"); }
    // The pupil files of the class, as a listing of its folder gives them.
    QStringList pupilFiles() const
    {
        return classEditor(m_state) ? QStringList{QStringLiteral("Ann.qvp"), QStringLiteral("Ben.qvp")}
                                    : QStringList{QStringLiteral("Ann.qvp")};
    }
    // The teacher's edits of both pupils are on disk, and the files whole.
    bool classSaved() const
    {
        return pronunciationOf(m_home.pupilPath()) == kAnnSaid && pronunciationOf(ben()) == kBenSaid &&
               Home::pupilWhole(m_home.pupilPath()) && Home::pupilWhole(ben());
    }
    void checkClassSaved(const QString &when) const
    {
        if (!classEditor(m_state))
            return;
        check(classSaved(), QStringLiteral("the class is not saved whole") + when + QStringLiteral(": Ann said \"") +
                                pronunciationOf(m_home.pupilPath()) + QStringLiteral("\", Ben said \"") +
                                pronunciationOf(ben()) + u'"');
    }

    QString server() const { return m_home.path() + QStringLiteral("/server"); }
    QString network() const { return server() + QStringLiteral("/Quorvel Network"); }

    void bringAbout()
    {
        AgentClient &a = m_app->agent;
        // Another computer starts saving Ann: its lock stays in place for the whole row.
        const auto lockAnn = [this] {
            writeFile(m_home.classFolder() + QStringLiteral("/.Ann.qvp.lock"), kLock.toUtf8());
            m_pupilBefore = bytesOf(m_home.pupilPath());
        };
        if (m_state == State::PreferencesWait || m_state == State::LogoffWait || m_state == State::LogoffAway)
            lockAnn();
        switch (m_state) {
        case State::Rest:
            break;
        case State::Drill:
            a.click(kMain + QStringLiteral("/StartTestButton"));
            waitWordAsked(a, 1);
            break;
        case State::DrillOver:
            a.click(kMain + QStringLiteral("/StartTestButton"));
            for (int n = 1, count = 1; n <= count; ++n) {
                count = waitWordAsked(a, n);
                answerAsked(a);
            }
            a.waitFor(QStringLiteral("the drill's verdict"), [&] {
                return a.text(kMain + QStringLiteral("/Status")) == QLatin1String("Status : Drill Completed");
            });
            check(!drillBooked(m_home.pupilPath()),
                  QStringLiteral("the drill was booked before the end came: the row tests nothing"));
            break;
        case State::QuitQuestion:
            a.trigger(QStringLiteral("FileQuit"));
            a.waitVisible(QStringLiteral("ReallyQuit/Okbutton"));
            break;
        case State::QuitGoodbye:
            a.trigger(QStringLiteral("FileQuit"));
            a.waitVisible(QStringLiteral("ReallyQuit/Okbutton"));
            a.click(QStringLiteral("ReallyQuit/Okbutton"));
            a.waitFor(QStringLiteral("the goodbye"), [&] {
                return a.transcript().join(u'|').contains(QStringLiteral("See you next time"));
            });
            QThread::msleep(400);
            check(m_app->running(), QStringLiteral("the program ended before the goodbye was over"));
            break;
        case State::DontQuitSentence:
            a.click(kMain + QStringLiteral("/StartTestButton"));
            waitWordAsked(a, 1);
            a.trigger(QStringLiteral("FileQuit"));
            a.waitVisible(QStringLiteral("ReallyQuit/PushButton1"));
            a.click(QStringLiteral("ReallyQuit/PushButton1"));
            a.waitFor(QStringLiteral("the sentence after Don't Quit"), [&] {
                return a.transcript().value(a.transcript().size() - 1) == QLatin1String("I'm glad you reconsidered.") &&
                       a.speaking();
            });
            break;
        case State::UpdateCheck:
            a.trigger(QStringLiteral("HelpCheckforUpdate"));
            a.waitFor(QStringLiteral("the check's wait line"), [&] { return waitLineShown(a); }, 30000);
            break;
        case State::Praise:
        case State::Verdict:
        case State::Correction:
        case State::RetryQuestion:
        case State::RetryOne:
        case State::RetryLast:
        case State::LockCrashed:
        case State::LockLive:
            answerToTheEnd();
            break;
        case State::Editor:
        case State::EditorQuestion:
        case State::EditorCancel:
            a.trigger(QStringLiteral("NewTestMenu"));
            a.waitVisible(QStringLiteral("TestEditor"));
            // Without a recording device the editor says so first.
            a.waitVisible(QStringLiteral("NoDeviceMessage"), 30000);
            a.call({{"cmd", "clickText"}, {"path", "NoDeviceMessage"}, {"text", "OK"}});
            PupilSteps::waitGone(a, QStringLiteral("NoDeviceMessage"));
            a.type(QStringLiteral("TestEditor/Word1Field"), QStringLiteral("tiger"));
            a.waitFor(QStringLiteral("the word typed"),
                      [&] { return a.text(QStringLiteral("TestEditor/Word1Field")) == QLatin1String("tiger"); });
            if (m_state == State::EditorQuestion) {
                a.trigger(QStringLiteral("CloseWindowMenu"));
                a.waitVisible(QStringLiteral("SaveChangesDialog/DontSaveButton"));
            }
            break;
        case State::PreferencesWait: {
            // Account mode switched on: OK logs Ann off first, and her save waits for the lock.
            a.trigger(QStringLiteral("PreferencesMenu"));
            a.waitVisible(QStringLiteral("Preferences"));
            const QString box = QStringLiteral("Preferences/IndividualCheckbox");
            a.waitVisible(box);
            check(a.isEnabled(box), QStringLiteral("Account Mode cannot be ticked here (no login name)"));
            a.click(box);
            a.waitFor(QStringLiteral("Account Mode ticked"), [&] { return a.get(box).value("checked").toBool(); });
            a.click(QStringLiteral("Preferences/okbutton"));
            a.waitFor(QStringLiteral("OK's save waiting for the lock"), [&] { return waitLineShown(a); }, 30000);
            break;
        }
        case State::LogoffWait:
        case State::LogoffAway:
            a.click(kMain + QStringLiteral("/LogoffButton"));
            a.waitFor(QStringLiteral("Log Off's save waiting for the lock"), [&] { return waitLineShown(a); }, 30000);
            if (m_state == State::LogoffAway)
                showAnotherWorkspace();
            break;
        case State::NewPupilPassword:
            a.trigger(QStringLiteral("NewPupilMenu"));
            a.waitVisible(QStringLiteral("NewPupil"));
            PupilSteps::selectRow(a, QStringLiteral("NewPupil/NewPupilClassListBox"), QStringLiteral("Red"));
            PupilSteps::typeInto(a, QStringLiteral("NewPupil/NameEditField"), QStringLiteral("Dee"));
            PupilSteps::typeInto(a, QStringLiteral("NewPupil/PronounceField"), QStringLiteral("Deeyah"));
            a.waitFor(QStringLiteral("OK for the new pupil"),
                      [&] { return a.isEnabled(QStringLiteral("NewPupil/OKButton")); });
            a.click(QStringLiteral("NewPupil/OKButton"));
            a.waitFor(QStringLiteral("the password dialog for Dee"), [&] {
                const QJsonObject d = a.get(QStringLiteral("NewPassword"));
                return d.value("visible").toBool() && d.value("title").toString() == QLatin1String("Password for Dee");
            });
            break;
        case State::ClassEditorWait:
        case State::ClassEditorFree:
        case State::ClassEditorAway: {
            if (m_state == State::ClassEditorFree) {
                // The teacher's usual case: no pupil loaded (Log Off saves Ann).
                a.click(kMain + QStringLiteral("/LogoffButton"));
                a.waitFor(QStringLiteral("Ann logged off"),
                          [&] { return a.text(kMain + QStringLiteral("/LoadPupilLabel")).isEmpty(); });
                if (a.isVisible(QStringLiteral("SubGroup")))
                    a.click(QStringLiteral("SubGroup/CancelButton"));
            }
            // Opening the editor saves Ann; the lock comes once it is open.
            a.trigger(QStringLiteral("PupilGroupsMenu"));
            PupilSteps::pickInChooser(a, QStringLiteral("Blue"), QString());
            a.waitVisible(QStringLiteral("PupilGroupsWindow"));
            const QString list = QStringLiteral("PupilGroupsWindow/PupilListBox");
            a.waitFor(QStringLiteral("Ann and Ben in the class"), [&] {
                const QStringList items = a.items(list);
                return items.contains(QStringLiteral("Ann.qvp")) && items.contains(QStringLiteral("Ben.qvp"));
            });
            const QString say = QStringLiteral("PupilGroupsWindow/SayField");
            for (const auto &edit : {std::pair{QStringLiteral("Ann.qvp"), kAnnSaid},
                                     std::pair{QStringLiteral("Ben.qvp"), kBenSaid}}) {
                PupilSteps::selectRow(a, list, edit.first);
                PupilSteps::typeInto(a, say, edit.second);
                a.waitFor(QStringLiteral("the pronunciation typed"), [&] { return a.text(say) == edit.second; });
            }
            lockAnn();
            a.click(QStringLiteral("PupilGroupsWindow/OKButton"));
            a.waitFor(QStringLiteral("Save waiting for the lock"), [&] { return waitLineShown(a); }, 30000);
            check(!classSaved(), QStringLiteral("the class was saved before the end came: the row tests nothing"));
            if (m_state == State::ClassEditorAway)
                showAnotherWorkspace();
            break;
        }
        case State::NetworkCopy:
            a.trigger(QStringLiteral("CreateNetworkMenu"));
            a.waitVisible(QStringLiteral("CreateNetInfo"));
            a.click(QStringLiteral("CreateNetInfo/PushButton1"));
            a.waitVisible(QStringLiteral("FolderDialog"));
            PupilSteps::typeInto(a, QStringLiteral("FolderDialog/fileNameEdit"), server());
            a.call({{"cmd", "key"}, {"path", "FolderDialog/fileNameEdit"}, {"text", "Return"}});
            a.waitFor(QStringLiteral("the tests being copied"), [&] {
                return a.text(QStringLiteral("NetMoveModal/StaticText1")) == QLatin1String("Moving Tests.");
            });
            break;
        }
    }

    // The session manager's save, with the editor's question answered as the row says when it
    // comes (Cancel for editor-cancel, else Don't Save); a question that was up before is
    // answered Don't Save where the request lets the program ask, else left.
    // The drill up to the moment of the state, after its first pass's last answer.
    void answerToTheEnd()
    {
        AgentClient &a = m_app->agent;
        const int missed = missedOf(m_state);
        a.click(kMain + QStringLiteral("/StartTestButton"));
        qsizetype saidBefore = 0;
        for (int n = 1, count = 1; n <= count; ++n) {
            count = waitWordAsked(a, n);
            check(count == kDrillWords, QStringLiteral("the drill has %1 words, not %2").arg(count).arg(kDrillWords));
            if (n == count && lockedAnswer(m_state))
                lockBeforeTheLastAnswer();
            answerAsked(a, n <= count - missed, &saidBefore);
        }
        switch (m_state) {
        case State::Praise:
        case State::LockCrashed:
        case State::LockLive:
            // The end comes while the praise is spoken (behind the lock too): a fixed pause let a
            // loaded machine's slow round trips carry it past the praise into the verdict.
            a.waitFor(QStringLiteral("the praise"), [&] { return a.transcript().size() > saidBefore && a.speaking(); });
            break;
        case State::Verdict:
            // The summary is spoken before the booking; its last sentence is still to come.
            a.waitFor(QStringLiteral("the verdict's summary"), [&] {
                return a.text(kMain + QStringLiteral("/Status")) == QLatin1String("Status : Drill Completed") &&
                       a.transcript().value(a.transcript().size() - 1).startsWith(QStringLiteral("For ")) &&
                       a.speaking();
            });
            break;
        case State::Correction:
            QThread::msleep(1000);
            check(!a.isVisible(QStringLiteral("RetryModal")), QStringLiteral("a retry was offered with retry off"));
            break;
        case State::RetryQuestion:
            a.waitVisible(QStringLiteral("RetryModal/YesButton"));
            break;
        case State::RetryOne:
            a.waitVisible(QStringLiteral("RetryModal/YesButton"));
            a.click(QStringLiteral("RetryModal/YesButton"));
            waitRetryAsked(a, 1);
            answerAsked(a, true);
            waitRetryAsked(a, 2);
            break;
        case State::RetryLast:
            a.waitVisible(QStringLiteral("RetryModal/YesButton"));
            a.click(QStringLiteral("RetryModal/YesButton"));
            waitRetryAsked(a, 1);
            answerAsked(a, false);
            QThread::msleep(1000);
            break;
        default:
            break;
        }
        if (m_state != State::Verdict)
            check(a.text(kMain + QStringLiteral("/Status")) != QLatin1String("Status : Drill Completed"),
                  QStringLiteral("the verdict had begun before the end came: the row tests nothing"));
        check(!drillBooked(m_home.pupilPath()),
              QStringLiteral("the drill was booked before the end came: the row tests nothing"));
    }

    // Another computer starts saving Ann: a crashed one's lock stays (it is taken over after 10 s
    // unchanged); a live one's goes after 9 s.
    void lockBeforeTheLastAnswer()
    {
        writeFile(lockPath(), kLock.toUtf8());
        if (m_state == State::LockLive) {
            m_unlocker = std::thread([path = lockPath()] {
                std::this_thread::sleep_for(std::chrono::milliseconds(9000));
                QFile::remove(path);
            });
        }
    }

    // The drill booked exactly once, with the score it had when the end came.
    void checkBookedOnce(const QString &pupil, const QString &when)
    {
        const QStringList rows = drillRows(pupil);
        check(rows.size() == 1, QStringLiteral("the drill is in Ann's history %1 times").arg(rows.size()) + when +
                                    QStringLiteral(": ") + rows.join(u'|'));
        if (!answered(m_state))
            return;
        const QStringList fields = rows.first().split(u'\\');
        check(fields.value(1) == QString::number(kDrillWords) && fields.value(2) == QString::number(expectedScore(m_state)),
              QStringLiteral("the drill is booked as %1, not with %2 words and a score of %3").arg(rows.first()).arg(kDrillWords).arg(expectedScore(m_state)) +
                  when);
        // The last drill's own score, beside its answers (History > Last Drill, Print This Drill).
        check(lastDrillScore(pupil) == QString::number(expectedScore(m_state)),
              QStringLiteral("the last drill's score line is %1, not %2").arg(lastDrillScore(pupil)).arg(expectedScore(m_state)) +
                  when);
    }

    // The X server's view on this row's display: xdotool's or xprop's answer.
    QString xAsk(const QString &tool, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_x.display());
        p.setProcessEnvironment(env);
        p.start(tool, args);
        if (!p.waitForFinished(10000))
            return QString();
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    quint32 xId(const QString &window)
    {
        bool ok = false;
        const quint32 id = m_app->agent.call({{"cmd", "winid"}, {"path", window}}).value("id").toString().toUInt(&ok, 0);
        check(ok, QStringLiteral("no window id for ") + window);
        return id;
    }

    // The window manager shows its second workspace: the program's windows, on the first, are
    // off the screen.
    void showAnotherWorkspace()
    {
        xAsk(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QStringLiteral("1")});
        const QString main = QStringLiteral("0x%1").arg(xId(kMain), 0, 16);
        m_app->agent.waitFor(QStringLiteral("the main window off the screen on a workspace not shown"), [&] {
            return !xAsk(QStringLiteral("xwininfo"), {QStringLiteral("-id"), main}).contains(QStringLiteral("IsViewable"));
        }, 30000);
    }

    quint32 xFocus()
    {
        return xAsk(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toUInt();
    }

    // The managed windows from bottom to top, as the window manager stacks them.
    QList<quint32> xStacking()
    {
        const QString line = xAsk(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        QList<quint32> ids;
        for (const QString &part : line.section(u'#', 1).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const quint32 id = part.trimmed().toUInt(&ok, 16);
            if (ok)
                ids << id;
        }
        return ids;
    }

    // The session manager's question holds the keyboard, and keeps it and its place above the
    // editor when the teacher clicks the editor, as any question over its window does.
    void checkQuestionInFront()
    {
        AgentClient &a = m_app->agent;
        const quint32 question = xId(QStringLiteral("SaveChangesDialog"));
        const quint32 editor = xId(QStringLiteral("TestEditor"));
        const auto inFront = [&] {
            const QList<quint32> stack = xStacking();
            return xFocus() == question && stack.indexOf(question) > stack.indexOf(editor) && stack.indexOf(editor) >= 0;
        };
        a.waitFor(QStringLiteral("the save question with the X keyboard, above the editor"), inFront);
        xAsk(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(editor),
                                          QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("click"),
                                          QStringLiteral("1")});
        QThread::msleep(700); // what the window manager and the program do on the click
        // Read as they leave it, however late a busy machine lets them finish.
        a.waitHolds(
            QStringLiteral("the save question to keep the X keyboard and its place above the editor after a "
                           "click on the editor (question 0x%1, editor 0x%2)")
                .arg(question, 0, 16)
                .arg(editor, 0, 16),
            inFront);
        check(a.isVisible(QStringLiteral("SaveChangesDialog")), QStringLiteral("the click on the editor closed the question"));
    }

    void closeMainWindow()
    {
        AgentClient &a = m_app->agent;
        const QString id = a.call({{"cmd", "winid"}, {"path", kMain}}).value("id").toString();
        bool ok = false;
        const uint32_t xid = id.toUInt(&ok, 0);
        check(ok, QStringLiteral("no window id for the main window: ") + id);
        qputenv("DISPLAY", m_x.display().toLocal8Bit());
        check(CloseRequest::send(xid), QStringLiteral("the close request could not be sent"));
    }

    void saveYourself(bool shutdown, bool interact)
    {
        AgentClient &a = m_app->agent;
        const bool questionBefore = a.isVisible(QStringLiteral("SaveChangesDialog"));
        // A question up before a request that lets the program ask is that request's question:
        // the program waits for its answer (Don't Save here).
        const bool answerBefore = questionBefore && interact;
        m_manager->saveYourself(shutdown, interact);
        QElapsedTimer clock;
        clock.start();
        bool answered = false;
        bool agentGone = false;
        while (m_manager->saveDone() == 0 && !m_manager->cancelled() && clock.elapsed() < kSaveDoneLimitMs &&
               m_app->running()) {
            bool came = false;
            try {
                came = !agentGone && !answered && (!questionBefore || answerBefore) &&
                       a.isVisible(QStringLiteral("SaveChangesDialog"));
            } catch (const E2EFailure &) {
                // The agent went (the program is ending): what the manager hears tells the rest.
                agentGone = true;
            }
            if (came) {
                note(m_name + QStringLiteral(": the save question came"));
                if (!questionBefore)
                    checkQuestionInFront();
                a.click(m_state == State::EditorCancel ? QStringLiteral("SaveChangesDialog/CancelButton")
                                                       : QStringLiteral("SaveChangesDialog/DontSaveButton"));
                answered = true;
            }
            QThread::msleep(100);
        }
        note(m_name + QStringLiteral(": the manager heard: ") + m_manager->log());
        if (m_state == State::EditorCancel) {
            check(answered, QStringLiteral("the save question did not come during SaveYourself; the manager heard: ") +
                                m_manager->log());
            return;
        }
        if (interact && editorHolds(m_state))
            check(answered, QStringLiteral("the save question did not come during SaveYourself; the manager heard: ") +
                                m_manager->log());
        check(m_manager->saveDone() > 0,
              QStringLiteral("no SaveYourselfDone %1 ms after SaveYourself (program %2); the manager heard: ")
                      .arg(clock.elapsed())
                      .arg(m_app->running() ? QStringLiteral("running") : QStringLiteral("ended")) +
                  m_manager->log());
        // What SaveYourselfDone says is true: a save it calls done is on disk (behind another
        // computer's lock that means the lock was waited out; else it says the save failed).
        if (m_manager->lastSaveSucceeded() && m_state != State::NetworkCopy)
            check(m_home.pupilLine(6) == m_wordsIndex,
                  QStringLiteral("SaveYourselfDone said the save succeeded, but Ann is not saved: words index ") +
                      m_home.pupilLine(6) + QStringLiteral("; the manager heard: ") + m_manager->log());
    }

    void endAndCheck()
    {
        AgentClient &a = m_app->agent;
        QString after;
        switch (m_end) {
        case End::Term:
        case End::Hup:
            after = m_end == End::Term ? QStringLiteral("SIGTERM") : QStringLiteral("SIGHUP");
            check(::kill(pid_t(m_app->pid()), m_end == End::Term ? SIGTERM : SIGHUP) == 0,
                  QStringLiteral("the signal could not be sent"));
            break;
        case End::QuitMenu:
        case End::QuitClose:
            if (m_end == End::QuitMenu)
                a.trigger(QStringLiteral("FileQuit"));
            else
                closeMainWindow();
            a.waitVisible(QStringLiteral("ReallyQuit/Okbutton"), 30000);
            a.click(QStringLiteral("ReallyQuit/Okbutton"));
            after = m_end == End::QuitMenu ? QStringLiteral("File > Quit") : QStringLiteral("Quit from the close box");
            break;
        case End::SmAny:
        case End::SmNone:
            saveYourself(true, m_end == End::SmAny);
            if (holdsNoSave(m_state))
                check(m_manager->lastSaveSucceeded(),
                      QStringLiteral("SaveYourselfDone said the save failed during a wait that holds no save; the "
                                     "manager heard: ") +
                          m_manager->log());
            if (m_state == State::EditorCancel) {
                cancelled();
                return;
            }
            // The class editor's Save waits for the lock, whatever pupil the main window shows:
            // the save is not done.
            if (classEditor(m_state))
                check(!m_manager->lastSaveSucceeded(),
                      QStringLiteral("SaveYourselfDone said the save succeeded while the class editor's Save waits; "
                                     "the manager heard: ") +
                          m_manager->log());
            // After the last answer the verdict's save may be the one waiting when the request
            // comes (refused), or the request's own save waits the lock out (done).
            if (m_end == End::SmAny && (workUnderWay(m_state) || (lockedAnswer(m_state) && m_manager->cancelled()))) {
                keptForTheWork();
                return;
            }
            check(m_manager->dieSent() || !m_app->running(), QStringLiteral("no Die was sent; the manager heard: ") +
                                                                 m_manager->log());
            after = QStringLiteral("Die");
            break;
        case End::SmGone:
            m_manager->vanish();
            after = QStringLiteral("the session manager went away");
            break;
        case End::SmTerm:
            // A logout's save request, and before the program has answered it (a save behind the
            // lock asks for phase 2 and waits), the signal.
            m_manager->saveYourself(true, true);
            QThread::msleep(300);
            check(::kill(pid_t(m_app->pid()), SIGTERM) == 0, QStringLiteral("the signal could not be sent"));
            after = QStringLiteral("SIGTERM during the save request");
            break;
        case End::XLost:
            m_x.kill();
            after = QStringLiteral("the X server went away");
            break;
        case End::Checkpoint:
            return;
        }
        note(m_name + QStringLiteral(": ") + after);
        if (away(m_state)) {
            // The other computer finishes its save a moment after the end came.
            m_unlocker = std::thread([path = lockPath()] {
                std::this_thread::sleep_for(std::chrono::milliseconds(kAwayLockGoesMs));
                QFile::remove(path);
            });
        }
        qint64 took = 0;
        const int limitMs = behindLock(m_state) || lockedAnswer(m_state) ? kEndBehindLockLimitMs : kEndLimitMs;
        if (!m_app->waitEnd(limitMs, &took)) {
            QString windows;
            try {
                windows = sortedWindows(a).join(u' ');
            } catch (const E2EFailure &) {
                windows = QStringLiteral("(the agent does not answer)");
            }
            throw E2EFailure(QStringLiteral("still running %1 ms after %2; windows: %3%4")
                                 .arg(limitMs)
                                 .arg(after, windows,
                                      m_manager ? QStringLiteral("; the manager heard: ") + m_manager->log()
                                                : QString())
                                 .toStdString());
        }
        const QString problem = m_app->endProblem(m_end == End::XLost ? 1 : 0);
        check(problem.isEmpty(), QStringLiteral("after %1 (%2 ms): ").arg(after).arg(took) + problem);
        // An end goes once what it waited for is written, with no window on the screen as with
        // every window there: its 20 s are a bound, not a pause.
        if (away(m_state))
            check(took < kAwayLockGoesMs + kAwayEndAfterLockMs,
                  QStringLiteral("the end took %1 ms with the windows on a workspace not shown, though the lock went "
                                 "after %2 ms")
                      .arg(took)
                      .arg(kAwayLockGoesMs));
        checkFiles(after);
    }

    // A logout that lets the program ask, while work is under way that the save must wait for: the
    // save is reported failed and the logout cancelled; the program goes on and the work ends by
    // itself (a waiting save takes the stale lock over at 10 s and writes Ann).
    void keptForTheWork()
    {
        AgentClient &a = m_app->agent;
        check(!m_manager->lastSaveSucceeded(),
              QStringLiteral("SaveYourselfDone said the save succeeded with work under way; the manager heard: ") +
                  m_manager->log());
        a.waitFor(QStringLiteral("the logout cancelled"), [&] { return m_manager->cancelled(); }, 30000);
        for (int i = 0; i < 20; ++i) {
            check(m_app->running(), QStringLiteral("the program ended after the cancel; the manager heard: ") +
                                        m_manager->log());
            check(!m_manager->dieSent(), QStringLiteral("Die was sent after a cancel"));
            QThread::msleep(100);
        }
        a.waitFor(QStringLiteral("Ann saved once the wait is over"),
                  [&] { return m_home.pupilLine(6) == m_wordsIndex; }, 40000);
        if (classEditor(m_state)) {
            a.waitFor(QStringLiteral("the class saved once the wait is over"), [&] { return classSaved(); }, 40000);
            check(filesUnder(m_home.classFolder()) == pupilFiles(),
                  QStringLiteral("the class folder: ") + filesUnder(m_home.classFolder()).join(u' '));
        }
        if (lockedAnswer(m_state)) {
            a.waitFor(QStringLiteral("the drill booked by its verdict"), [&] { return drillBooked(m_home.pupilPath()); },
                      60000);
            a.waitVisible(QStringLiteral("ResultsWindow"), 60000);
            QThread::msleep(1000);
            checkBookedOnce(m_home.pupilPath(), QStringLiteral(" after a refused logout"));
        }
        checkNoForeignValues();
    }

    // Cancel at the question: the manager hears it, sends no Die, and the program goes on.
    void cancelled()
    {
        AgentClient &a = m_app->agent;
        a.waitFor(QStringLiteral("the cancel heard by the manager"), [&] { return m_manager->cancelled(); }, 30000);
        for (int i = 0; i < 20; ++i) {
            check(m_app->running(), QStringLiteral("the program ended after Cancel; the manager heard: ") +
                                        m_manager->log());
            check(!m_manager->dieSent(), QStringLiteral("Die was sent after a cancel"));
            QThread::msleep(100);
        }
        check(a.isVisible(QStringLiteral("TestEditor")), QStringLiteral("the editor closed after Cancel"));
        check(a.text(QStringLiteral("TestEditor/Word1Field")) == QLatin1String("tiger"),
              QStringLiteral("the editor lost its word after Cancel"));
        check(a.isVisible(kMain) || a.isVisible(QStringLiteral("TestEditor")), QStringLiteral("no window shown"));
    }

    void checkpoint()
    {
        AgentClient &a = m_app->agent;
        const QStringList before = sortedWindows(a);
        qint64 tookUnused = 0;
        saveYourself(false, true);
        check(m_manager->lastSaveSucceeded() || behindLock(m_state) || lockedAnswer(m_state),
              QStringLiteral("SaveYourselfDone said the save failed; the manager heard: ") + m_manager->log());
        // What the save set going has settled; a drill's verdict and a copy go on by themselves
        // and change the windows when they are done, so those are looked at at once.
        const bool goesOn = m_state == State::DrillOver || m_state == State::NetworkCopy || answered(m_state);
        if (!goesOn)
            QThread::msleep(1500);
        const auto ended = [&] {
            m_app->waitEnd(kEndLimitMs, &tookUnused);
            return QStringLiteral("the program ended at a checkpoint (") + m_app->howEnded() +
                   QStringLiteral("); the manager heard: ") + m_manager->log();
        };
        if (!m_app->running())
            throw E2EFailure(ended().toStdString());
        QStringList after;
        try {
            after = sortedWindows(a);
        } catch (const E2EFailure &) {
            // The agent went with the program, which may still be ending.
            if (!m_app->running() || m_app->waitEnd(kEndLimitMs, &tookUnused))
                throw E2EFailure(ended().toStdString());
            throw;
        }
        // A drill after its last answer goes on to its verdict and results meanwhile; the editor's
        // question that was up is answered Don't Save, and the editor closes as Close asked.
        if (m_state == State::EditorQuestion)
            a.waitFor(
                QStringLiteral("the editor and its question to close after Don't Save at the checkpoint"),
                [&] {
                    after = sortedWindows(a);
                    return !after.contains(QStringLiteral("TestEditor")) &&
                           !after.contains(QStringLiteral("SaveChangesDialog"));
                });
        else if (!answered(m_state))
            check(after == before, QStringLiteral("the windows changed at the checkpoint: before ") + before.join(u' ') +
                                       QStringLiteral("; after ") + after.join(u' '));
        if (!behindLock(m_state) && !lockedAnswer(m_state) && m_state != State::NetworkCopy)
            check(m_home.pupilLine(6) == m_wordsIndex,
                  QStringLiteral("the checkpoint did not save Ann: words index ") + m_home.pupilLine(6));
        checkNoForeignValues();
        if (m_state == State::Drill) {
            answerAsked(a);
            waitWordAsked(a, 2);
            note(m_name + QStringLiteral(": the drill goes on"));
        } else if (m_state == State::DrillOver || answered(m_state)) {
            if (answered(m_state)) {
                // Behind a lock the verdict may have booked the drill while the checkpoint waited.
                if (!lockedAnswer(m_state))
                    check(!drillBooked(m_home.pupilPath()), QStringLiteral("the checkpoint booked the drill"));
                if (m_state == State::RetryQuestion)
                    a.click(QStringLiteral("RetryModal/NoButton"));
                else if (m_state == State::RetryOne) {
                    waitRetryAsked(a, 2);
                    answerAsked(a, false);
                }
            }
            a.waitFor(QStringLiteral("the drill booked by its verdict"), [&] { return drillBooked(m_home.pupilPath()); },
                      60000);
            // Its results are shown and saved after the booking: nothing books it again.
            a.waitVisible(QStringLiteral("ResultsWindow"), 60000);
            QThread::msleep(1000);
            checkBookedOnce(m_home.pupilPath(), QStringLiteral(" after a checkpoint"));
            if (answered(m_state))
                logOffAfterTheResults();
        } else if (m_state == State::NetworkCopy) {
            a.waitFor(QStringLiteral("the network folder made"), [&] {
                return a.text(QStringLiteral("CreateNetInfo/StaticText1")).startsWith(QStringLiteral("The "));
            }, 120000);
        }
    }

    // The last drill's score as History shows it, then an ordinary Log Off: the drill is still
    // in Ann's file once, with its score, and the lock is gone.
    void logOffAfterTheResults()
    {
        AgentClient &a = m_app->agent;
        const QString score = QStringLiteral("Score for this drill: %1%").arg(expectedScore(m_state));
        check(a.text(QStringLiteral("ResultsWindow/LTPercentLabel")) == score,
              QStringLiteral("History shows \"%1\", not \"%2\"").arg(a.text(QStringLiteral("ResultsWindow/LTPercentLabel")), score));
        a.trigger(QStringLiteral("CloseWindowMenu"));
        a.waitVisible(kMain + QStringLiteral("/LogoffButton"));
        a.waitFor(QStringLiteral("Log Off enabled"), [&] { return a.isEnabled(kMain + QStringLiteral("/LogoffButton")); });
        a.click(kMain + QStringLiteral("/LogoffButton"));
        a.waitFor(QStringLiteral("Ann logged off and saved"), [&] {
            return a.text(kMain + QStringLiteral("/LoadPupilLabel")).isEmpty() && !QFileInfo::exists(lockPath()) &&
                   !waitLineShown(a);
        }, kSaveDoneLimitMs);
        QThread::msleep(500);
        checkBookedOnce(m_home.pupilPath(), QStringLiteral(" after a checkpoint and Log Off"));
        check(filesUnder(m_home.classFolder()) == pupilFiles(),
              QStringLiteral("the class folder after Log Off: ") + filesUnder(m_home.classFolder()).join(u' '));
    }

    void checkNoForeignValues()
    {
        if (m_state != State::NewPupilPassword)
            return;
        check(m_home.pupilLine(0) == QLatin1String("Quorvel 3.5 Pupil File Format2|"),
              QStringLiteral("Ann's file holds the new pupil's values: line 1 ") + m_home.pupilLine(0));
        const QStringList options = linesOf(m_home.userOptionsPath());
        check(options.value(0) == QLatin1String("Blue") && options.value(1) == QLatin1String("Ann.qvp"),
              QStringLiteral("the user options hold the new pupil's values: ") + options.join(u'|'));
        const QStringList red = filesUnder(m_home.data() + QStringLiteral("/Pupils/Red"));
        check(red.isEmpty(), QStringLiteral("a file for Dee: ") + red.join(u' '));
    }

    void checkFiles(const QString &after)
    {
        const QString when = QStringLiteral(" after ") + after;
        check(filesUnder(m_home.tmp()).isEmpty(),
              QStringLiteral("left in the temporary folder") + when + QStringLiteral(": ") +
                  filesUnder(m_home.tmp()).join(u' '));
        // Where Ann is: Create Network may have moved her.
        QString pupil = m_home.pupilPath();
        QString classFolder = m_home.classFolder();
        if (m_state == State::NetworkCopy && !QFileInfo::exists(pupil)) {
            classFolder = network() + QStringLiteral("/Pupils/Blue");
            pupil = classFolder + QStringLiteral("/Ann.qvp");
        }
        check(Home::pupilWhole(pupil), QStringLiteral("Ann's file is not whole") + when + QStringLiteral(":\n") +
                                           QString::fromUtf8(bytesOf(pupil).left(400)));
        const QStringList inClass = filesUnder(classFolder);
        // Behind another computer's lock every end waits until it is taken over (10 s unchanged)
        // and saves Ann then, as Quit would have; the X server gone too, with no window.
        const bool saved = Home::lineOf(pupil, 6) == m_wordsIndex && inClass == pupilFiles();
        check(saved, QStringLiteral("Ann was not saved as Quit saves her") + when + QStringLiteral(": words index ") +
                         Home::lineOf(pupil, 6) + QStringLiteral("; class folder ") + inClass.join(u' '));
        if (behindLock(m_state))
            check(linesOf(m_home.preferencesPath()).size() >= 30,
                  QStringLiteral("the preferences are not whole") + when);
        checkClassSaved(when);
        if (m_state == State::DrillOver || answered(m_state)) {
            check(drillBooked(pupil), QStringLiteral("the drill that was answered is not in Ann's history") + when);
            checkBookedOnce(pupil, when);
        }
        checkNoForeignValues();
        // The tests as they were (the editor's word not written); Create Network may have moved
        // some of them: each is whole in one of the two places.
        const QHash<QString, QByteArray> local = testsIn(m_home.data() + QStringLiteral("/Tests"));
        if (m_state == State::NetworkCopy) {
            const QHash<QString, QByteArray> moved = testsIn(network() + QStringLiteral("/Tests"));
            int missing = 0;
            QString first;
            for (auto it = m_testsBefore.cbegin(); it != m_testsBefore.cend(); ++it) {
                if (local.value(it.key()) != it.value() && moved.value(it.key()) != it.value()) {
                    if (!missing++)
                        first = it.key();
                }
            }
            check(missing == 0, QStringLiteral("%1 tests lost").arg(missing) + when + QStringLiteral(", first ") + first);
        } else {
            check(local == m_testsBefore, QStringLiteral("the tests changed") + when + QStringLiteral(": ") +
                                              filesUnder(m_home.data() + QStringLiteral("/Tests")).join(u' '));
        }
    }

    End m_end;
    State m_state;
    QString m_name;
    Home m_home;
    PrivateX m_x;
    std::optional<SessionManager> m_manager;
    std::optional<Run> m_app;
    QHash<QString, QByteArray> m_testsBefore;
    QByteArray m_pupilBefore;
    QByteArray m_prefsBefore;
    QString m_wordsIndex; // line index 6 of Ann's file once the end has saved her
    QTcpServer m_feed;
    std::thread m_unlocker; // removes a live lock
};

QStringList statesOf(End end, bool answeredGroup)
{
    const bool quits = end == End::QuitMenu || end == End::QuitClose;
    QStringList out;
    for (const auto &[name, state] : kStates) {
        if (answered(state) != answeredGroup)
            continue;
        if (state == State::EditorCancel && end != End::SmAny)
            continue;
        if (holdsNoSave(state) && end != End::SmAny && end != End::SmNone && end != End::Term)
            continue;
        // A signal that comes while the save request waits: where the save may wait.
        if (end == End::SmTerm && state != State::Rest && !behindLock(state))
            continue;
        // The retry question is modal over the main window: its menus and close box wait for it.
        if (state == State::RetryQuestion && quits)
            continue;
        // Behind a lock: the logouts, a signal and Die, the manager gone (and a checkpoint).
        if (lockedAnswer(state) && quits)
            continue;
        // The verdict under way: the ends that come with nobody at the screen asked.
        if (state == State::Verdict && end != End::XLost && end != End::Term)
            continue;
        if (state == State::ClassEditorFree && end != End::Term && end != End::SmAny && end != End::SmNone)
            continue;
        // The ends that nobody answers at the screen, which the lock's going ends at once.
        if (away(state) && end != End::Term && end != End::Hup && end != End::SmGone)
            continue;
        out << name;
    }
    return out;
}

int runOneRow(const QString &program, End end, const QString &endName, const QString &stateName)
{
    State state = State::Rest;
    bool known = false;
    for (const auto &[name, s] : kStates) {
        if (name == stateName) {
            state = s;
            known = true;
        }
    }
    if (!known) {
        std::fprintf(stderr, "no state %s\n", qPrintable(stateName));
        return 2;
    }
    const QString name = endName + u'-' + stateName;
    try {
        Row row(program, end, state, name);
        row.run();
    } catch (const E2EFailure &failure) {
        note(QStringLiteral("FAIL ") + name + QStringLiteral(": ") + QString::fromStdString(failure.what()));
        return 1;
    }
    note(QStringLiteral("PASS ") + name);
    return 0;
}

// Each row in a process group of its own, killed whole when it outlives its bound.
int runAllRows(const QString &self, const QString &program, End end, const QString &endName, bool answeredGroup)
{
    RowRunner rows(self, QStringLiteral("quorvel-sessionmatrix"), kRowLimitMs);
    for (const QString &stateName : statesOf(end, answeredGroup))
        rows.run(endName + u'-' + stateName, {program, endName, stateName});
    return rows.finish(endName);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The manager's sockets may close under a write of its own when the program goes.
    std::signal(SIGPIPE, SIG_IGN);
    QString endName = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::optional<End> end;
    for (const auto &[name, e] : kEnds) {
        if (name == endName)
            end = e;
    }
    if (argc < 3 || !end) {
        std::fprintf(stderr, "usage: qve2esessionmatrix <program> "
                             "<term|hup|quitmenu|quitclose|smany|smnone|checkpoint|smgone|smterm|xlost> [state|--answered]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    QString out = qEnvironmentVariable("QV_E2E_OUT");
    if (out.isEmpty()) {
        out = QDir::currentPath() + QStringLiteral("/e2e-output/sessionmatrix-") + endName;
        qputenv("QV_E2E_OUT", out.toLocal8Bit());
    }
    QDir().mkpath(out);
    const QString third = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!third.isEmpty() && third != QLatin1String("--answered"))
        return runOneRow(program, *end, endName, third);
    return runAllRows(QCoreApplication::applicationFilePath(), program, *end, endName, !third.isEmpty());
}
