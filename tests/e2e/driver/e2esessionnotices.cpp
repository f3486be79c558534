// The end of a session while something on screen waits for an answer, end to end, under the
// window manager named (argument 2: openbox or metacity). Each row runs in a process of its own on
// an X server of its own (argument 3 runs one row in this process):
//   notice-<save>-<end>   Ann's file replaced by someone's own file, so that a save of hers fails
//                         and its notice is up: the class editor's opening save, Log Off, the
//                         drill's booking, Preferences' account switch; then SIGTERM, the session
//                         manager's Die, a logout without questions, or the manager gone. The
//                         program ends within the limit, writes nothing over the file, and a
//                         logout hears "done" only when Ann was written (notice-fixed-smnone puts
//                         her file back first: then it is written and "done" is said).
//   question-<road>-<answer>  the test editor's "Save Changes?" up (after File > Close, or Quit)
//                         when a logout that lets the program ask comes: nothing more is asked,
//                         the program waits for the answer and the manager hears what it means.
//   update-editor         the editor holding words while Check for Update waits for a feed that
//                         never answers: the logout's phase 2 gives the check up and the
//                         question is asked; Save writes the words.
#include "launchkit.h"
#include "pupilsteps.h"
#include "sessionkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace SessionKit;
using E2E::check;
using E2E::note;

namespace
{
const QString kMain = QStringLiteral("MainWindow");
const int kEndLimitMs = 20000;   // the end's bound (a sanitizer's leak scan takes a few seconds of it)
const int kAnswerWaitMs = 2000;  // the manager is not answered while the question waits this long
const int kSaveDoneLimitMs = 30000;
const int kRowLimitMs = 150000;
const QByteArray kOwnFile = QByteArrayLiteral("My own notes\rthe class trip, Friday\r");

enum class Save { ClassEditor, Logoff, Booking, Preferences, Fixed };
enum class End { Term, Die, SmNone, SmGone };

struct RowSpec {
    QString name;
    enum Kind { Notice, Question, Update } kind;
    Save save = Save::ClassEditor;
    End end = End::Term;
    bool viaQuit = false;     // the question asked by Quit, not by Close
    QString answer;           // the question's button: SaveButton, DontSaveButton, CancelButton
};

QList<RowSpec> allRows()
{
    QList<RowSpec> rows;
    const QList<std::pair<QString, Save>> saves{{QStringLiteral("classeditor"), Save::ClassEditor},
                                                {QStringLiteral("logoff"), Save::Logoff},
                                                {QStringLiteral("booking"), Save::Booking},
                                                {QStringLiteral("preferences"), Save::Preferences}};
    const QList<std::pair<QString, End>> ends{{QStringLiteral("term"), End::Term},
                                              {QStringLiteral("die"), End::Die},
                                              {QStringLiteral("smnone"), End::SmNone},
                                              {QStringLiteral("smgone"), End::SmGone}};
    for (const auto &[saveName, save] : saves)
        for (const auto &[endName, end] : ends)
            rows << RowSpec{QStringLiteral("notice-%1-%2").arg(saveName, endName), RowSpec::Notice, save, end};
    rows << RowSpec{QStringLiteral("notice-fixed-smnone"), RowSpec::Notice, Save::Fixed, End::SmNone};
    for (const char *answer : {"SaveButton", "DontSaveButton", "CancelButton"})
        rows << RowSpec{QStringLiteral("question-close-%1").arg(QString::fromLatin1(answer).chopped(6).toLower()),
                        RowSpec::Question, Save::ClassEditor, End::SmNone, false, QString::fromLatin1(answer)};
    for (const char *answer : {"SaveButton", "CancelButton"})
        rows << RowSpec{QStringLiteral("question-quit-%1").arg(QString::fromLatin1(answer).chopped(6).toLower()),
                        RowSpec::Question, Save::ClassEditor, End::SmNone, true, QString::fromLatin1(answer)};
    rows << RowSpec{QStringLiteral("update-editor"), RowSpec::Update, Save::ClassEditor, End::SmNone, false,
                    QStringLiteral("SaveButton")};
    return rows;
}

class Row
{
public:
    Row(const QString &program, const QString &wm, const RowSpec &spec)
        : m_spec(spec), m_x(true, wm)
    {
        QStringList env{QStringLiteral("QV_SPEECH=silent"),
                        QStringLiteral("PULSE_SERVER=unix:/nonexistent/quorvel-no-server")};
        if (spec.kind == RowSpec::Update) {
            // A feed that takes the request and never answers.
            check(m_feed.listen(QHostAddress::LocalHost), QStringLiteral("no port for the update feed"));
            writeFile(m_home.path() + QStringLiteral("/.config/Quorvel/Quorvel Update.ini"),
                      QStringLiteral("[feed]\nurl=http://127.0.0.1:%1/feed.xml\n").arg(m_feed.serverPort()).toUtf8());
        }
        m_manager.emplace();
        env << QStringLiteral("SESSION_MANAGER=") + m_manager->networkIds();
        m_app.emplace(m_home, program, spec.name, m_x.display(), env);
    }

    void run()
    {
        AgentClient &a = m_app->agent;
        m_app->waitAnnGreeted();
        a.waitFor(QStringLiteral("the program registered with the session manager"),
                  [&] { return m_manager->registered(); }, 30000);
        m_app->chooseThirtyWords(); // only a save writes it down (line index 6 becomes "4")
        m_testBefore = bytesOf(testPath());
        if (m_spec.kind == RowSpec::Notice)
            notice();
        else
            question();
    }

private:
    QString testPath() const { return m_home.data() + QStringLiteral("/Tests/Animals/Spring.txt"); }

    // ---- A failed save's notice up ----

    void notice()
    {
        AgentClient &a = m_app->agent;
        // Someone's own file in Ann's place: every save of hers leaves it and says so. (In a
        // drill it comes before the last answer, so that the booking's save meets it.)
        if (m_spec.save != Save::Booking)
            writeFile(m_home.pupilPath(), kOwnFile);
        switch (m_spec.save) {
        case Save::ClassEditor:
        case Save::Fixed:
            a.trigger(QStringLiteral("PupilGroupsMenu"));
            PupilSteps::pickInChooser(a, QStringLiteral("Blue"), QString());
            break;
        case Save::Logoff:
            a.click(kMain + QStringLiteral("/LogoffButton"));
            break;
        case Save::Booking: {
            a.click(kMain + QStringLiteral("/StartTestButton"));
            for (int n = 1, count = 1; n <= count; ++n) {
                count = waitWordAsked(a, n);
                const QString field = kMain + QStringLiteral("/SpellAttempt");
                const QString word = wordAsked(a);
                a.call({{"cmd", "retype"}, {"path", field}, {"text", word}});
                a.waitFor(QStringLiteral("the typed answer"), [&] { return a.text(field) == word; });
                if (n == count)
                    writeFile(m_home.pupilPath(), kOwnFile);
                a.click(kMain + QStringLiteral("/SubmitButton"));
            }
            break;
        }
        case Save::Preferences: {
            a.trigger(QStringLiteral("PreferencesMenu"));
            const QString box = QStringLiteral("Preferences/IndividualCheckbox");
            a.waitVisible(box);
            check(a.isEnabled(box), QStringLiteral("Account Mode cannot be ticked here (no login name)"));
            a.click(box);
            a.waitFor(QStringLiteral("Account Mode ticked"), [&] { return a.get(box).value("checked").toBool(); });
            a.click(QStringLiteral("Preferences/okbutton"));
            break;
        }
        }
        a.waitFor(QStringLiteral("the failed save's notice"), [&] {
            return a.isVisible(QStringLiteral("MessageDialog1")) &&
                   a.text(QStringLiteral("MessageDialog1/StaticText1")).contains(QStringLiteral("couldn't be saved"));
        }, 90000);
        note(m_spec.name + QStringLiteral(": the notice is up: ") +
             a.text(QStringLiteral("MessageDialog1/StaticText1")));
        QThread::msleep(300);
        bool written = false;
        if (m_spec.save == Save::Fixed) {
            // The teacher puts Ann's own file back before the logout: now her save is written.
            writeFile(m_home.pupilPath(), m_annOriginal);
            written = true;
        }
        QString after;
        switch (m_spec.end) {
        case End::Term:
            check(::kill(pid_t(m_app->pid()), SIGTERM) == 0, QStringLiteral("the signal could not be sent"));
            after = QStringLiteral("SIGTERM");
            break;
        case End::Die:
            m_manager->die();
            after = QStringLiteral("the manager's Die");
            break;
        case End::SmGone:
            m_manager->vanish();
            after = QStringLiteral("the manager gone");
            break;
        case End::SmNone: {
            after = QStringLiteral("a logout without questions");
            m_manager->saveYourself(true, false);
            a.waitFor(QStringLiteral("SaveYourselfDone"), [&] { return m_manager->saveDone() > 0 || !m_app->running(); },
                      kSaveDoneLimitMs);
            note(m_spec.name + QStringLiteral(": the manager heard: ") + m_manager->log());
            check(m_manager->saveDone() > 0, QStringLiteral("no SaveYourselfDone; the manager heard: ") + m_manager->log());
            if (written)
                check(m_manager->lastSaveSucceeded() && m_home.pupilLine(6) == QLatin1String("4"),
                      QStringLiteral("Ann's file back in place: the save is written and said done (words index %1); "
                                     "the manager heard: ")
                              .arg(m_home.pupilLine(6)) +
                          m_manager->log());
            else
                check(!m_manager->lastSaveSucceeded(),
                      QStringLiteral("SaveYourselfDone said the save succeeded, but nothing was written; the manager "
                                     "heard: ") +
                          m_manager->log());
            break;
        }
        }
        note(m_spec.name + QStringLiteral(": ") + after);
        waitEnded(after);
        if (!written)
            check(bytesOf(m_home.pupilPath()) == kOwnFile,
                  QStringLiteral("the file in Ann's place was written over after ") + after);
        const QStringList inClass = filesUnder(m_home.classFolder());
        check(inClass == QStringList{QStringLiteral("Ann.qvp")},
              QStringLiteral("the class folder after ") + after + QStringLiteral(": ") + inClass.join(u' '));
        check(filesUnder(m_home.tmp()).isEmpty(),
              QStringLiteral("left in the temporary folder: ") + filesUnder(m_home.tmp()).join(u' '));
    }

    void waitEnded(const QString &after)
    {
        qint64 took = 0;
        if (!m_app->waitEnd(kEndLimitMs, &took)) {
            QString windows;
            try {
                windows = m_app->agent.visibleWindows().join(u' ');
            } catch (const E2EFailure &) {
                windows = QStringLiteral("(the agent does not answer)");
            }
            throw E2EFailure(QStringLiteral("still running %1 ms after %2; windows: %3; the manager heard: %4")
                                 .arg(kEndLimitMs)
                                 .arg(after, windows, m_manager->log())
                                 .toStdString());
        }
        const QString problem = m_app->endProblem(0);
        check(problem.isEmpty(), QStringLiteral("after %1 (%2 ms): ").arg(after).arg(took) + problem);
    }

    // ---- The editor's question up, or to come ----

    void openEditorWithWord()
    {
        AgentClient &a = m_app->agent;
        a.trigger(QStringLiteral("EditTestMenu"));
        a.waitVisible(QStringLiteral("TestEditor"));
        a.waitVisible(QStringLiteral("NoDeviceMessage"), 30000);
        a.call({{"cmd", "clickText"}, {"path", "NoDeviceMessage"}, {"text", "OK"}});
        PupilSteps::waitGone(a, QStringLiteral("NoDeviceMessage"));
        const QString field = QStringLiteral("TestEditor/Word1Field");
        a.waitFor(QStringLiteral("the first word in the editor"), [&] { return a.text(field) == QLatin1String("cat"); });
        a.call({{"cmd", "retype"}, {"path", field}, {"text", "tiger"}});
        a.waitFor(QStringLiteral("the word typed"), [&] { return a.text(field) == QLatin1String("tiger"); });
    }

    void question()
    {
        AgentClient &a = m_app->agent;
        openEditorWithWord();
        const QString question = QStringLiteral("SaveChangesDialog/") + m_spec.answer;
        if (m_spec.kind == RowSpec::Question) {
            if (m_spec.viaQuit) {
                a.trigger(QStringLiteral("FileQuit"));
                a.waitVisible(QStringLiteral("ReallyQuit/Okbutton"));
                a.click(QStringLiteral("ReallyQuit/Okbutton"));
            } else {
                a.trigger(QStringLiteral("CloseWindowMenu"));
            }
            a.waitVisible(question, 60000);
            m_manager->saveYourself(true, true);
            // The question on screen answers the request: nothing is said to the manager, and no
            // other question comes, until the teacher answers.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < kAnswerWaitMs) {
                check(m_manager->saveDone() == 0 && !m_manager->cancelled(),
                      QStringLiteral("the manager was answered %1 ms after the logout, before the question was: ")
                              .arg(clock.elapsed()) +
                          m_manager->log());
                QThread::msleep(100);
            }
            check(a.isVisible(question) && m_app->running(), QStringLiteral("the question went unanswered"));
        } else {
            a.trigger(QStringLiteral("HelpCheckforUpdate"));
            a.waitFor(QStringLiteral("the check's wait line"), [&] {
                for (const QString &w : a.visibleWindows())
                    if (!w.isEmpty() && a.isVisible(w + QStringLiteral("/WaitLine")))
                        return true;
                return false;
            }, 30000);
            m_manager->saveYourself(true, true);
            a.waitFor(QStringLiteral("the editor's question during the logout"), [&] {
                return a.isVisible(question) || m_manager->saveDone() > 0 || !m_app->running();
            }, kSaveDoneLimitMs);
            check(a.isVisible(question), QStringLiteral("the editor's question was not asked; the manager heard: ") +
                                             m_manager->log());
        }
        a.click(question);
        note(m_spec.name + QStringLiteral(": answered ") + m_spec.answer);
        a.waitFor(QStringLiteral("the manager answered"), [&] {
            return m_manager->saveDone() > 0 || m_manager->cancelled() || !m_app->running();
        }, kSaveDoneLimitMs);
        note(m_spec.name + QStringLiteral(": the manager heard: ") + m_manager->log());
        const QString spring = QString::fromUtf8(bytesOf(testPath()));
        if (m_spec.answer == QLatin1String("CancelButton")) {
            a.waitFor(QStringLiteral("the shutdown cancelled"), [&] { return m_manager->cancelled(); }, 30000);
            for (int i = 0; i < 15; ++i) {
                check(m_app->running() && !m_manager->dieSent(),
                      QStringLiteral("the program ended after Cancel; the manager heard: ") + m_manager->log());
                QThread::msleep(100);
            }
            check(a.isVisible(QStringLiteral("TestEditor")) &&
                      a.text(QStringLiteral("TestEditor/Word1Field")) == QLatin1String("tiger"),
                  QStringLiteral("the editor and its word did not stay after Cancel"));
            check(bytesOf(testPath()) == m_testBefore, QStringLiteral("the test was written after Cancel: ") + spring);
            return;
        }
        check(m_manager->saveDone() > 0 && m_manager->lastSaveSucceeded() && !m_manager->cancelled(),
              QStringLiteral("the save was not said done after ") + m_spec.answer + QStringLiteral("; the manager heard: ") +
                  m_manager->log());
        // The words are on disk when the manager hears "done".
        if (m_spec.answer == QLatin1String("SaveButton"))
            check(spring.startsWith(QStringLiteral("tiger")) && spring.contains(QStringLiteral("\rdog")),
                  QStringLiteral("the test does not hold the word saved: ") + spring.left(200));
        else
            check(bytesOf(testPath()) == m_testBefore, QStringLiteral("the test was written after Don't Save: ") + spring);
        waitEnded(m_spec.viaQuit ? QStringLiteral("Quit and the logout") : QStringLiteral("the logout's Die"));
        check(m_home.pupilLine(6) == QLatin1String("4"),
              QStringLiteral("Ann was not saved: words index ") + m_home.pupilLine(6));
        if (m_spec.answer == QLatin1String("SaveButton"))
            check(QString::fromUtf8(bytesOf(testPath())) == spring, QStringLiteral("the test changed after its save"));
        else
            check(bytesOf(testPath()) == m_testBefore, QStringLiteral("the test was written at the end"));
    }

    RowSpec m_spec;
    Home m_home;
    QByteArray m_annOriginal = bytesOf(m_home.pupilPath());
    QByteArray m_testBefore;
    PrivateX m_x;
    QTcpServer m_feed;
    std::optional<SessionManager> m_manager;
    std::optional<Run> m_app;
};

int runOneRow(const QString &program, const QString &wm, const QString &rowName)
{
    for (const RowSpec &spec : allRows()) {
        if (spec.name != rowName)
            continue;
        const QString name = wm + u'-' + spec.name;
        try {
            Row row(program, wm, spec);
            row.run();
        } catch (const E2EFailure &failure) {
            note(QStringLiteral("FAIL ") + name + QStringLiteral(": ") + QString::fromStdString(failure.what()));
            return 1;
        }
        note(QStringLiteral("PASS ") + name);
        return 0;
    }
    std::fprintf(stderr, "no row %s\n", qPrintable(rowName));
    return 2;
}

// Each row in a process group of its own, killed whole when it outlives its bound.
int runAllRows(const QString &self, const QString &program, const QString &wm, const QString &filter)
{
    RowRunner rows(self, QStringLiteral("quorvel-sessionnotices"), kRowLimitMs);
    for (const RowSpec &spec : allRows()) {
        if (!filter.isEmpty() && !spec.name.contains(QRegularExpression(filter)))
            continue;
        // The drill's booking is the longest state and no window manager's own: under the second
        // one only its logout row runs.
        if (filter.isEmpty() && wm != QLatin1String("openbox") && spec.name.startsWith(QStringLiteral("notice-booking-")) &&
            spec.end != End::SmNone)
            continue;
        rows.run(wm + u'-' + spec.name, {program, wm, spec.name});
    }
    return rows.finish(wm);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    const QString wm = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (argc < 3 || (wm != QLatin1String("openbox") && wm != QLatin1String("metacity"))) {
        std::fprintf(stderr, "usage: qve2esessionnotices <program> <openbox|metacity> [row | --rows <regex>]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    QString out = qEnvironmentVariable("QV_E2E_OUT");
    if (out.isEmpty()) {
        out = QDir::currentPath() + QStringLiteral("/e2e-output/sessionnotices-") + wm;
        qputenv("QV_E2E_OUT", out.toLocal8Bit());
    }
    QDir().mkpath(out);
    const QString third = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (third == QLatin1String("--rows"))
        return runAllRows(QCoreApplication::applicationFilePath(), program, wm,
                          argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    if (!third.isEmpty())
        return runOneRow(program, wm, third);
    return runAllRows(QCoreApplication::applicationFilePath(), program, wm, QString());
}
