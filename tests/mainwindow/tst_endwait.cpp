// What a user can still do while the end of the run (a signal) waits for a pupil's save that
// waits for another computer's lock. Each case starts the program in a process of its own on a
// home written by hand, with Ann loaded, a drill of hers not yet saved and another computer's
// lock beside her file; a save of hers begins and waits, SIGTERM comes, and the case's command
// is given during the wait. Once the lock goes, the end follows the save at once: no window of
// the program opens, the process is gone within seconds, and the drill is in her file once.
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/processexit.h"
#include "platform/termsignals.h"
#include "selection/subgroup.h"
#include "shell/class1.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/waitguard.h"
#include "childhome.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace
{
const char *const kChildVar = "QV_ENDWAIT_CHILD"; // the case the child plays
const char *const kLockVar = "QV_ENDWAIT_LOCK_MS"; // when, after the end, the other computer's lock goes

void say(const QString &line)
{
    std::fputs(qPrintable(line), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Runs a command the way a click does, from the event loop: it may wait in a loop of its own.
void later(std::function<void()> command)
{
    QTimer::singleShot(0, qApp, std::move(command));
}

// Names every window of the program shown from now on.
struct ShowWatch : QObject {
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && w && w->isWindow() && !qobject_cast<QMenu *>(w) &&
            w->windowType() != Qt::ToolTip && w->objectName() != QLatin1String("WaitLine"))
            say(QStringLiteral("shown=%1/%2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName()));
        return false;
    }
};

int runChild(int argc, char *argv[], const QString &which, int lockGoesMs)
{
    int status = 0;
    {
        Class1 app(argc, argv);
        TermSignals::watch(&app, [&app](int) { app.Event_EndSignal(); });
        ShowWatch watch;
        QTimer poll;
        int step = 0;
        bool benChosen = false;
        MainWindow *w = nullptr;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (step == 0 && w->LoadPupilLabel->text() == QLatin1String("Ann")) {
                step = 1;
                // A drill of hers, booked and not yet saved: the waiting save carries it.
                PupilRecords::bookDrill(QStringLiteral("Spring"), QStringLiteral("3"), QStringLiteral("67"),
                                        QStringLiteral("17 Dec 2026"), QStringLiteral("14:50"));
                if (which == QLatin1String("new pupil")) {
                    later([w] { w->NewPupilButton->click(); });
                } else if (which == QLatin1String("choose pupil")) {
                    // Ben is chosen; his password is asked once Ann is saved.
                    Module1::RequirePupilPasswords = true;
                    later([w] { w->ChoosePupilButton->click(); });
                } else {
                    later([w] { w->LogoffButton->click(); });
                }
                if (which == QLatin1String("chooser after logoff"))
                    Module1::SelClassLaunch = true;
            } else if (step == 1 && !benChosen && SubGroup::exists() && SubGroup::shared()->isVisible()) {
                SubGroup *c = SubGroup::shared();
                const auto blue = c->ClassListBox->findItems(QStringLiteral("Blue"), Qt::MatchExactly);
                if (!blue.isEmpty())
                    c->ClassListBox->setCurrentItem(blue.first());
                const auto ben = c->ClassListBoxTwo->findItems(QStringLiteral("Ben"), Qt::MatchExactly);
                if (!ben.isEmpty()) {
                    c->ClassListBoxTwo->setCurrentItem(ben.first());
                    benChosen = true;
                    later([c] { c->OKButton->click(); });
                }
            } else if (step == 1 && PupilFileFormat::SaveLock::anyWaiting()) {
                step = 2;
                say(QStringLiteral("waiting"));
                if (which == QLatin1String("quit before the end"))
                    MenuBar1::shared()->dispatch(QStringLiteral("FileQuit"));
                ::kill(::getpid(), SIGTERM);
            } else if (step == 2 && Module1::EndingQuietly) {
                step = 3;
                say(QStringLiteral("ending"));
                qApp->installEventFilter(&watch);
                if (which == QLatin1String("quit during the end"))
                    MenuBar1::shared()->dispatch(QStringLiteral("FileQuit"));
                const QString lock = QFileInfo(Module1::PupilFile).absolutePath() + QStringLiteral("/.Ann.qvp.lock");
                QTimer::singleShot(lockGoesMs, qApp, [lock] {
                    QFile::remove(lock);
                    say(QStringLiteral("lock gone"));
                });
            }
        });
        QTimer::singleShot(0, &app, [&] {
            app.Event_Open();
            w = MainWindow::shared();
            Module1::Talkative = false;
            poll.start(20);
        });
        status = app.exec();
    }
    Platform::leaveProcess(status);
}

} // namespace

using ChildHome::crLines;
using ChildHome::writeFile;

class TestEndWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingNewDuringTheEndsWait_data()
    {
        QTest::addColumn<QString>("which");
        // When the lock goes after the end: before or after the end's first look at its limit
        // (Class1::SignalEndLimitMs), from which on the end knows that a save waits.
        QTest::addColumn<int>("lockGoesMs");
        QTest::newRow("Quit asked during the end's wait") << "quit during the end" << 500;
        QTest::newRow("Quit asked during the save's wait, before the end, a long wait")
            << "quit before the end" << Class1::SignalEndLimitMs + 500;
        QTest::newRow("Log Off, the chooser at launch on") << "chooser after logoff" << 500;
        QTest::newRow("New Pupil") << "new pupil" << 500;
        QTest::newRow("Choose Pupil, passwords asked") << "choose pupil" << 500;
    }

    void nothingNewDuringTheEndsWait()
    {
        QFETCH(QString, which);
        QFETCH(int, lockGoesMs);
        QTemporaryDir home(QDir::tempPath() + "/quorvel-endwait-XXXXXX");
        QVERIFY(home.isValid());
        const QString support = home.path() + "/.local/share/Quorvel";
        const QString ann = support + "/Pupils/Blue/Ann.qvp";
        writeFile(support + "/Quorvel Preferences",
                  ChildHome::preferences({{3, "False"}, {4, "True"}, {5, "False"}, {7, "False"},
                                          {9, "False"}, // no pupil passwords
                                          {19, "False"},
                                          {22, "True"}, // remember the pupil
                                          {25, "NoAccountMode"}, {26, "NoVoiceRecording"}, {27, "NoPreview"}}));
        writeFile(ann, ChildHome::pupilFile("Lanterns", "Animals:Spring", "Keep at it."));
        writeFile(support + "/Pupils/Blue/Ben.qvp", ChildHome::pupilFile("Kites", "Animals:Spring"));
        writeFile(support + "/Quorvel User Options", crLines({"Blue", "Ann.qvp"}));
        const QString s17(QChar(17));
        writeFile(support + "/Tests/Animals/Spring.txt", crLines({"cat" + s17, "dog" + s17, "sun" + s17}));
        // Another computer's, alive: its save goes on, and the lock goes when the case says so.
        writeFile(support + "/Pupils/Blue/.Ann.qvp.lock", "otherhost 4242 cafe 1/1\n");

        QProcessEnvironment env = ChildHome::environment(home.path());
        env.insert(kChildVar, which);
        env.insert(kLockVar, QString::number(lockGoesMs));
        QProcess child;
        ChildHome::start(child, env);
        QVERIFY(child.waitForStarted());

        QStringList lines;
        QElapsedTimer sinceLockGone;
        QElapsedTimer total;
        total.start();
        qint64 endedAfterLock = -1;
        while (child.state() != QProcess::NotRunning && total.elapsed() < 60000) {
            child.waitForReadyRead(50);
            while (child.canReadLine())
                lines << QString::fromUtf8(child.readLine()).trimmed();
            if (!sinceLockGone.isValid() && lines.contains(QStringLiteral("lock gone")))
                sinceLockGone.start();
        }
        if (sinceLockGone.isValid())
            endedAfterLock = sinceLockGone.elapsed();
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        lines << QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QString seen = lines.join(u", ");
        QVERIFY2(lines.contains(QStringLiteral("lock gone")), qPrintable("the end's wait was not reached: " + seen));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Nothing opens during the end, and the end follows the save.
        QVERIFY2(lines.filter(QStringLiteral("shown=")).isEmpty(), qPrintable(seen));
        QVERIFY2(endedAfterLock >= 0 && endedAfterLock < 8000,
                 qPrintable(QStringLiteral("the process ended %1 ms after the lock went").arg(endedAfterLock)));
        // Her drill is in her file, once; no lock and no temporary is left.
        PupilFileFormat::PupilData disk;
        QCOMPARE(PupilFileFormat::readFile(ann, disk), PupilFileFormat::ReadResult::Ok);
        int rows = 0;
        for (const PupilFileFormat::HistoryRow &row : disk.history)
            rows += row.test == QLatin1String("Spring") && row.percent == QLatin1String("67") ? 1 : 0;
        QCOMPARE(rows, 1);
        QCOMPARE(QDir(support + "/Pupils/Blue").entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Ann.qvp", "Ben.qvp"}));
    }
};

int main(int argc, char *argv[])
{
    const QString which = qEnvironmentVariable(kChildVar);
    if (!which.isEmpty())
        return runChild(argc, argv, which, qEnvironmentVariableIntValue(kLockVar));
    TestEnv::prepare();
    QV_TEST_RUN(QApplication, TestEndWait);
}

#include "tst_endwait.moc"
