// The first-launch install and the folder tools of the network setup.
#include "platform/coopthread.h"
#include "settingsfixture.h"
#include "shell/install.h"
#include "testenv.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every item under root, relative, with "@" marking links and "/" folders.
QStringList tree(const QString &root)
{
    // A link is reported as an item but never entered, since QDirIterator walks into linked
    // folders only when told to follow them. So a link to a folder gives one entry and nothing
    // from its target.
    QStringList items;
    // Hidden lets dot files such as .DS_Store show up, and System adds links whose target is gone;
    // without them a wrongly copied or left-over item would go unseen.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString rel = QDir(root).relativeFilePath(path);
        // The link test has to come first: isDir() looks through a link, so a link to a folder
        // would otherwise be marked "/" like a real one.
        if (info.isSymLink())
            rel += "@";
        else if (info.isDir())
            rel += "/";
        items << rel;
    }
    // The iterator promises no order, so the list is sorted to compare with a literal. A folder
    // comes before its contents, as "Audio/" is a prefix of "Audio/A/".
    items.sort();
    return items;
}
} // namespace

using SettingsFixture::readFile;
using SettingsFixture::writeFile;

// Copies a folder on a cooperative thread, as the network setup does.
class CopyThread : public CoopThread
{
public:
    QString from, to;
    // Belongs to the caller and must be set before Run(), because Event_Run reads through it; the
    // flag has to outlive the thread.
    bool *eventsRan = nullptr;
    bool eventsRanDuringCopy = false;

protected:
    void Event_Run() override
    {
        Module1::CopyAnything(from, to);
        // Taken straight after the copy returns, so events that run later, while the test waits
        // for the thread to end, don't count.
        eventsRanDuringCopy = *eventsRan;
    }
};

// The cases share one shipped folder, written once and only read from, while init() gives each its
// own start: reset settings, a fresh recorder and the resource root pointed back at that folder.
class TestInstall : public QObject
{
    Q_OBJECT
    SettingsRecorder rec;
    QTemporaryDir shipped;
    QString support() const { return SettingsFixture::dataHome() + "/Quorvel"; }

private Q_SLOTS:
    void initTestCase()
    {
        writeFile(shipped.path() + "/Tests/Everything", "apple\r");
        writeFile(shipped.path() + "/Tests/Unit 1/Week 1.txt", "cat\rdog\r");
        writeFile(shipped.path() + "/Audio/A/apple.wav", "RIFF");
        // Read-only like a file that comes from resources, so that the first-launch case can tell
        // whether the copy is made writable.
        QFile::setPermissions(shipped.path() + "/Tests/Everything", QFileDevice::ReadOwner);
    }
    void init()
    {
        SettingsFixture::reset();
        // A fresh recorder drops what the case before set on it, such as the applicationFolder of
        // foldersBesideApplicationComeFirst.
        rec = SettingsRecorder();
        rec.install();
        // Set again for each case, since two of them point the root elsewhere, one at a temporary
        // folder that is gone when the case ends.
        Install::setResourceRoot(shipped.path());
    }
    void cleanupTestCase() { Install::setResourceRoot(QString()); }

    void firstLaunchCopiesShippedFolders()
    {
        Module1::InstallMyself();
        // Pupils/ is expected although nothing of that name is shipped: a folder without a source
        // is made empty.
        QCOMPARE(tree(support()),
                 (QStringList{"Audio/", "Audio/A/", "Audio/A/apple.wav", "Pupils/", "Tests/",
                              "Tests/Everything", "Tests/Unit 1/", "Tests/Unit 1/Week 1.txt"}));
        QCOMPARE(readFile(support() + "/Tests/Unit 1/Week 1.txt"), QByteArray("cat\rdog\r"));
        // The shipped folders stay for the next account, and the copies can be edited.
        QVERIFY(QFileInfo::exists(shipped.path() + "/Audio/A/apple.wav"));
        QVERIFY(QFileInfo::exists(shipped.path() + "/Tests/Everything"));
        QVERIFY(QFileInfo(support() + "/Tests/Everything").permissions() & QFileDevice::WriteOwner);
    }

    void existingFoldersAreLeftAlone()
    {
        writeFile(support() + "/Tests/Mine.txt", "mine\r");
        writeFile(support() + "/Audio/keep", "x");
        Module1::InstallMyself();
        // Nothing shipped is merged into a folder that exists: Audio/ keeps only "keep" and gets
        // no A/apple.wav. Only the missing Pupils/ is added.
        QCOMPARE(tree(support()),
                 (QStringList{"Audio/", "Audio/keep", "Pupils/", "Tests/", "Tests/Mine.txt"}));
    }

    void foldersBesideApplicationComeFirst()
    {
        QTemporaryDir app;
        writeFile(app.path() + "/Tests/School.txt", "s\r");
        writeFile(app.path() + "/Pupils/Class A/Ann.qvp", "p");
        rec.applicationFolder = app.path();
        Module1::InstallMyself();
        // The source is chosen folder by folder. Tests/ and Pupils/ come from beside the
        // application, with none of the shipped tests mixed in, while Audio/, which isn't there,
        // still comes from the shipped folder.
        QCOMPARE(tree(support()),
                 (QStringList{"Audio/", "Audio/A/", "Audio/A/apple.wav", "Pupils/", "Pupils/Class A/",
                              "Pupils/Class A/Ann.qvp", "Tests/", "Tests/School.txt"}));
        QVERIFY(QFileInfo::exists(app.path() + "/Tests/School.txt"));
    }

    void withoutShippedFoldersEmptyOnesAreMade()
    {
        QTemporaryDir empty;
        Install::setResourceRoot(empty.path());
        Module1::InstallMyself();
        QCOMPARE(tree(support()), (QStringList{"Audio/", "Pupils/", "Tests/"}));
    }

    void programsOwnTestsAreInstalled()
    {
        Install::setResourceRoot(QString());
        Module1::InstallMyself();
        // Checked first because the comparisons below would also agree if both sides were missing.
        QVERIFY(QFileInfo(support() + "/Tests/Everything").isFile());
        QCOMPARE(readFile(support() + "/Tests/Everything"), readFile(":/install/Tests/Everything"));
        QCOMPARE(tree(support() + "/Tests"), tree(":/install/Tests"));
        QVERIFY(QFileInfo(support() + "/Audio").isDir());
        QVERIFY(QFileInfo(support() + "/Pupils").isDir());
    }

    void copyKeepsLinksAndDropsDsStore()
    {
        QTemporaryDir src, dst, outside;
        writeFile(outside.path() + "/secret", "outside");
        writeFile(src.path() + "/a.txt", "a");
        writeFile(src.path() + "/.DS_Store", "junk");
        // The lower-case spelling, one level down, shows that the name is matched without regard
        // to case and in subfolders too.
        writeFile(src.path() + "/sub/.ds_store", "junk");
        writeFile(src.path() + "/sub/deeper/b.txt", "b");
        QVERIFY(QFile::link(outside.path(), src.path() + "/sub/link"));
        Module1::CopyAnything(src.path(), dst.path() + "/copy");
        // "sub/link@" shows the link copied as a link; had its target been copied instead,
        // "sub/link/" and the file "secret" would be listed.
        QCOMPARE(tree(dst.path() + "/copy"),
                 (QStringList{"a.txt", "sub/", "sub/deeper/", "sub/deeper/b.txt", "sub/link@"}));
        QCOMPARE(QFileInfo(dst.path() + "/copy/sub/link").symLinkTarget(), outside.path());
        QCOMPARE(readFile(dst.path() + "/copy/sub/deeper/b.txt"), QByteArray("b"));
    }

    // A share set up for a group: folders made there carry the set-group-ID bit, and the copy must
    // keep it so that every file copied in takes the share's group.
    void copyIntoGroupShareKeepsItsGroup()
    {
        QTemporaryDir src, share;
        writeFile(src.path() + "/sub/deeper/b.txt", "b");
        QVERIFY(QFile::setPermissions(src.path() + "/sub/deeper/b.txt", QFileDevice::ReadOwner)); // as from resources
        const QByteArray root = QFile::encodeName(share.path());
        // Any group but the process's own, so that an inherited group can be told from the default
        // one: a process in group 1000 uses 100, one in group 100 uses 101.
        const gid_t group = getegid() == 100 ? 101 : 100;
        // The -1 leaves the owner as it is. Giving a folder to a group the user isn't in needs
        // privileges, hence the skip.
        if (::chown(root.constData(), uid_t(-1), group) != 0)
            QSKIP("cannot give the folder another group here");
        QVERIFY(::chmod(root.constData(), 02775) == 0);
        Module1::CopyAnything(src.path(), share.path() + "/copy");
        // Each level is checked, because a folder that loses the bit stops handing the group on to
        // what is made below it.
        for (const QString &item : {QString("copy"), QString("copy/sub"), QString("copy/sub/deeper")}) {
            struct stat st {
            };
            QVERIFY(::stat(QFile::encodeName(share.path() + "/" + item).constData(), &st) == 0);
            QVERIFY2(st.st_mode & S_ISGID, qPrintable(item + " lost the set-group-ID bit"));
            QCOMPARE(st.st_gid, group);
        }
        struct stat file {
        };
        QVERIFY(::stat(QFile::encodeName(share.path() + "/copy/sub/deeper/b.txt").constData(), &file) == 0);
        QCOMPARE(file.st_gid, group);
        // The source is readable by its owner only, so this bit must have been added by the copy.
        QVERIFY(file.st_mode & S_IWUSR);
        QCOMPARE(readFile(share.path() + "/copy/sub/deeper/b.txt"), QByteArray("b"));
    }

    void copyOnThreadLetsEventsRun()
    {
        QTemporaryDir src, dst;
        for (int i = 0; i < 5; ++i)
            writeFile(src.path() + QString("/f%1").arg(i), "x");
        bool eventsRan = false;
        // A zero timer fires only when events are processed, so the flag turns true during the
        // copy only if the copy gives way to the event loop.
        QTimer::singleShot(0, this, [&eventsRan] { eventsRan = true; });
        CopyThread thread;
        thread.from = src.path();
        thread.to = dst.path() + "/copy";
        thread.eventsRan = &eventsRan;
        thread.Run();
        // Also keeps eventsRan and the folders, all locals, alive until the thread is done with
        // them.
        QVERIFY(TestEnv::waitFor([&thread] { return !thread.isRunning(); }));
        QVERIFY(thread.eventsRanDuringCopy);
        QCOMPARE(tree(dst.path() + "/copy").size(), 5);
    }

    void copyGoesOnAfterFailedItem()
    {
        QTemporaryDir src, dst;
        writeFile(src.path() + "/a.txt", "a");
        writeFile(src.path() + "/z.txt", "z");
        writeFile(dst.path() + "/copy/a.txt", "already there"); // cannot be copied over
        Module1::CopyAnything(src.path(), dst.path() + "/copy");
        // The failed a.txt must neither stop the copy of its neighbour nor lose the content it
        // already had.
        QCOMPARE(readFile(dst.path() + "/copy/z.txt"), QByteArray("z"));
        QCOMPARE(readFile(dst.path() + "/copy/a.txt"), QByteArray("already there"));
    }

    void deleteRemovesLinksNotTargets()
    {
        QTemporaryDir root, outside;
        writeFile(outside.path() + "/keep.txt", "keep");
        writeFile(root.path() + "/gone/a/b.txt", "b");
        // One link to a folder and one to a file, both leading to keep.txt: a delete that followed
        // either would take it away.
        QVERIFY(QFile::link(outside.path(), root.path() + "/gone/a/link"));
        QVERIFY(QFile::link(outside.path() + "/keep.txt", root.path() + "/gone/filelink"));
        Module1::DeleteAnything(root.path() + "/gone");
        QVERIFY(!QFileInfo::exists(root.path() + "/gone"));
        QCOMPARE(readFile(outside.path() + "/keep.txt"), QByteArray("keep"));
    }

    void makeAliasLinksNetworkFolder()
    {
        QTemporaryDir net, other;
        const QString support = Module1::QVPrefsFolder();
        // An empty result means success; any other text is the failure, as the refusal case below
        // expects.
        QCOMPARE(MakeAliasX({net.path(), support}), QString());
        // Compared in canonical form, since the temporary folder's own path may run through a
        // link.
        QCOMPARE(DataFolders::followNetworkLink(), QFileInfo(net.path()).canonicalFilePath());
        QVERIFY(QFileInfo(DataFolders::networkLinkPath()).isSymLink());
        // A new network folder replaces the old link.
        QCOMPARE(MakeAliasX({other.path(), support}), QString());
        QCOMPARE(DataFolders::followNetworkLink(), QFileInfo(other.path()).canonicalFilePath());
    }

    void makeAliasRefusesBadInput()
    {
        const QString support = Module1::QVPrefsFolder();
        // Too few arguments, then a target that doesn't exist: both must give a message, and
        // neither may leave a link behind.
        QVERIFY(!MakeAliasX({}).isEmpty());
        QVERIFY(!MakeAliasX({support + "/nowhere", support}).isEmpty());
        QVERIFY(!QFileInfo(DataFolders::networkLinkPath()).isSymLink());
        // A real folder of that name is never replaced.
        QTemporaryDir net;
        // The folder stands exactly where the link would go and holds a file, so a replacement
        // would show as lost data.
        QVERIFY(QDir().mkpath(DataFolders::networkLinkPath()));
        writeFile(DataFolders::networkLinkPath() + "/data", "d");
        QVERIFY(!MakeAliasX({net.path(), support}).isEmpty());
        QCOMPARE(readFile(DataFolders::networkLinkPath() + "/data"), QByteArray("d"));
    }
};

QV_TEST_MAIN(TestInstall)
#include "tst_install.moc"
