// Who may read the local data: the support folder and the settings folder are this user's alone,
// and so is every data file written in them; a shared network folder keeps its own permissions.
// Modes are read back with stat.
#include "platform/textfile.h"
#include "shell/preferencesfile.h"
#include "settingsfixture.h"
#include "testenv.h"

#include <sys/stat.h>

namespace
{
// The permission bits of path (the link itself is never asked: stat follows it, as a user would).
int modeOf(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QString octal(int mode)
{
    return mode < 0 ? QStringLiteral("missing") : QString::number(mode, 8);
}

void makeFolder(const QString &path, int mode)
{
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

void writeByHand(const QString &path, const QByteArray &bytes, int mode)
{
    SettingsFixture::writeFile(path, bytes);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}
} // namespace

class TestPrivateData : public QObject
{
    Q_OBJECT
    SettingsRecorder rec;
    QString support() const { return SettingsFixture::dataHome() + "/Quorvel"; }
    QString settings() const { return SettingsFixture::configHome() + "/Quorvel"; }
    QString server() const { return TestEnv::home() + "/server"; }

private Q_SLOTS:
    void initTestCase()
    {
        ::umask(022); // what a desktop session gives: new items readable by everybody
    }

    void init()
    {
        SettingsFixture::reset();
        QDir(server()).removeRecursively();
        rec = SettingsRecorder();
        rec.install();
    }

    // Start-up finds the folders as an older version left them (or makes them) and closes them.
    void startUpClosesTheFolders_data()
    {
        QTest::addColumn<int>("supportBefore"); // -1: missing
        QTest::addColumn<int>("settingsBefore");
        QTest::addColumn<int>("settingsAfter");
        QTest::newRow("both left open") << 0755 << 0755 << 0700;
        QTest::newRow("readable by the group") << 0750 << 0770 << 0700;
        QTest::newRow("first launch") << -1 << -1 << -1;
        QTest::newRow("already closed") << 0700 << 0700 << 0700;
    }
    void startUpClosesTheFolders()
    {
        QFETCH(int, supportBefore);
        QFETCH(int, settingsBefore);
        if (supportBefore >= 0)
            makeFolder(support(), supportBefore);
        if (settingsBefore >= 0) {
            makeFolder(settings(), settingsBefore);
            writeByHand(settings() + "/Quorvel Security.ini", "[General]\nKeyText=mine\n", 0600);
        }
        DataFolders::securePrivateFolders();
        QCOMPARE(octal(modeOf(support())), octal(0700));
        QTEST(modeOf(settings()), "settingsAfter");
        if (settingsBefore >= 0)
            QCOMPARE(SettingsFixture::readFile(settings() + "/Quorvel Security.ini"),
                     QByteArray("[General]\nKeyText=mine\n"));
    }

    // Data files written in the local folders are the user's alone; in the network folder, reached
    // through the link, files and folder keep what the teacher gave them.
    void filesAreWrittenPrivately_data()
    {
        QTest::addColumn<QString>("where"); // "local" or "network"
        QTest::addColumn<QString>("file");  // below the Pupils or Tests folder in force
        QTest::addColumn<int>("before");    // -1: a new file
        QTest::addColumn<int>("after");
        QTest::newRow("new pupil file") << "local"
                                        << "/Room 4/Ann.qvp" << -1 << 0600;
        QTest::newRow("pupil file left open") << "local"
                                              << "/Room 4/Ben.qvp" << 0644 << 0600;
        QTest::newRow("shared with the group") << "local"
                                               << "/Cy.qvp" << 0660 << 0600;
        QTest::newRow("network pupil file") << "network"
                                            << "/Room 4/Ann.qvp" << -1 << 0644;
        QTest::newRow("network file kept as given") << "network"
                                                    << "/Room 4/Ben.qvp" << 0664 << 0664;
    }
    void filesAreWrittenPrivately()
    {
        QFETCH(QString, where);
        QFETCH(QString, file);
        QFETCH(int, before);
        QFETCH(int, after);
        DataFolders::securePrivateFolders();
        if (where == "network") {
            makeFolder(server() + "/Pupils", 0775);
            QVERIFY(QFile::link(server(), DataFolders::networkLinkPath()));
            Module1::NetworkActive = true;
            Module1::NetworkFolder = server();
        }
        const QString path = Module1::NetActiveFol(true) + file;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (before >= 0)
            writeByHand(path, "old\r", before);
        QVERIFY(TextFile::writeLines(path, {"Quorvel 3.5 Pupil File Format2|", "new"}));
        QCOMPARE(SettingsFixture::readFile(path), QByteArray("Quorvel 3.5 Pupil File Format2|\rnew\r"));
        QCOMPARE(octal(modeOf(path)), octal(after));
        if (where == "network") {
            QCOMPARE(octal(modeOf(server())), octal(0755));
            QCOMPARE(octal(modeOf(server() + "/Pupils")), octal(0775));
            // Start-up again: the link is not followed.
            DataFolders::securePrivateFolders();
            QCOMPARE(octal(modeOf(server())), octal(0755));
        }
        QCOMPARE(octal(modeOf(support())), octal(0700));
    }

    // The preferences and the account history, written by the program itself.
    void settingsFilesArePrivate()
    {
        makeFolder(support(), 0755);
        DataFolders::securePrivateFolders();
        QVERIFY(Module1::SavePreferences());
        const QString prefs = support() + "/Quorvel Preferences";
        QVERIFY(QFileInfo(prefs).isFile());
        QCOMPARE(octal(modeOf(prefs)), octal(0600));
    }
};

QV_TEST_MAIN(TestPrivateData)
#include "tst_privatedata.moc"
