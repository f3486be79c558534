// "Creating Network Folder" under a real window manager: Escape and the close box, given while
// the run moves the data, leave the window up until the run has ended, and the run ends whole.
#include "../shell/settingsfixture.h"
#include "mainwindow/mainwindow.h"
#include "platform/coopthread.h"
#include "settings/networkfolder.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

namespace
{
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class TestNetMove : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
        QVERIFY2(!QStandardPaths::findExecutable("wmctrl").isEmpty(), "wmctrl is needed");
        Module1::sc = new SpeechChannel();
        Module1::QuitWindowClose = true;
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
    }

    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->reject();
        QTest::qWait(0);
    }

    void closingWhileTheDataMoves_data()
    {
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
        SettingsUi::hooks().notice = [&notices](const QString &t) { notices << t; };
        const QString support = Module1::QVPrefsFolder();
        writeBytes(support + "/Pupils/Blue/Tom.qvp", "pupil Tom\r");
        writeBytes(support + "/Tests/Spring.txt", "cat\r");
        writeBytes(support + "/Audio/cat.wav", "RIFF");
        QString target = TestEnv::home() + "/server";
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        target = QFileInfo(target).canonicalFilePath();

        bool held = false;
        bool released = false;
        NetworkSetup::setBeforeMoveForTests([&](const QString &folder) {
            if (folder != "Tests")
                return;
            held = true;
            Fibers::waitUntil([&] { return released; }, 20);
        });
        const auto unhook = qScopeGuard([] { NetworkSetup::setBeforeMoveForTests(nullptr); });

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
                    answered = true;
                    dialog->setDirectory(target);
                    static_cast<QDialog *>(dialog)->accept();
                }
            }
            if (phase == 0 && held) {
                NetMoveModal *window = NetMoveModal::shared();
                if (!window->windowHandle() || !window->windowHandle()->isExposed())
                    return;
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
};

QV_TEST_MAIN_WM(TestNetMove)
#include "tst_wm_netmove.moc"
