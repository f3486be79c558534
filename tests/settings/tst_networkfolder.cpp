// The Create Network command end to end: the information window, the folder dialog, the
// thread that moves the data, the result and the switch to network mode, on real folders in
// the test's own home.
#include "../shell/dialogdriver.h"
#include "../shell/settingsfixture.h"
#include "mainwindow/mainwindow.h"
#include "platform/coopthread.h"
#include "platform/textfile.h"
#include "settings/networkfolder.h"
#include "shell/datafolders.h"
#include "shell/install.h"
#include "shell/module1.h"
#include "shell/startupconfig.h"
#include "speech/speechchannel.h"
#include "labelfit.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <memory>

#include <filesystem>

namespace
{
// Drives the Create Network command through its own windows and compares the files, the link, the
// record and the mode flags it leaves behind. runCommand() queues the answers to the windows,
// starts the menu action and keeps events running until the worker thread object is gone. Messages
// arrive through hooks that init() points at the notices and statuses lists. A second group lays
// out the record and half-moved folders by hand and calls finishCutOffRun() as a start-up would.
// The last cases check the folder comparison and the path test alone.
const QString kAlready =
    "The \"Quorvel Network\" folder already exists in this location. Remove this folder or "
    "choose a different location.";
const QString kInside =
    "The \"Quorvel Network\" folder cannot be created in the Quorvel folder. Try again using a different "
    "location.";
const QString kError = "There was an error creating the network folder.";

QString support()
{
    return Module1::QVPrefsFolder();
}

// Makes the parent folders as needed and replaces a file that is there, which the "truncate" and
// "alter" cases rely on. A failed check in here leaves this helper but not the calling test, which
// goes on with the failure already recorded.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file and
// an empty one look different in a failed comparison. Opening follows links, so the tests can also
// read the data through the network link.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray audioBytes()
{
    // The bytes wrap at 256: i = 36 gives 252 and i = 37 gives 259, stored as 3. As 7 is odd, the
    // pattern runs through every byte value before it repeats, zero, CR and LF included, so a copy
    // that treated the file as text would show up.
    QByteArray b;
    for (int i = 0; i < 5000; ++i)
        b.append(char(i * 7));
    return b;
}

// The local data every case starts from.
void makeLocalData()
{
    // Needs an emptied support folder, because creating the link below throws if it is already
    // there. init() resets the settings first for this reason.
    const QString s = support();
    writeBytes(s + "/Pupils/Blue/Tom.qvp", "pupil Tom\r");
    writeBytes(s + "/Pupils/.DS_Store", "finder junk");
    writeBytes(s + "/Tests/Spring.txt", "cat\r");
    writeBytes(s + "/Tests/Animals/Cat.txt", "kitten\r");
    // The target is relative to the link's own folder, so Zoo still leads to Cat.txt after Tests
    // has moved as a whole. A copy that followed the link would leave a plain folder, which the
    // isSymLink checks notice.
    std::filesystem::create_directory_symlink("Animals", (s + "/Tests/Zoo").toStdString());
    writeBytes(s + "/Audio/cat.wav", audioBytes());
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// A run's record as the run writes it, for the network folder nf.
QByteArray recordText(const QString &nf, const QString &action, const QString &pupils, const QString &tests,
                      const QString &audio, const QString &previousLink = QString())
{
    // Used both ways: compared byte for byte with what a run wrote, and written to disk as the
    // input of the recovery cases. The order of the lines, the tabs and the line ends therefore
    // all count. Without an earlier link the Link line is still there, with nothing after its tab.
    const QString s = support();
    return QString("Network\t" + nf + "\nLink\t" + previousLink + "\nAction\t" + action + "\n" +
                   "Pupils\t" + pupils + "\nPupils from\t" + s + "/Pupils\nPupils to\t" + nf + "/Pupils\n" +
                   "Tests\t" + tests + "\nTests from\t" + s + "/Tests\nTests to\t" + nf + "/Tests\n" +
                   "Audio\t" + audio + "\nAudio from\t" + s + "/Audio\nAudio to\t" + nf + "/Audio\n")
        .toUtf8();
}

// Goes by the thread object, a child of the application, and not by its running state: the run
// counts as over when that object has been deleted.
bool threadRunning()
{
    return !qApp->findChildren<NetworkFolderThread *>().isEmpty();
}

// The introduction and the result are the same window class, so the text is what tells them apart:
// the introduction starts with "This creates".
QString labelText(QWidget *w)
{
    return w->findChild<QLabel *>("StaticText1")->text();
}
} // namespace

// The cases share one process, one main window and one home folder. init() therefore has to
// rebuild the folders, the hooks and the mode flags before each case, and cleanup() closes the
// windows a failed case left open.
class TestNetworkFolder : public QObject
{
    Q_OBJECT
    QStringList notices;
    // The progress text at the moment of each notice, which shows the step a run had reached when
    // it failed. It gets no entry when no progress window exists, so it can be shorter than
    // notices.
    QStringList statuses;
    // The folder that plays the server, in its canonical form; runs make their network folder
    // inside it.
    QString target;

    // Runs the command: OK on the introduction, then the folder dialog answered with folder
    // (cancelled when empty); returns when the thread has ended.
    void runCommand(const QString &folder)
    {
        // Both answers are registered before the menu action, since the windows open in the course
        // of it and of the run that follows.
        DialogDriver::whenShown<CreateNetInfo>([](CreateNetInfo *d) {
            QVERIFY(labelText(d).startsWith("This creates"));
            d->PushButton1_Action();
        });
        bool timedOut = false;
        DialogDriver::whenShown<QFileDialog>(
            [folder](QFileDialog *d) {
                if (folder.isEmpty()) {
                    d->reject();
                    return;
                }
                d->setDirectory(folder);
                // QFileDialog declares accept() protected, while QDialog has it public. The call
                // through the base class is still virtual, so the file dialog's own version runs.
                static_cast<QDialog *>(d)->accept(); // the dialog's own accept checks the folder
            },
            &timedOut, QString(), 30000);
        MainWindow::shared()->_CreateNetworkMenu_Action();
        // Waiting here keeps the event loop turning, which the progress window, the status timers
        // and the dialog answers need. It also means that locals captured by reference in a
        // callback are still alive while the run lasts.
        QVERIFY(TestEnv::waitFor([] { return !threadRunning(); }, 60000));
        QVERIFY(!timedOut);
        QVERIFY(!NetMoveModal::exists());
    }

    // Runs act once, on the main loop, when the progress window shows status.
    void whenStatus(const QString &status, std::function<void()> act)
    {
        // A zero interval looks at the progress text on each turn of the event loop, so a step is
        // noticed even when it is short. The text has to match whole, with its full stop, as in
        // "Moving Tests.".
        auto *timer = new QTimer(this);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, this, [timer, status, act] {
            if (NetMoveModal::exists() && NetMoveModal::shared()->StaticText1->text() == status) {
                // Stopped before act runs, so that an act which itself lets events through is not
                // started a second time.
                timer->stop();
                timer->deleteLater();
                act();
            }
        });
        timer->start();
    }

    void expectLocalDataWhole()
    {
        // Looks at one file from each of the three folders. Spring.txt and the Zoo link are not
        // covered, so tests that care about them check them separately.
        const QString s = support();
        QCOMPARE(bytesOf(s + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QCOMPARE(bytesOf(s + "/Tests/Animals/Cat.txt"), QByteArray("kitten\r"));
        QCOMPARE(bytesOf(s + "/Audio/cat.wav"), audioBytes());
    }

private Q_SLOTS:
    void initTestCase()
    {
        Module1::sc = new SpeechChannel();
        Module1::QuitWindowClose = true;
        MainWindow::shared();
    }

    void init()
    {
        // The order matters: the reset comes before makeLocalData(), which needs an empty place,
        // and resetHooks() before the hooks below, which it would otherwise remove.
        SettingsFixture::reset();
        Module1::TeacherMode = true; // no password asked
        Module1::nf.clear();
        notices.clear();
        statuses.clear();
        SettingsUi::resetHooks();
        SettingsUi::hooks().notice = [this](const QString &t) {
            // The text is kept instead of shown, so no message window waits for an answer and the
            // test can compare the exact words.
            notices << t;
            if (NetMoveModal::exists())
                statuses << NetMoveModal::shared()->StaticText1->text();
        };
        // The run's failures are said modal over the main window, whose command it is, once the
        // run's progress window has gone.
        SettingsUi::hooks().failure = [this](const QString &t, QWidget *window) {
            // Passes the text on to the notice hook, so a failure also lands in notices and
            // statuses. The markers added below are extra entries: a failure said over the wrong
            // window makes two notices, and the tests that expect one fail. The progress window
            // may still exist at this point, which is how statuses gets its entry, but it must no
            // longer be visible.
            SettingsUi::hooks().notice(t);
            if (window != MainWindow::shared())
                notices << QStringLiteral("<not over the main window>");
            if (NetMoveModal::exists() && NetMoveModal::shared()->isVisible())
                notices << QStringLiteral("<the progress window still up>");
        };
        target = TestEnv::home() + "/server";
        // A network folder left by the case before would make the next run refuse with kAlready.
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        // Asked for after mkpath(), because canonicalFilePath() gives an empty string for a path
        // that does not exist. The tests compare link targets and record lines as text, so a home
        // reached through a link would otherwise give two spellings of one folder.
        target = QFileInfo(target).canonicalFilePath();
        makeLocalData();
        MainWindow::shared()->LoadPupilLabel->clear();
    }

    void cleanup()
    {
        // A case that stops at a failed check skips its own closing steps, and a window left open
        // would meet the next case. The wait afterwards lets the queued events of the closing run.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->reject();
        QTest::qWait(0);
    }

    void successMovesTheDataAndOkSwitchesToNetwork()
    {
        // An old link (to a folder that is gone) is replaced.
        std::filesystem::create_directory_symlink("/nonexistent/old",
                                                  DataFolders::networkLinkPath().toStdString());
        // While the folders move, the record says what goes where and how far the run is.
        QByteArray recordWhileMoving;
        // The record is read while Tests is on its way, so the expected text has Pupils "Moved",
        // Tests "Moving" and Audio "Waiting". Its Link line holds the target of the old link,
        // which an undo needs to put that link back.
        whenStatus("Moving Tests.", [&] { recordWhileMoving = bytesOf(NetworkSetup::recordPath()); });
        runCommand(target);
        QCOMPARE(notices, QStringList());
        const QString nf = target + "/Quorvel Network";
        QCOMPARE(Module1::nf, nf);
        QCOMPARE(recordWhileMoving, recordText(nf, "Create", "Moved", "Moving", "Waiting", "/nonexistent/old"));

        // Everything moved, byte for byte; the Finder's junk left behind, links as links.
        QCOMPARE(bytesOf(nf + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QVERIFY(!QFileInfo::exists(nf + "/Pupils/.DS_Store"));
        QCOMPARE(bytesOf(nf + "/Tests/Spring.txt"), QByteArray("cat\r"));
        QCOMPARE(bytesOf(nf + "/Tests/Animals/Cat.txt"), QByteArray("kitten\r"));
        // Both checks are needed: the first shows that Zoo is still a link and not a copied
        // folder, the next that it leads to the moved Animals.
        QVERIFY(QFileInfo(nf + "/Tests/Zoo").isSymLink());
        QCOMPARE(bytesOf(nf + "/Tests/Zoo/Cat.txt"), QByteArray("kitten\r"));
        QCOMPARE(bytesOf(nf + "/Audio/cat.wav"), audioBytes());
        for (const char *name : {"Pupils", "Tests", "Audio"})
            QVERIFY2(!QFileInfo::exists(support() + u'/' + name), name);
        // The link and network mode come with the run, before the result is read.
        QVERIFY(QFileInfo(DataFolders::networkLinkPath()).isSymLink());
        QCOMPARE(DataFolders::followNetworkLink(), nf);
        QVERIFY(Module1::NetworkActive);
        // The record is gone once the run is settled. If it stayed, the next start would take this
        // finished run for one that was cut off.
        QVERIFY(!QFileInfo::exists(NetworkSetup::recordPath()));

        CreateNetInfo *result = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            result = DialogDriver::visibleWindow<CreateNetInfo>();
            return result != nullptr;
        }));
        QCOMPARE(labelText(result), CreateNetInfo::resultText());
        // The real folders by their names, the support folder by its place.
        const QString shownSupport = "~/" + QDir::home().relativeFilePath(support());
        QVERIFY2(labelText(result).contains("copy the \"Quorvel\" folder (" + shownSupport + ") to your other computers."),
                 qPrintable(labelText(result)));
        QVERIFY(labelText(result).contains("from the \"Quorvel\" folder and move the \"Tests\", \"Pupils\" and "
                                           "\"Audio\" folders back into it."));
        QVERIFY2(LabelFit::clipped(result).isEmpty(), qPrintable(LabelFit::clipped(result).join("; ")));

        result->PushButton1_Action();
        // exists() is asked first, so shared() is called only for a window that is there; a hidden
        // window passes as well as a deleted one.
        QVERIFY(!CreateNetInfo::exists() || !CreateNetInfo::shared()->isVisible());
        QVERIFY(Module1::NetworkActive);
        QCOMPARE(Module1::NetworkFolder, nf);
        QCOMPARE(DataFolders::followNetworkLink(), nf);
        QVERIFY(QFileInfo(nf + "/Quorvel Preferences").isFile());
        QCOMPARE(Module1::NetActiveFol(true), nf + "/Pupils");
        QCOMPARE(Module1::NetActiveFol(false), nf + "/Tests");
        QVERIFY(MainWindow::shared()->windowTitle().endsWith(" : Network"));
        QCOMPARE(notices, QStringList());
        QDir(support()).removeRecursively();
    }

    // While the folders move, the progress window stays and the command cannot start again:
    // the run, held before it moves Tests, ends as one whole run whatever was tried meanwhile.
    void commandsDuringTheMoves_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close request") << "close";
        QTest::newRow("Create Network again") << "again";
    }
    void commandsDuringTheMoves()
    {
        QFETCH(QString, command);
        bool held = false;
        bool released = false;
        // The hook is called with the folder's name before that folder moves. Pupils goes straight
        // through; at Tests the run waits in Fibers::waitUntil, which has to let the main loop go
        // on, since the script timer below is what sets released.
        NetworkSetup::setBeforeMoveForTests([&](const QString &folder) {
            if (folder != "Tests")
                return;
            held = true;
            Fibers::waitUntil([&] { return released; }, 20);
        });
        // The hook holds references to locals of this test, so it must be taken out however the
        // test ends, an early return from a failed check included. Declared after held and
        // released, the guard is destroyed before them.
        const auto unhook = qScopeGuard([] { NetworkSetup::setBeforeMoveForTests(nullptr); });
        QByteArray recordWhileHeld;
        // The steps of the script: 0 waits until the run is held, 1 has tried the command and
        // counts 30 polls of 10 ms, about 300 ms for a wrong reaction to show, and 2 has let the
        // run go on.
        int phase = 0;
        int polls = 0;
        bool windowStayed = false;
        int introductions = 0;
        QTimer script;
        script.setInterval(10);
        // The windows are answered only from phase 1 on. Before that they belong to the wanted
        // run, which runCommand() answers, and counting its introduction would spoil the check
        // that introductions stays 0.
        connect(&script, &QTimer::timeout, this, [&] {
            // A second run, should one start, is answered as the teacher would.
            if (auto *info = DialogDriver::visibleWindow<CreateNetInfo>();
                phase > 0 && info && labelText(info).startsWith("This creates")) {
                ++introductions;
                info->PushButton1_Action();
            }
            if (auto *dialog = DialogDriver::visibleWindow<QFileDialog>(); phase > 0 && dialog) {
                dialog->setDirectory(target);
                static_cast<QDialog *>(dialog)->accept();
            }
            if (phase == 0 && held) {
                // Set before the command is tried: the command may let events through, and this
                // timer would then enter phase 0 again and try it twice.
                phase = 1;
                recordWhileHeld = bytesOf(NetworkSetup::recordPath());
                if (command == "escape")
                    QTest::keyClick(NetMoveModal::shared(), Qt::Key_Escape);
                else if (command == "close")
                    NetMoveModal::shared()->close();
                else
                    MainWindow::shared()->_CreateNetworkMenu_Action();
            } else if (phase == 1 && ++polls == 30) {
                // The result is stored, not checked here, so that the run is released in either
                // case. A failed check at this point would leave the run held until the waits gave
                // up.
                windowStayed = NetMoveModal::exists() && NetMoveModal::shared()->isVisible() &&
                               NetMoveModal::shared()->StaticText1->text() == "Moving Tests.";
                phase = 2;
                released = true;
            }
        });
        script.start();
        runCommand(target);
        script.stop();
        // Shows that the script got to its end. Without a hold the command would never have been
        // tried, and the checks below would pass for an ordinary run.
        QCOMPARE(phase, 2);
        QVERIFY2(windowStayed, "the progress window went while the folders moved");
        const QString nf = target + "/Quorvel Network";
        // The run is held before the move itself, so Tests is still "Waiting" in the record
        // although the progress window already reads "Moving Tests.".
        QCOMPARE(recordWhileHeld, recordText(nf, "Create", "Moved", "Waiting", "Waiting"));
        QCOMPARE(notices, QStringList());
        QCOMPARE(introductions, 0);
        QVERIFY(Module1::NetworkActive);
        QCOMPARE(DataFolders::followNetworkLink(), nf);
        QVERIFY(!QFileInfo::exists(NetworkSetup::recordPath()));
        QCOMPARE(bytesOf(nf + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QCOMPARE(bytesOf(nf + "/Tests/Animals/Cat.txt"), QByteArray("kitten\r"));
        QCOMPARE(bytesOf(nf + "/Audio/cat.wav"), audioBytes());
        for (const char *name : {"Pupils", "Tests", "Audio"})
            QVERIFY2(!QFileInfo::exists(support() + u'/' + name), name);
        CreateNetInfo *result = nullptr;
        QVERIFY(TestEnv::waitFor([&] { return (result = DialogDriver::visibleWindow<CreateNetInfo>()) != nullptr; }));
        QCOMPARE(labelText(result), CreateNetInfo::resultText());
        result->PushButton1_Action();
        QDir(support()).removeRecursively();
    }

    void cancelledFolderDialogOnlyUnloadsThePupil()
    {
        MainWindow *w = MainWindow::shared();
        // Tom's own file, a pupil file: the unload saves him into it.
        const QString tom = support() + "/Pupils/Blue/Tom.qvp";
        // Just a header of 32 bytes. After the run the file must be larger than 40 bytes, which it
        // can only be if the unload wrote the pupil into it.
        writeBytes(tom, "Quorvel 3.5 Pupil File Format2|\r");
        w->LoadPupilLabel->setText("Tom");
        Module1::PupilFile = tom;
        runCommand(QString());
        QVERIFY(bytesOf(tom).size() > 40);
        QVERIFY(w->LoadPupilLabel->text().isEmpty());
        QVERIFY(Module1::PupilFile.isEmpty());
        QVERIFY(Module1::nf.isEmpty());
        QCOMPARE(notices, QStringList());
        QVERIFY(!CreateNetInfo::exists());
        QVERIFY(QFileInfo(support() + "/Tests/Spring.txt").isFile());
        // Cancelling comes before anything is made on the server, so the folder must be as empty
        // as init() left it.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder already there") << "folder" << kAlready;
        QTest::newRow("link already there") << "link" << kAlready;
        QTest::newRow("the support folder") << "support" << kInside;
        QTest::newRow("inside the support folder") << "inside" << kInside;
        // Only the start of this message is given, which is why the test compares with startsWith.
        QTest::newRow("link place taken")
            << "taken" << QString("The \"Quorvel Network\" link cannot be made");
    }

    // Refused before anything moves: the data stays where it was.
    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        QString chosen = target;
        if (situation == "folder")
            QVERIFY(QDir().mkpath(target + "/Quorvel Network"));
        if (situation == "link") {
            QVERIFY(QDir().mkpath(target + "/elsewhere"));
            // A relative link to a folder beside it: the name is taken even though no folder of
            // that name was made.
            std::filesystem::create_directory_symlink("elsewhere",
                                                      (target + "/Quorvel Network").toStdString());
        }
        if (situation == "support")
            chosen = support();
        if (situation == "inside")
            chosen = support() + "/Tests/Animals";
        // A folder stands where the link would go. It is there before the run starts, so the run
        // can refuse before moving anything; linkThatCannotBeMadeMovesTheDataBack() covers the
        // place being taken later.
        if (situation == "taken")
            QVERIFY(QDir().mkpath(DataFolders::networkLinkPath()));
        runCommand(chosen);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().startsWith(message), qPrintable(notices.first()));
        // The refusal must come in the first step. A status such as "Moving Pupils." would mean
        // that data had already been touched.
        QCOMPARE(statuses, QStringList{"Creating folder."});
        expectLocalDataWhole();
        QVERIFY(!CreateNetInfo::exists());
        QVERIFY(!Module1::NetworkActive);
        // In the two cases left out the test itself put something of that name there, so its
        // presence says nothing about the run.
        if (situation != "folder" && situation != "link")
            QVERIFY(!QFileInfo::exists(target + "/Quorvel Network"));
    }

    void unwritableTargetLeavesEverything()
    {
        // Nothing can be made in /sys, not even by root (and it lists no file the dialog would read).
        runCommand("/sys");
        QCOMPARE(notices, QStringList{kError});
        expectLocalDataWhole();
        QVERIFY(!Module1::NetworkActive);
        QVERIFY(!QFileInfo(DataFolders::networkLinkPath()).isSymLink());
        QVERIFY(!CreateNetInfo::exists());
    }

    void incompleteCopyKeepsTheSource()
    {
        // A test file too big to be written while the limit holds: the Tests copy comes out short.
        writeBytes(support() + "/Tests/Big.txt", QByteArray(256 * 1024, 'x'));
        {
            // The limit is 65,536 bytes and Big.txt has 262,144, while the audio file has 5,000,
            // so Big.txt is the one file that cannot be written. The block ends before the checks,
            // and with it the limit, but the way back of the Pupils still runs under it.
            FileSizeLimit limit(64 * 1024);
            runCommand(target);
        }
        QCOMPARE(notices, QStringList{kError});
        QCOMPARE(statuses, QStringList{"Moving Tests."});
        const QString nf = target + "/Quorvel Network";
        // The Pupils went over whole and came back: without a link nothing may stay on the server.
        // The Tests stay where they were, all of them.
        QCOMPARE(bytesOf(support() + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QVERIFY(!QFileInfo::exists(nf));
        QVERIFY(!QFileInfo(DataFolders::networkLinkPath()).isSymLink());
        QVERIFY(!QFileInfo::exists(NetworkSetup::recordPath()));
        QCOMPARE(bytesOf(support() + "/Tests/Big.txt"), QByteArray(256 * 1024, 'x'));
        QCOMPARE(bytesOf(support() + "/Tests/Spring.txt"), QByteArray("cat\r"));
        QCOMPARE(bytesOf(support() + "/Audio/cat.wav"), audioBytes());
        QVERIFY(!CreateNetInfo::exists());
        QVERIFY(!Module1::NetworkActive);
    }

    // The link cannot be made after the moves (something took its place while they ran): the data
    // goes back where it was, checked whole, and network mode stays off.
    void linkThatCannotBeMadeMovesTheDataBack_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("a file in the link's place") << "file";
        QTest::newRow("a folder in the link's place") << "folder";
    }
    void linkThatCannotBeMadeMovesTheDataBack()
    {
        QFETCH(QString, blocker);
        const QString place = DataFolders::networkLinkPath();
        // The place is taken only once the moves are under way. Taken earlier, it would be found
        // by the check at the start, and the run would refuse without moving anything.
        whenStatus("Moving Tests.", [&] {
            if (blocker == "file")
                writeBytes(place, "in the way");
            else
                writeBytes(place + "/note.txt", "a folder of the teacher's");
        });
        runCommand(target);
        const QString nf = target + "/Quorvel Network";
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains("network mode stays off"), qPrintable(notices.first()));
        QVERIFY2(notices.first().contains("moved back"), qPrintable(notices.first()));
        QVERIFY(!CreateNetInfo::exists());
        QVERIFY(!Module1::NetworkActive);
        QVERIFY(Module1::NetworkFolder.isEmpty());
        QVERIFY(!QFileInfo(place).isSymLink());
        if (blocker == "file")
            QCOMPARE(bytesOf(place), QByteArray("in the way"));
        else
            QCOMPARE(bytesOf(place + "/note.txt"), QByteArray("a folder of the teacher's"));
        // Everything is where it was, byte for byte, links as links; nothing is left on the server.
        expectLocalDataWhole();
        const QString s = support();
        QCOMPARE(bytesOf(s + "/Tests/Spring.txt"), QByteArray("cat\r"));
        QVERIFY(QFileInfo(s + "/Tests/Zoo").isSymLink());
        QCOMPARE(bytesOf(s + "/Tests/Zoo/Cat.txt"), QByteArray("kitten\r"));
        QVERIFY(!QFileInfo::exists(nf));
        QVERIFY(!QFileInfo::exists(NetworkSetup::recordPath()));
        // With network mode off the pupil folder in use must be the local one again, where the
        // data has just been put back.
        QCOMPARE(Module1::NetActiveFol(true), s + "/Pupils");
        // One call removes the folder and the other the file, so the place is free again whichever
        // blocker the row used.
        QDir(place).removeRecursively();
        QFile::remove(place);
    }

    // A folder that cannot go back whole stays whole where it was moved to, and the teacher is
    // told where; the others go back. The record stays for the next start.
    void dataThatCannotGoBackStaysWhole()
    {
        const QByteArray big(256 * 1024, 'x');
        writeBytes(support() + "/Tests/Big.txt", big);
        // Held by pointer because the limit starts inside the callback and has to last beyond it,
        // through the way back. It is lifted before the checks.
        std::unique_ptr<FileSizeLimit> limit;
        // By this status Tests has moved whole, Big.txt included, so the limit cannot spoil the
        // way there. On the way back 262,144 bytes do not fit under 65,536, and Tests stays on the
        // server; Pupils and the 5,000 bytes of audio fit and go home.
        whenStatus("Moving Audio.", [&] {
            writeBytes(DataFolders::networkLinkPath(), "in the way");
            limit = std::make_unique<FileSizeLimit>(64 * 1024); // the big test cannot be written back
        });
        runCommand(target);
        limit.reset();
        const QString nf = target + "/Quorvel Network";
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains("network mode stays off"), qPrintable(notices.first()));
        QVERIFY2(notices.first().contains("Not all of the data could be moved back"),
                 qPrintable(notices.first()));
        QVERIFY2(notices.first().contains(nf), qPrintable(notices.first()));
        QVERIFY(!Module1::NetworkActive);
        QCOMPARE(bytesOf(nf + "/Tests/Big.txt"), big);
        QCOMPARE(bytesOf(nf + "/Tests/Spring.txt"), QByteArray("cat\r"));
        QCOMPARE(bytesOf(support() + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QCOMPARE(bytesOf(support() + "/Audio/cat.wav"), audioBytes());
        QVERIFY(!QFileInfo::exists(nf + "/Pupils"));
        QVERIFY(!QFileInfo::exists(nf + "/Audio"));
        // The record is the next start's only account of what is still on the server, so it must
        // outlast an undo that was not completed.
        QVERIFY(QFileInfo::exists(NetworkSetup::recordPath()));
    }

    // The result window only reports: the link and network mode are in place while it is up, and
    // whatever happens to the support folder then, and however it is closed, the data stays
    // reachable.
    void resultWindowOnlyReports_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("supportUnwritable");
        QTest::newRow("OK") << "ok" << false;
        QTest::newRow("close box") << "close" << false;
        QTest::newRow("OK, support folder unwritable") << "ok" << true;
        QTest::newRow("close box, support folder unwritable") << "close" << true;
    }
    void resultWindowOnlyReports()
    {
        QFETCH(QString, close);
        QFETCH(bool, supportUnwritable);
        runCommand(target);
        QCOMPARE(notices, QStringList());
        const QString nf = target + "/Quorvel Network";
        CreateNetInfo *result = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            result = DialogDriver::visibleWindow<CreateNetInfo>();
            return result != nullptr;
        }));
        // Nothing can be made in the support folder while the window is up (tests run as root,
        // so a file stands in its place).
        const QString s = support();
        const QString aside = s + " aside";
        if (supportUnwritable) {
            // Renaming keeps the folder's contents, which are put back under the same name once
            // the window has gone. The checks after that need the folder in its place.
            QVERIFY(QDir().rename(s, aside));
            writeBytes(s, "not a folder");
        }
        if (close == "ok")
            result->PushButton1_Action();
        else
            result->close();
        // Tried repeatedly, since the window may be deleted only after events have run.
        QTRY_VERIFY(!CreateNetInfo::exists());
        if (supportUnwritable) {
            QVERIFY(QFile::remove(s));
            QVERIFY(QDir().rename(aside, s));
        }
        QCOMPARE(notices, QStringList());
        QVERIFY(Module1::NetworkActive);
        QCOMPARE(Module1::NetworkFolder, nf);
        QCOMPARE(DataFolders::followNetworkLink(), nf);
        // Read through the link and not through nf, so the check covers the link as well as the
        // data behind it.
        QCOMPARE(bytesOf(DataFolders::networkLinkPath() + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QCOMPARE(bytesOf(DataFolders::networkLinkPath() + "/Tests/Animals/Cat.txt"), QByteArray("kitten\r"));
        QCOMPARE(bytesOf(DataFolders::networkLinkPath() + "/Audio/cat.wav"), audioBytes());
        QVERIFY(QFileInfo(nf + "/Quorvel Preferences").isFile());
        QVERIFY(!QFileInfo::exists(NetworkSetup::recordPath()));
        QVERIFY(!QFileInfo::exists(s + "/Pupils"));
    }

    // A record left by an earlier run that the start could not settle is never overwritten.
    void unsettledEarlierRunIsNamed()
    {
        // Nothing is made at this path, so the record speaks of a network folder that is not
        // there. The new run must name that folder and stop, leaving the old record byte for byte
        // as it was.
        const QString earlier = TestEnv::home() + "/old server/Quorvel Network";
        writeBytes(NetworkSetup::recordPath(), recordText(earlier, "Create", "Moved", "Waiting", "Waiting"));
        runCommand(target);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(quoted(earlier)), qPrintable(notices.first()));
        QVERIFY(!QFileInfo::exists(target + "/Quorvel Network"));
        expectLocalDataWhole();
        QCOMPARE(bytesOf(NetworkSetup::recordPath()),
                 recordText(earlier, "Create", "Moved", "Waiting", "Waiting"));
    }

    // ---- A run cut off: the next start finishes or undoes it ----

    void cutOffRunAtStartUp_data()
    {
        // situation decides what is put on disk, while action and states decide what the record
        // claims. They are separate because a cut-off can leave the two out of step, and the
        // outcome depends on both.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("states"); // Pupils, Tests, Audio in the record
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("told");

        using R = NetworkSetup::Recovery;
        const QStringList waiting{"Waiting", "Waiting", "Waiting"};
        const QStringList moved{"Moved", "Moved", "Moved"};
        QTest::newRow("cut off before the folder was made")
            << "nothing" << "Create" << waiting << int(R::Undone) << "undone";
        QTest::newRow("folder made, nothing moved")
            << "folder" << "Create" << waiting << int(R::Undone) << "undone";
        QTest::newRow("Pupils copy cut short")
            << "pupils part" << "Create" << QStringList{"Moving", "Waiting", "Waiting"} << int(R::Undone) << "undone";
        QTest::newRow("Pupils copied, source not yet deleted")
            << "pupils copied" << "Create" << QStringList{"Moving", "Waiting", "Waiting"} << int(R::Undone)
            << "undone";
        // Half of the source is gone, but Tests and Audio have not left yet, so the run is undone
        // and the missing pupil comes back from the server's copy. Compare "Audio source half
        // deleted", where the last folder is whole on the server and the run is finished instead.
        QTest::newRow("Pupils source half deleted")
            << "pupils half deleted" << "Create" << QStringList{"Moving", "Waiting", "Waiting"} << int(R::Undone)
            << "undone";
        QTest::newRow("Tests under way after the Pupils")
            << "tests part" << "Create" << QStringList{"Moved", "Moving", "Waiting"} << int(R::Undone) << "undone";
        QTest::newRow("every folder moved, no link")
            << "all moved" << "Create" << moved << int(R::Finished) << "finished";
        QTest::newRow("Audio source half deleted")
            << "audio half deleted" << "Create" << QStringList{"Moved", "Moved", "Moving"} << int(R::Finished)
            << "finished";
        // The record still says "Moving" for all three although each has arrived and its source is
        // gone. The expected result is a finished run, so the folders themselves must be looked
        // at, not just the words.
        QTest::newRow("record behind the moves")
            << "all moved" << "Create" << QStringList{"Moving", "Moving", "Moving"} << int(R::Finished)
            << "finished";
        QTest::newRow("link made, record not yet removed")
            << "linked" << "Create" << moved << int(R::Finished) << "finished";
        QTest::newRow("undo cut off while the Tests went back")
            << "undo tests part" << "Undo" << QStringList{"Moved", "Moved", "Waiting"} << int(R::Undone)
            << "undone";
        // Undo is obeyed even with everything moved and the link in place, while the same folders
        // under "Create" count as finished.
        QTest::newRow("undo after the link was made: the link before comes back")
            << "linked undo" << "Undo" << moved << int(R::Undone) << "undone";
        QTest::newRow("something in the link's place")
            << "link blocked" << "Create" << moved << int(R::Undone) << "undone";
        // Ann is on the server alone and Sam in the support folder alone, so deleting either copy
        // would lose a pupil.
        QTest::newRow("both copies hold something of their own")
            << "both differ" << "Create" << QStringList{"Moving", "Waiting", "Waiting"} << int(R::Incomplete)
            << "Not all of the data could be moved back";
        QTest::newRow("server not reachable")
            << "unreachable" << "Create" << QStringList{"Moved", "Waiting", "Waiting"} << int(R::Unreachable)
            << "cannot be reached";
        QTest::newRow("record damaged")
            << "damaged" << "Create" << waiting << int(R::Unreadable) << "cannot be read";
    }

    void cutOffRunAtStartUp()
    {
        QFETCH(QString, situation);
        QFETCH(QString, action);
        QFETCH(QStringList, states);
        QFETCH(int, outcome);
        QFETCH(QString, told);
        using R = NetworkSetup::Recovery;
        const QString s = support();
        const QString nf = target + "/Quorvel Network";
        // Copies and deletes with the program's own helpers, so the folders look as a run leaves
        // them, with the Finder's junk not copied.
        auto copy = [&](const QString &name) { Module1::CopyAnything(s + u'/' + name, nf + u'/' + name); };
        auto move = [&](const QString &name) {
            copy(name);
            Module1::DeleteAnything(s + u'/' + name);
        };
        const QString oldLink = situation == "linked undo" ? "/nonexistent/old" : "";
        const QByteArray record = recordText(nf, action, states.at(0), states.at(1), states.at(2), oldLink);
        // The damaged record stops after its first line and names a place that has nothing to do
        // with this case, so nothing can be concluded from it.
        writeBytes(NetworkSetup::recordPath(), situation == "damaged" ? QByteArray("Network\tsomewhere\n") : record);
        // Left out where the run was cut off before making the folder, and for the damaged record,
        // where the data at home is to stay untouched.
        if (situation != "nothing" && situation != "damaged")
            QVERIFY(QDir().mkdir(nf));
        if (situation == "pupils part") {
            // The copy made the folders and was in the middle of the pupil's file.
            QVERIFY(QDir().mkpath(nf + "/Pupils/Blue"));
            // The undo has to clear this unfinished file away too, since the network folder must
            // be gone afterwards.
            writeBytes(nf + "/Pupils/Blue/qt_temp.Xa12bc", "pupil");
        }
        if (situation == "pupils copied")
            copy("Pupils");
        if (situation == "pupils half deleted") {
            copy("Pupils");
            QVERIFY(QFile::remove(s + "/Pupils/Blue/Tom.qvp"));
        }
        if (situation == "tests part") {
            move("Pupils");
            writeBytes(nf + "/Tests/Spring.txt", "cat\r");
        }
        // "linked" and "linked undo" both begin with "linked", but "link blocked" does not and is
        // named by itself.
        if (situation == "all moved" || situation.startsWith("linked") || situation == "link blocked") {
            for (const char *name : {"Pupils", "Tests", "Audio"})
                move(name);
        }
        if (situation == "audio half deleted") {
            move("Pupils");
            move("Tests");
            copy("Audio");
            QVERIFY(QFile::remove(s + "/Audio/cat.wav"));
        }
        if (situation.startsWith("linked"))
            std::filesystem::create_directory_symlink(nf.toStdString(), DataFolders::networkLinkPath().toStdString());
        if (situation == "link blocked")
            writeBytes(DataFolders::networkLinkPath(), "in the way");
        if (situation == "undo tests part") {
            move("Pupils");
            move("Tests");
            // The server still holds all of Tests, and at home there is this one file. The undo
            // has to complete the folder at home, and the later checks look for Cat.txt and the
            // Zoo link there.
            writeBytes(s + "/Tests/Spring.txt", "cat\r"); // the way back had begun
        }
        if (situation == "both differ") {
            copy("Pupils");
            writeBytes(nf + "/Pupils/Blue/Ann.qvp", "pupil Ann\r");
            writeBytes(s + "/Pupils/Blue/Sam.qvp", "pupil Sam\r");
        }
        if (situation == "unreachable") {
            move("Pupils");
            // Renaming makes the recorded path vanish while the data lives on, as when a server is
            // not mounted. Recovery must not take the missing folder for lost or finished data.
            QVERIFY(QDir().rename(nf, target + "/unmounted"));
        }

        QCOMPARE(int(NetworkSetup::finishCutOffRun()), outcome);
        // One message for each recovery, whatever the outcome: none would hide what happened, and
        // two would mean that a step reported on its own.
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(told), qPrintable(notices.first()));
        // Where the data is: back in its place, or the network folder, or the record to look at.
        const QString where = situation == "damaged"        ? NetworkSetup::recordPath()
                              : outcome == int(R::Undone) ? "back to where it was, in " + quoted(s) + "."
                                                          : quoted(nf);
        QVERIFY2(notices.first().contains(where), qPrintable(notices.first()));

        if (outcome == int(R::Undone)) {
            expectLocalDataWhole();
            QCOMPARE(bytesOf(s + "/Tests/Spring.txt"), QByteArray("cat\r"));
            QVERIFY(QFileInfo(s + "/Tests/Zoo").isSymLink());
            QCOMPARE(bytesOf(s + "/Tests/Zoo/Cat.txt"), QByteArray("kitten\r"));
            QVERIFY(!QFileInfo::exists(nf));
            // An undo also restores the link: none if there was none before, or the earlier target
            // from the record's Link line. That target does not exist, so the link is compared by
            // its text and not by following it.
            if (oldLink.isEmpty())
                QVERIFY(!QFileInfo(DataFolders::networkLinkPath()).isSymLink());
            else
                QCOMPARE(QFileInfo(DataFolders::networkLinkPath()).symLinkTarget(), oldLink);
            QVERIFY(!QFileInfo::exists(NetworkSetup::recordPath()));
            if (situation == "link blocked")
                QCOMPARE(bytesOf(DataFolders::networkLinkPath()), QByteArray("in the way"));
        }
        if (outcome == int(R::Finished)) {
            QCOMPARE(DataFolders::followNetworkLink(), nf);
            const QString link = DataFolders::networkLinkPath();
            // Read through the link, since finishing the run includes making it when the cut-off
            // came before that.
            QCOMPARE(bytesOf(link + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
            QCOMPARE(bytesOf(link + "/Tests/Animals/Cat.txt"), QByteArray("kitten\r"));
            QCOMPARE(bytesOf(link + "/Audio/cat.wav"), audioBytes());
            for (const char *name : {"Pupils", "Tests", "Audio"})
                QVERIFY2(!QFileInfo::exists(s + u'/' + name), name);
            QVERIFY(!QFileInfo::exists(NetworkSetup::recordPath()));
        }
        if (outcome == int(R::Incomplete)) {
            // Neither copy is whole on its own: both stay, and so does the record.
            QCOMPARE(bytesOf(nf + "/Pupils/Blue/Ann.qvp"), QByteArray("pupil Ann\r"));
            QCOMPARE(bytesOf(s + "/Pupils/Blue/Sam.qvp"), QByteArray("pupil Sam\r"));
            QCOMPARE(bytesOf(s + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
            QVERIFY(QFileInfo::exists(NetworkSetup::recordPath()));
        }
        if (outcome == int(R::Unreachable)) {
            // Everything must be as it was: the moved Pupils in the renamed folder, Tests at home
            // and the record unchanged, so that a later start can settle the run when the server
            // is back.
            QCOMPARE(bytesOf(target + "/unmounted/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
            QCOMPARE(bytesOf(s + "/Tests/Spring.txt"), QByteArray("cat\r"));
            QCOMPARE(bytesOf(NetworkSetup::recordPath()), record);
        }
        if (outcome == int(R::Unreadable)) {
            expectLocalDataWhole();
            QCOMPARE(bytesOf(NetworkSetup::recordPath()), QByteArray("Network\tsomewhere\n"));
        }
        QCOMPARE(Module1::NetworkActive, false); // the start-up configuration switches it on
        // Removes the link itself and not the folder it leads to, or the file that blocked its
        // place, so that the next row starts with the place free.
        QFile::remove(DataFolders::networkLinkPath());
    }

    // A start with no record changes nothing and says nothing.
    void noRecordNoRecovery()
    {
        // The usual start: without a record the call has to return None and leave the hooks alone,
        // or each start would bring up a message.
        QCOMPARE(int(NetworkSetup::finishCutOffRun()), int(NetworkSetup::Recovery::None));
        QCOMPARE(notices, QStringList());
        expectLocalDataWhole();
    }

    // ---- Folder helpers ----

    void sameTreeNoticesWhatIsMissing_data()
    {
        // An empty change leaves the copy as it was made. The other rows alter one thing after
        // copying, so a wrong answer points to a single kind of difference.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("whole copy") << "" << true;
        QTest::newRow("file missing") << "remove" << false;
        QTest::newRow("file differs") << "alter" << false;
        QTest::newRow("file short") << "truncate" << false;
        QTest::newRow("link elsewhere") << "relink" << false;
        QTest::newRow("junk not copied") << "junk" << true;
    }

    void sameTreeNoticesWhatIsMissing()
    {
        QFETCH(QString, change);
        QFETCH(bool, same);
        const QString from = TestEnv::home() + "/tree";
        const QString to = TestEnv::home() + "/tree copy";
        // The two folders lie in the home folder and outlast a row, so a file altered by the row
        // before would otherwise still be there.
        QDir(from).removeRecursively();
        QDir(to).removeRecursively();
        writeBytes(from + "/a/b.txt", "hello");
        writeBytes(from + "/c.bin", audioBytes());
        std::filesystem::create_directory_symlink("a", (from + "/l").toStdString());
        Module1::CopyAnything(from, to);
        if (change == "remove")
            QFile::remove(to + "/a/b.txt");
        if (change == "alter")
            writeBytes(to + "/a/b.txt", "jello");
        // The first 100 of 5,000 bytes: what is there agrees, so the difference lies in the length
        // alone.
        if (change == "truncate")
            writeBytes(to + "/c.bin", audioBytes().left(100));
        if (change == "relink") {
            // The old link goes first, because creating a link where one exists throws. The new
            // one also leads to a folder, so the comparison has to look at the target and not just
            // at the kind of entry.
            QFile::remove(to + "/l");
            std::filesystem::create_directory_symlink("/tmp", (to + "/l").toStdString());
        }
        // Added to the source after copying, so the copy lacks it, as with the junk a run leaves
        // behind. Were this counted as a difference, a whole copy would be taken for an incomplete
        // one.
        if (change == "junk")
            writeBytes(from + "/.DS_Store", "junk");
        QCOMPARE(NetworkSetup::sameTree(from, to), same);
    }

    void insideTheSupportFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inside");
        QTest::newRow("itself") << "/h/.local/share/Quorvel/Quorvel Network" << true;
        QTest::newRow("deeper") << "/h/.local/share/Quorvel/Tests/Quorvel Network" << true;
        // Upper and lower case count as the same, so the folder is refused here although the
        // spelling differs.
        QTest::newRow("other case") << "/h/.local/share/QUORVEL/Quorvel Network" << true;
        // A plain comparison of beginnings would take this for inside, as the path starts with all
        // the letters of the support folder's. The match has to end at a folder boundary.
        QTest::newRow("similar name") << "/h/.local/share/Quorvel2/Quorvel Network" << false;
        QTest::newRow("elsewhere") << "/mnt/server/Quorvel Network" << false;
    }

    void insideTheSupportFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, inside);
        // The paths are just text here and are not created by the test, so the answer has to come
        // from the names and not from what is on disk.
        QCOMPARE(NetworkSetup::isInsideSupportFolder(folder, "/h/.local/share/Quorvel"), inside);
    }
};

QV_TEST_MAIN(TestNetworkFolder)
#include "tst_networkfolder.moc"
