// The Create Network command end to end: the information window, the folder dialog, the
// thread that moves the data, the result and the switch to network mode, on real folders in
// the test's own home.
#include "../shell/dialogdriver.h"
#include "../shell/settingsfixture.h"
#include "mainwindow/mainwindow.h"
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

#include <filesystem>

namespace
{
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

QByteArray audioBytes()
{
    QByteArray b;
    for (int i = 0; i < 5000; ++i)
        b.append(char(i * 7));
    return b;
}

// The local data every case starts from.
void makeLocalData()
{
    const QString s = support();
    writeBytes(s + "/Pupils/Blue/Tom.qvp", "pupil Tom\r");
    writeBytes(s + "/Pupils/.DS_Store", "finder junk");
    writeBytes(s + "/Tests/Spring.txt", "cat\r");
    writeBytes(s + "/Tests/Animals/Cat.txt", "kitten\r");
    std::filesystem::create_directory_symlink("Animals", (s + "/Tests/Zoo").toStdString());
    writeBytes(s + "/Audio/cat.wav", audioBytes());
}

bool threadRunning()
{
    return !qApp->findChildren<NetworkFolderThread *>().isEmpty();
}

QString labelText(QWidget *w)
{
    return w->findChild<QLabel *>("StaticText1")->text();
}
} // namespace

class TestNetworkFolder : public QObject
{
    Q_OBJECT
    QStringList notices;
    QStringList statuses;
    QString target;

    // Runs the command: OK on the introduction, then the folder dialog answered with folder
    // (cancelled when empty); returns when the thread has ended.
    void runCommand(const QString &folder)
    {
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
                static_cast<QDialog *>(d)->accept(); // the dialog's own accept checks the folder
            },
            &timedOut, QString(), 30000);
        MainWindow::shared()->_CreateNetworkMenu_Action();
        QVERIFY(TestEnv::waitFor([] { return !threadRunning(); }, 60000));
        QVERIFY(!timedOut);
        QVERIFY(!NetMoveModal::exists());
    }

    void expectLocalDataWhole()
    {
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
        SettingsFixture::reset();
        Module1::TeacherMode = true; // no password asked
        Module1::nf.clear();
        notices.clear();
        statuses.clear();
        SettingsUi::resetHooks();
        SettingsUi::hooks().notice = [this](const QString &t) {
            notices << t;
            if (NetMoveModal::exists())
                statuses << NetMoveModal::shared()->StaticText1->text();
        };
        target = TestEnv::home() + "/server";
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        target = QFileInfo(target).canonicalFilePath();
        makeLocalData();
        MainWindow::shared()->LoadPupilLabel->clear();
    }

    void cleanup()
    {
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
        runCommand(target);
        QCOMPARE(notices, QStringList());
        const QString nf = target + "/Quorvel Network";
        QCOMPARE(Module1::nf, nf);

        // Everything moved, byte for byte; the Finder's junk left behind, links as links.
        QCOMPARE(bytesOf(nf + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QVERIFY(!QFileInfo::exists(nf + "/Pupils/.DS_Store"));
        QCOMPARE(bytesOf(nf + "/Tests/Spring.txt"), QByteArray("cat\r"));
        QCOMPARE(bytesOf(nf + "/Tests/Animals/Cat.txt"), QByteArray("kitten\r"));
        QVERIFY(QFileInfo(nf + "/Tests/Zoo").isSymLink());
        QCOMPARE(bytesOf(nf + "/Tests/Zoo/Cat.txt"), QByteArray("kitten\r"));
        QCOMPARE(bytesOf(nf + "/Audio/cat.wav"), audioBytes());
        for (const char *name : {"Pupils", "Tests", "Audio"})
            QVERIFY2(!QFileInfo::exists(support() + u'/' + name), name);
        QVERIFY(!QFileInfo(DataFolders::networkLinkPath()).isSymLink());
        QVERIFY(!Module1::NetworkActive); // not before OK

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

    void cancelledFolderDialogOnlyUnloadsThePupil()
    {
        MainWindow *w = MainWindow::shared();
        w->LoadPupilLabel->setText("Tom");
        Module1::PupilFile = support() + "/Pupils/Blue/Tom.qvp";
        runCommand(QString());
        QVERIFY(w->LoadPupilLabel->text().isEmpty());
        QVERIFY(Module1::PupilFile.isEmpty());
        QVERIFY(Module1::nf.isEmpty());
        QCOMPARE(notices, QStringList());
        QVERIFY(!CreateNetInfo::exists());
        QVERIFY(QFileInfo(support() + "/Tests/Spring.txt").isFile());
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
            std::filesystem::create_directory_symlink("elsewhere",
                                                      (target + "/Quorvel Network").toStdString());
        }
        if (situation == "support")
            chosen = support();
        if (situation == "inside")
            chosen = support() + "/Tests/Animals";
        if (situation == "taken")
            QVERIFY(QDir().mkpath(DataFolders::networkLinkPath()));
        runCommand(chosen);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().startsWith(message), qPrintable(notices.first()));
        QCOMPARE(statuses, QStringList{"Creating folder."});
        expectLocalDataWhole();
        QVERIFY(!CreateNetInfo::exists());
        QVERIFY(!Module1::NetworkActive);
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
            FileSizeLimit limit(64 * 1024);
            runCommand(target);
        }
        QCOMPARE(notices, QStringList{kError});
        QCOMPARE(statuses, QStringList{"Moving Tests."});
        const QString nf = target + "/Quorvel Network";
        // The Pupils went over whole; the Tests stay where they were, all of them.
        QCOMPARE(bytesOf(nf + "/Pupils/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QVERIFY(!QFileInfo::exists(support() + "/Pupils/Blue"));
        QCOMPARE(bytesOf(support() + "/Tests/Big.txt"), QByteArray(256 * 1024, 'x'));
        QCOMPARE(bytesOf(support() + "/Tests/Spring.txt"), QByteArray("cat\r"));
        QCOMPARE(bytesOf(support() + "/Audio/cat.wav"), audioBytes());
        QVERIFY(!CreateNetInfo::exists());
        QVERIFY(!Module1::NetworkActive);
    }

    // The link cannot be made at OK: the data goes back where it was, checked whole, and
    // network mode stays off.
    void linkThatCannotBeMadeMovesTheDataBack_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("a file in the link's place") << "file";
        QTest::newRow("a folder in the link's place") << "folder";
    }
    void linkThatCannotBeMadeMovesTheDataBack()
    {
        QFETCH(QString, blocker);
        runCommand(target);
        QCOMPARE(notices, QStringList());
        const QString nf = target + "/Quorvel Network";
        QCOMPARE(bytesOf(nf + "/Tests/Spring.txt"), QByteArray("cat\r"));
        CreateNetInfo *result = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            result = DialogDriver::visibleWindow<CreateNetInfo>();
            return result != nullptr;
        }));
        // Something takes the link's place before OK.
        const QString place = DataFolders::networkLinkPath();
        if (blocker == "file")
            writeBytes(place, "in the way");
        else
            writeBytes(place + "/note.txt", "a folder of the teacher's");
        result->PushButton1_Action();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains("network mode stays off"), qPrintable(notices.first()));
        QVERIFY2(notices.first().contains("moved back"), qPrintable(notices.first()));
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
        QCOMPARE(Module1::NetActiveFol(true), s + "/Pupils");
        QDir(place).removeRecursively();
        QFile::remove(place);
    }

    // A folder that cannot go back whole stays whole where it was moved to, and the teacher is
    // told where; the others go back.
    void dataThatCannotGoBackStaysWhole()
    {
        const QByteArray big(256 * 1024, 'x');
        writeBytes(support() + "/Tests/Big.txt", big);
        runCommand(target);
        QCOMPARE(notices, QStringList());
        CreateNetInfo *result = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            result = DialogDriver::visibleWindow<CreateNetInfo>();
            return result != nullptr;
        }));
        writeBytes(DataFolders::networkLinkPath(), "in the way");
        {
            FileSizeLimit limit(64 * 1024); // the big test cannot be written back
            result->PushButton1_Action();
        }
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
    }

    // ---- Folder helpers ----

    void sameTreeNoticesWhatIsMissing_data()
    {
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
        if (change == "truncate")
            writeBytes(to + "/c.bin", audioBytes().left(100));
        if (change == "relink") {
            QFile::remove(to + "/l");
            std::filesystem::create_directory_symlink("/tmp", (to + "/l").toStdString());
        }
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
        QTest::newRow("other case") << "/h/.local/share/QUORVEL/Quorvel Network" << true;
        QTest::newRow("similar name") << "/h/.local/share/Quorvel2/Quorvel Network" << false;
        QTest::newRow("elsewhere") << "/mnt/server/Quorvel Network" << false;
    }

    void insideTheSupportFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, inside);
        QCOMPARE(NetworkSetup::isInsideSupportFolder(folder, "/h/.local/share/Quorvel"), inside);
    }
};

QV_TEST_MAIN(TestNetworkFolder)
#include "tst_networkfolder.moc"
