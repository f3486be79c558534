// "Creating Network Folder" under a real window manager: Escape and the close box, given while
// the run moves the data, leave the window up until the run has ended, and the run ends whole.
#include "../shell/settingsfixture.h"
#include "mainwindow/mainwindow.h"
#include "platform/coopthread.h"
#include "platform/windowstack.h"
#include "settings/networkfolder.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

namespace
{
// The parent folders are made first, because opening a file for writing does not create them. A
// failed QVERIFY here returns from this helper alone: the test is marked as failed, but its caller
// goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Gives a marker text for a file that can't be opened, so that a comparison tells a lost file from
// an empty one.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

// Both tests work the same way: a 20 ms timer is started before the menu command, and its ticks
// answer the dialogs and act on the windows while the run is under way. The test body then waits
// for the thread objects and windows to go and checks what the ticks recorded.
class TestNetMove : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so a missing tool is
        // reported once, by name.
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
        QVERIFY2(!QStandardPaths::findExecutable("wmctrl").isEmpty(), "wmctrl is needed");
        Module1::sc = new SpeechChannel();
        Module1::QuitWindowClose = true;
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
    }

    // Runs after each data row, also after a failed one, so a dialog left up by a broken run
    // doesn't stand in the way of the next.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->reject();
        QTest::qWait(0);
    }

    void closingWhileTheDataMoves_data()
    {
        // Only "escape" is compared for in the script; any other value takes the close request
        // branch.
        QTest::addColumn<QString>("action");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void closingWhileTheDataMoves()
    {
        QFETCH(QString, action);
        SettingsFixture::reset();
        Module1::TeacherMode = true;
        QStringList notices;
        SettingsUi::resetHooks();
        // Notices and failures go into one list, so the single comparison with an empty list after
        // the run covers both.
        SettingsUi::hooks().notice = [&notices](const QString &t) { notices << t; };
        SettingsUi::hooks().failure = [&notices](const QString &t, QWidget *) { notices << t; };
        const QString support = Module1::QVPrefsFolder();
        writeBytes(support + "/Pupils/Blue/Tom.qvp", "pupil Tom\r");
        writeBytes(support + "/Tests/Spring.txt", "cat\r");
        writeBytes(support + "/Audio/cat.wav", "RIFF");
        QString target = TestEnv::home() + "/server";
        // The target has to start empty: a "Quorvel Network" folder left in it would have the run
        // refused. It is made again before canonicalFilePath, which returns an empty string for a
        // path that doesn't exist.
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        target = QFileInfo(target).canonicalFilePath();

        bool held = false;
        bool released = false;
        // Holds the run just before "Tests" is moved, until the script sets released. That gives
        // the script a fixed moment in the middle of the move; other folders pass straight
        // through.
        NetworkSetup::setBeforeMoveForTests([&](const QString &folder) {
            if (folder != "Tests")
                return;
            held = true;
            Fibers::waitUntil([&] { return released; }, 20);
        });
        // The hook refers to locals of this function, and a failed QVERIFY returns early, so it is
        // taken out on every way out.
        const auto unhook = qScopeGuard([] { NetworkSetup::setBeforeMoveForTests(nullptr); });

        // Phase 0 waits for the run to be held, phase 1 has sent Escape or the close request and
        // counts ticks, phase 2 has noted the outcome and released the run.
        int phase = 0;
        int polls = 0;
        bool windowStayed = false;
        QString keyboard;
        bool answered = false;
        QTimer script;
        script.setInterval(20);
        connect(&script, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto *info = qobject_cast<CreateNetInfo *>(w);
                    info && info->StaticText1->text().startsWith("This creates"))
                    info->PushButton1_Action();
                if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && !answered) {
                    // Set before accept, so that a later tick which still finds the dialog visible
                    // doesn't answer it a second time.
                    answered = true;
                    dialog->setDirectory(target);
                    // accept is protected in QFileDialog but public in QDialog; the call is
                    // virtual, so the file dialog's own version still runs.
                    static_cast<QDialog *>(dialog)->accept();
                }
            }
            if (phase == 0 && held) {
                NetMoveModal *window = NetMoveModal::shared();
                if (!window->windowHandle() || !window->windowHandle()->isExposed())
                    return;
                // Escape goes to whichever window has the keyboard, so up to 250 ticks of 20 ms,
                // about 5 s, are allowed for this one to get it. After that the key is sent
                // anyway, and the owner noted below explains a failure. The close request doesn't
                // wait.
                if (action == "escape" && !XView::takesKeys(window) && ++polls < 250)
                    return; // the window manager hands it the keyboard
                keyboard = XView::keyboardOwner();
                polls = 0;
                phase = 1;
                if (action == "escape")
                    XView::pressKey("Escape");
                else
                    XView::closeRequest(window);
            } else if (phase == 1 && ++polls == 50) {
                // Looked at 50 ticks, about 1 s, after the key or close request and before
                // released is set, so the answer belongs to a time when the move was still held.
                // exists() is asked first, so shared() is reached only if there is a window.
                windowStayed = NetMoveModal::exists() && NetMoveModal::shared()->isVisible();
                phase = 2;
                released = true;
            }
        });
        script.start();
        MainWindow::shared()->_CreateNetworkMenu_Action();
        QVERIFY(TestEnv::waitFor([] { return qApp->findChildren<NetworkFolderThread *>().isEmpty() && !NetMoveModal::exists(); },
                                 60000));
        script.stop();

        // Shows that the hold was reached and the whole script played; otherwise the checks below
        // would say nothing about closing in mid-move.
        QCOMPARE(phase, 2);
        QVERIFY2(windowStayed, qPrintable("the window went while the data moved; keyboard: " + keyboard));
        QCOMPARE(notices, QStringList());
        const QString nf = target + "/Quorvel Network";
        QVERIFY(Module1::NetworkActive);
        QCOMPARE(DataFolders::followNetworkLink(), nf);
        QVERIFY(!QFileInfo::exists(NetworkSetup::recordPath()));
        QCOMPARE(bytesOf(nf + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QCOMPARE(bytesOf(nf + "/Tests/Spring.txt"), QByteArray("cat\r"));
        QCOMPARE(bytesOf(nf + "/Audio/cat.wav"), QByteArray("RIFF"));
        CreateNetInfo *result = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *info = qobject_cast<CreateNetInfo *>(w); info && info->isVisible())
                    result = info;
            return result != nullptr;
        }));
        QCOMPARE(result->StaticText1->text(), CreateNetInfo::resultText());
        result->PushButton1_Action();
        QDir(support).removeRecursively();
    }

    // A run refused (the folder is there already) says so modal over the main window, whose command
    // it is, once its progress window has gone: the message keeps the keyboard and the front when the
    // main window is clicked, Escape leaves it up, and only its OK ends the run.
    void refusalWaitsOverTheMainWindow()
    {
        SettingsFixture::reset();
        Module1::TeacherMode = true;
        SettingsUi::resetHooks();
        QString target = TestEnv::home() + "/server";
        QDir(target).removeRecursively();
        // The folder the run would create is already there, which is what gets it refused.
        QVERIFY(QDir().mkpath(target + "/Quorvel Network"));
        target = QFileInfo(target).canonicalFilePath();
        MainWindow *main = MainWindow::shared();

        bool answered = false;
        bool tried = false;
        QStringList problems;
        QString said;
        // Problems are collected, since a QVERIFY in the timer's lambda would leave only the
        // lambda. Each is stored with the keyboard and stacking state of that moment, and later
        // checks still run.
        const auto fail = [&problems](const QString &what) {
            problems << what + XView::keyboardAndStacking();
        };
        const auto inFront = [main](const QWidget *box) {
            return TestEnv::waitFor([&] { return XView::hasKeyboard(box) && XView::above(box, main); },
                                    TestEnv::WindowWaitMs);
        };
        QTimer script;
        script.setInterval(20);
        connect(&script, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto *info = qobject_cast<CreateNetInfo *>(w);
                    info && info->StaticText1->text().startsWith("This creates"))
                    info->PushButton1_Action();
                if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && !answered) {
                    answered = true;
                    dialog->setDirectory(target);
                    static_cast<QDialog *>(dialog)->accept();
                }
            }
            // A QPointer, because the waits below let events run and the message may be deleted
            // meanwhile; hence the repeated tests of box.
            QPointer<MessageDialog1> box = MessageDialog1::exists() ? MessageDialog1::shared() : nullptr;
            if (tried || !box || !box->isVisible())
                return;
            tried = true;
            script.stop(); // what follows lets events run
            said = box->StaticText1->text();
            XView::inPlace(box);
            // Nothing is under way any more: the progress window is gone, not left behind the message.
            const QPointer<NetMoveModal> progress = NetMoveModal::exists() ? NetMoveModal::shared() : nullptr;
            // A progress window already deleted turns the QPointer null and counts as gone.
            if (!TestEnv::waitFor([&progress] { return !progress || XView::mapState(progress) != 2; }, 5000))
                fail(QStringLiteral("the progress window stays up behind the message"));
            if (box->windowModality() == Qt::NonModal)
                fail(QStringLiteral("the message does not wait to be answered"));
            if (!inFront(box))
                fail(QStringLiteral("the message came up without the keyboard or behind"));
            // The click must land on the main window itself, so the point is chosen outside the
            // message's frame.
            const QPoint onMain = XView::firstUncovered({XView::blankOfMainWindow(XView::contentRect(main))},
                                                        {XView::framedRect(box)});
            if (const QString step = XView::clickStep(onMain, "no bare point of the main window");
                !step.isEmpty())
                fail(step);
            else if (!box || !inFront(box))
                fail(QStringLiteral("a click on the main window took the keyboard or the front"));
            XView::pressKey(QStringLiteral("Escape"));
            bool handled = false;
            // That a window stays up can't be waited for. The callback marks when the pending
            // input has been dealt with; looking sooner could pass merely because Escape had not
            // arrived yet.
            Platform::afterPendingInput(this, [&handled] { handled = true; });
            TestEnv::waitFor([&handled] { return handled; }, TestEnv::WindowWaitMs);
            if (!box || !box->isVisible()) {
                fail(QStringLiteral("Escape closed the message"));
                return;
            }
            QString there;
            if (!XView::clickSeen(box->PushButton1, &there)) {
                fail(QStringLiteral("the message's OK is not in front: %1 is there").arg(there));
                // After a failed click the message is closed from here, so that the run can end
                // and the test doesn't sit out its 60 s wait.
                if (box)
                    box->close();
            } else if (!TestEnv::waitFor([] { return !MessageDialog1::exists(); }, TestEnv::WindowWaitMs)) {
                fail(QStringLiteral("a click on OK did not answer the message"));
                if (box)
                    box->close();
            }
        });
        script.start();
        main->_CreateNetworkMenu_Action();
        QVERIFY(TestEnv::waitFor(
            [&] {
                // tried has to be part of the condition: before the message has come up, the other
                // three could all hold and end the wait too early.
                return tried && qApp->findChildren<NetworkFolderThread *>().isEmpty() &&
                       !NetMoveModal::exists() && !MessageDialog1::exists();
            },
            60000));
        script.stop();
        QVERIFY2(said.startsWith("The \"Quorvel Network\" folder already exists"), qPrintable(said));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QVERIFY(!Module1::NetworkActive);
        QDir(Module1::QVPrefsFolder()).removeRecursively();
    }
};

QV_TEST_MAIN_WM(TestNetMove)
#include "tst_wm_netmove.moc"
