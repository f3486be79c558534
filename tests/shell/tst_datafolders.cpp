// The support folder, the Pupils and Tests folders in force, the Audio rule and the lost network link.
#include "settingsfixture.h"
#include "shell/messagedialog.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

// Every case begins with the support folder absent and an empty recorder, so what a case finds on
// disk or in the recorded notices is its own doing.
class TestDataFolders : public QObject
{
    Q_OBJECT
    SettingsRecorder rec;
    // Built from the fixture's data home rather than asked of Module1, so comparing it with
    // QVPrefsFolder() is a real check.
    QString support() const { return SettingsFixture::dataHome() + "/Quorvel"; }

    // Sets up network mode by hand: the link on disk, the flag and the folder path. The look-ups
    // under test read all this on their next call.
    void goNetwork(const QString &folder)
    {
        // Called for its side effect: it makes the support folder, which init() leaves absent,
        // before the link is created.
        Module1::QVPrefsFolder();
        QVERIFY(QFile::link(folder, DataFolders::networkLinkPath()));
        Module1::NetworkActive = true;
        Module1::NetworkFolder = folder;
    }

private Q_SLOTS:
    // Qt Test runs this before each case and each data row. The recorder is replaced before
    // install(), so notices and titles from the previous row cannot add to the counts.
    void init()
    {
        SettingsFixture::reset();
        rec = SettingsRecorder();
        rec.install();
    }

    void localFoldersAreMadeOnFirstUse()
    {
        // Has to come before the first Module1 call, because QVPrefsFolder() makes the folder it
        // returns.
        QVERIFY(!QFileInfo::exists(support()));
        QCOMPARE(Module1::QVPrefsFolder(), support());
        QVERIFY(QFileInfo(support()).isDir());
        QCOMPARE(Module1::NetActiveFol(true), support() + "/Pupils");
        QVERIFY(QFileInfo(support() + "/Pupils").isDir());
        QCOMPARE(Module1::NetActiveFol(false), support() + "/Tests");
        QVERIFY(QFileInfo(support() + "/Tests").isDir());
        QCOMPARE(Module1::AudioFolder(), support() + "/Audio");
        QVERIFY(rec.notices.isEmpty());
    }

    void liveLinkGivesNetworkFolders()
    {
        QTemporaryDir net;
        goNetwork(net.path());
        QCOMPARE(Module1::NetActiveFol(false), net.path() + "/Tests");
        QVERIFY(QFileInfo(net.path() + "/Tests").isDir());
        QCOMPARE(Module1::NetActiveFol(true), net.path() + "/Pupils");
        QCOMPARE(Module1::AudioFolder(), net.path() + "/Audio");
        QVERIFY(Module1::NetworkActive);
        QVERIFY(rec.notices.isEmpty());
    }

    // The link leads to one folder and NetworkFolder names another. The answer follows
    // NetworkFolder: the link only has to lead to a folder for network mode to hold.
    void linkToAnotherFolderStillUsesNetworkFolder()
    {
        QTemporaryDir net, other;
        goNetwork(other.path());
        Module1::NetworkFolder = net.path();
        QCOMPARE(Module1::NetActiveFol(true), net.path() + "/Pupils");
    }

    // A missing, dangling or plain-file link ends network mode once, with the notice and the title.
    void lostLink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder gone") << "gone";
        QTest::newRow("link removed") << "removed";
        QTest::newRow("plain file") << "file";
    }
    void lostLink()
    {
        QFETCH(QString, kind);
        // Held by pointer so the folder can be deleted halfway through the case; the path is
        // copied first because it is still compared afterwards.
        auto net = std::make_unique<QTemporaryDir>();
        const QString netPath = net->path();
        goNetwork(netPath);
        if (kind == "gone") {
            // The destructor of QTemporaryDir deletes the folder and leaves the link dangling.
            net.reset();
        } else {
            // Removing a symbolic link leaves its target alone, so in these two rows the network
            // folder still exists and only the state of the link can end network mode.
            QVERIFY(QFile::remove(DataFolders::networkLinkPath()));
            if (kind == "file") {
                QFile f(DataFolders::networkLinkPath());
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        // Audio still follows network mode until a Pupils or Tests look-up notices the loss.
        QCOMPARE(Module1::AudioFolder(), netPath + "/Audio");
        QCOMPARE(Module1::NetActiveFol(true), support() + "/Pupils");
        QVERIFY(!Module1::NetworkActive);
        // Only the flag is dropped; the path of the lost folder is kept.
        QCOMPARE(Module1::NetworkFolder, netPath);
        QCOMPARE(rec.notices.size(), 1);
        QCOMPARE(
            rec.notices.first(),
            QString(
                "The network connection to the \"Quorvel Network\" folder has been lost. Please make sure "
                "the appropriate server volume is mounted and relaunch Quorvel. Preferences will now be "
                "read locally."));
        QCOMPARE(rec.titles, QStringList{"Quorvel " QV_VERSION});
        // With the flag down, later look-ups go straight to the local folders, so the count of
        // notices stays at one.
        QCOMPARE(Module1::NetActiveFol(false), support() + "/Tests");
        QCOMPARE(Module1::NetActiveFol(true), support() + "/Pupils");
        QCOMPARE(rec.notices.size(), 1);
        QCOMPARE(Module1::AudioFolder(), support() + "/Audio");
    }

    // The real message box: the notice stays up while the caller goes on.
    void lostLinkNoticeDoesNotWait()
    {
        // The order matters: resetting brings back the real notice hook so it can be saved,
        // install() then puts the recorder in every place it covers, and the real notice goes back
        // last.
        SettingsUi::resetHooks();
        const auto realNotice = SettingsUi::hooks().notice;
        rec.install();
        SettingsUi::hooks().notice = realNotice;
        QTemporaryDir net;
        goNetwork(net.path());
        QVERIFY(QFile::remove(DataFolders::networkLinkPath()));
        // Nobody has clicked OK yet, so a notice that waited for its answer would never let this
        // call return.
        QCOMPARE(Module1::NetActiveFol(false), support() + "/Tests");
        QVERIFY(MessageDialog1::exists());
        MessageDialog1 *box = MessageDialog1::shared();
        QVERIFY(box->isVisible());
        QVERIFY(
            box->StaticText1->text().startsWith("The network connection to the \"Quorvel Network\" folder"));
        box->PushButton1->click();
        QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
    }

    void hiddenItems()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/Folder A", b = dir.path() + "/B";
        QDir().mkpath(a);
        QDir().mkpath(b);
        QVERIFY(!DataFolders::isHiddenItem(a));
        // This path is never created: a leading dot is enough, with no entry in a list.
        QVERIFY(DataFolders::isHiddenItem(dir.path() + "/.dotted"));
        QVERIFY(DataFolders::setHiddenItem(a, true));
        QVERIFY(DataFolders::setHiddenItem(b, true));
        QVERIFY(DataFolders::setHiddenItem(a, true)); // listed once only
        QVERIFY(DataFolders::isHiddenItem(a) && DataFolders::isHiddenItem(b));
        // The folder's .hidden file holds one bare name per line, in the order they were hidden.
        // Hiding "Folder A" again added no third line.
        QCOMPARE(SettingsFixture::readFile(dir.path() + "/.hidden"), QByteArray("Folder A\nB\n"));
        QVERIFY(DataFolders::setHiddenItem(a, false));
        QVERIFY(!DataFolders::isHiddenItem(a) && DataFolders::isHiddenItem(b));
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "Mary Smith.qvp" << true;
        QTest::newRow("accents") << "Zoë" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("climbs") << "../../etc" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("control") << QString("a\tb") << false;
        // The NUL is joined on as a QChar because a C string would end at it, leaving just "a",
        // which is a different test.
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
        // Two dots are refused as a whole name, not wherever they occur, so this row guards
        // against too broad a check.
        QTest::newRow("dots inside") << "a..b" << true;
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(DataFolders::isSafeName(name), safe);
    }
};

QV_TEST_MAIN(TestDataFolders)
#include "tst_datafolders.moc"
