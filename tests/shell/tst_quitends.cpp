// Quit ends the process whatever is under way: each case starts the program in a process of its
// own on a home written by hand, drives it to a question of the drill or into a wait, quits
// there, and the parent checks that the process is gone within a few seconds of the answer.
#include "drill/retrymodal.h"
#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "platform/processexit.h"
#include "platform/speechengine.h"
#include "shell/class1.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/suremodal.h"
#include "shell/waitguard.h"
#include "childhome.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace
{
const char *const kChildVar = "QV_QUITENDS_CHILD"; // the case the child plays

// ---- The child: the program's own start and end, with a script of steps in between. ----
struct Step {
    const char *name;
    std::function<bool()> ready;
    std::function<void()> act;
};

// What the pupil does at every poll until the script's next step is ready.
std::function<void()> g_meanwhile;

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool shown(QWidget *w)
{
    return w && w->isVisible();
}

// Runs a command the way a menu does, from the event loop: a command that opens a question
// waits in it, and the script must go on meanwhile.
void later(std::function<void()> command)
{
    QTimer::singleShot(0, qApp, std::move(command));
}

QList<Step> scriptFor(const QString &which)
{
    MainWindow *w = MainWindow::shared();
    const auto pupilReady = [w] {
        return w->LoadPupilLabel->text() == QLatin1String("Ann") && w->LoadTestLabel->text() == QLatin1String("Spring");
    };
    const auto startDrill = [w] { later([w] { w->StartTestButton->click(); }); };
    const auto answerAwaited = [w] {
        return Module1::test && Module1::Threader && !Module1::Threader->isRunning() && !w->SpellAttempt->isReadOnly();
    };
    const auto quit = [] { later([] { MenuBar1::shared()->dispatch(QStringLiteral("FileQuit")); }); };
    const auto quitAsked = [] { return ReallyQuit::exists() && shown(ReallyQuit::shared()); };
    const auto answerQuit = [] { ReallyQuit::shared()->Okbutton->click(); };
    const auto retryUp = [] { return RetryModal::exists() && shown(RetryModal::shared()); };

    if (which == QLatin1String("retry")) {
        // The first word is misspelled and the others are right, so the drill ends in the retry
        // question; the words are said quickly.
        if (auto *silent = qobject_cast<SilentSpeechEngine *>(SpeechEngine::instance()))
            silent->setTimeScale(0.05);
        g_meanwhile = [w, answerAwaited] {
            if (answerAwaited() && w->SpellAttempt->text().isEmpty()) {
                const QString word = Module1::Word.value(Module1::Unique.value(Module1::Counter));
                w->SpellAttempt->setText(Module1::Counter == 1 ? QStringLiteral("qqqq") : word);
                later([w] { w->SubmitButton->click(); });
            }
        };
        return {{"pupil", pupilReady, startDrill},
                {"retry question", retryUp, quit},
                {"quit question", quitAsked, answerQuit}};
    }
    if (which == QLatin1String("preview"))
        return {{"pupil", pupilReady,
                 [startDrill] {
                     Module1::PreviewWordList = true;
                     startDrill();
                 }},
                {"preview question", retryUp, quit},
                {"quit question", quitAsked, answerQuit}};
    if (which == QLatin1String("stop"))
        return {{"pupil", pupilReady, startDrill},
                {"word", answerAwaited, [w] { later([w] { w->StartTestButton->click(); }); }},
                {"stop question", [] { return SureModal::exists() && shown(SureModal::shared()); }, quit},
                {"quit question", quitAsked, answerQuit}};
    if (which == QLatin1String("logoff wait")) {
        auto since = std::make_shared<QElapsedTimer>();
        return {{"pupil", pupilReady,
                 [w, since] {
                     since->start();
                     later([w] { w->LogoffButton->click(); });
                 }},
                // A moment into the Log Off's wait for the lock, once it waits however late it began.
                {"waiting", [since] { return WaitGuard::busy() && since->elapsed() > 500; }, quit},
                {"quit question", quitAsked, answerQuit}};
    }
    if (which == QLatin1String("farewell"))
        return {{"pupil", pupilReady,
                 [quit] {
                     Module1::Talkative = true;
                     quit();
                 }},
                {"quit question", quitAsked,
                 [w] {
                     ReallyQuit::shared()->Okbutton->click();
                     // While the goodbye is said and the pupil saved, Start Drill is pressed.
                     later([w] { w->StartTestButton->click(); });
                 }}};
    return {};
}

int runChild(int argc, char *argv[], const QString &which)
{
    int status = 0;
    {
        Class1 app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        QList<Step> steps;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&steps] {
            if (steps.isEmpty())
                return;
            if (!steps.first().ready()) {
                if (g_meanwhile)
                    g_meanwhile();
                return;
            }
            const Step step = steps.takeFirst();
            say(step.name);
            step.act();
        });
        QTimer::singleShot(0, &app, [&] {
            app.Event_Open();
            Module1::Talkative = false;
            Module1::DRetry = false;
            Module1::PreviewWordList = false;
            Module1::NoCancelTest = false;
            Module1::TypeCorrection = false;
            steps = scriptFor(which);
            poll.start(20);
        });
        status = app.exec();
        say("loop ended");
    }
    say("ended");
    Platform::leaveProcess(status);
}

} // namespace

// ---- The parent: write the home, run the child, time its end. ----
using ChildHome::crLines;
using ChildHome::writeFile;

class TestQuitEnds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quitEndsTheProcess_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("staleLock");
        QTest::newRow("retry question") << "retry" << QStringList{"pupil", "retry question", "quit question"} << false;
        QTest::newRow("preview question") << "preview" << QStringList{"pupil", "preview question", "quit question"} << false;
        QTest::newRow("stop question") << "stop" << QStringList{"pupil", "word", "stop question", "quit question"} << false;
        QTest::newRow("logoff waiting for a lock") << "logoff wait" << QStringList{"pupil", "waiting", "quit question"} << true;
        QTest::newRow("start drill during the goodbye") << "farewell" << QStringList{"pupil", "quit question"} << false;
    }

    void quitEndsTheProcess()
    {
        QFETCH(QString, which);
        QFETCH(QStringList, steps);
        QFETCH(bool, staleLock);

        QTemporaryDir home(QDir::tempPath() + "/quorvel-quit-XXXXXX");
        QVERIFY(home.isValid());
        const QString support = home.path() + "/.local/share/Quorvel";
        writeFile(support + "/Quorvel Preferences",
                  ChildHome::preferences({{3, "False"}, {4, "True"}, {5, "False"}, {7, "False"},
                                          {9, "False"}, // no pupil passwords
                                          {19, "False"},
                                          {22, "True"}, // remember the pupil
                                          {25, "NoAccountMode"}, {26, "NoVoiceRecording"}, {27, "NoPreview"}}));
        writeFile(support + "/Pupils/Blue/Ann.qvp", ChildHome::pupilFile("Lanterns", "Animals:Spring", "Keep at it."));
        writeFile(support + "/Quorvel User Options", crLines({"Blue", "Ann.qvp"}));
        const QString s17(QChar(17));
        writeFile(support + "/Tests/Animals/Spring.txt", crLines({"cat" + s17, "dog" + s17, "sun" + s17}));
        if (staleLock)
            writeFile(support + "/Pupils/Blue/.Ann.qvp.lock", "otherhost 999 deadbeef\n");

        QProcessEnvironment env = ChildHome::environment(home.path());
        env.insert(kChildVar, which);
        QProcess child;
        ChildHome::start(child, env);
        QVERIFY(child.waitForStarted());

        // Every step is reached (the lock's wait, 10 s, is the longest); once Quit is answered
        // the process is gone within a few seconds.
        QStringList reached;
        QElapsedTimer sinceAnswer;
        QElapsedTimer total;
        total.start();
        while (child.state() != QProcess::NotRunning && total.elapsed() < 60000) {
            child.waitForReadyRead(100);
            while (child.canReadLine())
                reached << QString::fromUtf8(child.readLine()).trimmed();
            if (!sinceAnswer.isValid() && reached.contains(steps.last()))
                sinceAnswer.start();
            if (sinceAnswer.isValid() && sinceAnswer.elapsed() > 20000)
                break;
        }
        const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(100);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        reached << QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(ended, qPrintable("the process did not end; it reached: " + reached.join(", ")));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The steps, in order, and nothing after the answer but the end of the run.
        reached.removeAll(QStringLiteral("loop ended"));
        reached.removeAll(QStringLiteral("ended"));
        QCOMPARE(reached, steps);
    }
};

int main(int argc, char *argv[])
{
    const QString which = qEnvironmentVariable(kChildVar);
    if (!which.isEmpty())
        return runChild(argc, argv, which);
    TestEnv::prepare();
    int status = 0;
    {
        QApplication app(argc, argv);
        TestQuitEnds tc;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&tc, argc, argv);
    }
    TestEnv::finish(status);
}

#include "tst_quitends.moc"
