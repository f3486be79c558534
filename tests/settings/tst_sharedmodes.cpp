// Who may open the data once it is shared: after Create Network the moved data, and every file
// saved in the network folder afterwards, can be opened by the other accounts, as any new item
// there would be by the umask; the local data stays this user's alone. Modes are read back with
// stat, contents byte for byte.
#include "../shell/dialogdriver.h"
#include "../shell/settingsfixture.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/soundfile.h"
#include "platform/textfile.h"
#include "settings/networkfolder.h"
#include "shell/datafolders.h"
#include "shell/install.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/startupconfig.h"
#include "speech/speechchannel.h"
#include "testeditor/testfile.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The permission bits of path, or -1 when it is missing.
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

void setMode(const QString &path, int mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

// A file or folder as another program (or an older version of this one) left it.
void writeByHand(const QString &path, const QByteArray &bytes, int mode)
{
    SettingsFixture::writeFile(path, bytes);
    setMode(path, mode);
}

QByteArray bytesOf(const QString &path)
{
    return SettingsFixture::readFile(path);
}

// Half a millisecond of a 16-bit mono take at 8000 Hz: four samples.
SoundData shortTake()
{
    SoundData take;
    take.sampleRate = 8000;
    take.channels = 1;
    take.samples = {0, 1000, -1000, 258};
    return take;
}

// The WAV file of shortTake(), written out by hand: RIFF header, "fmt " chunk, "data" chunk.
QByteArray shortTakeBytes()
{
    return QByteArray("RIFF\x2c\x00\x00\x00WAVE"
                      "fmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00"
                      "data\x08\x00\x00\x00\x00\x00\xe8\x03\x18\xfc\x02\x01",
                      52);
}

bool threadRunning()
{
    return !qApp->findChildren<NetworkFolderThread *>().isEmpty();
}

struct Umask {
    mode_t before;
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
};

// The group and mode bits of path, as "group:mode" in octal ("missing" when it is not there).
QString groupAndMode(const QString &path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QString::number(st.st_gid) + u':' + QString::number(st.st_mode & 07777, 8);
}

// A group of accounts this user may give files to, other than its own: "users" (100) when the
// tests run with every right, else one of the user's other groups; -1 when there is none.
int otherGroup()
{
    if (::geteuid() == 0)
        return 100;
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid())
            return int(groups[i]);
    return -1;
}

// Every folder and file below root (root included), links aside.
QStringList treeOf(const QString &root)
{
    QStringList items{root};
    const QStringList entries =
        QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const QFileInfo info(root + u'/' + entry);
        if (info.isSymLink())
            continue;
        items << (info.isDir() ? treeOf(info.filePath()) : QStringList{info.filePath()});
    }
    return items;
}
} // namespace

class TestSharedModes : public QObject
{
    Q_OBJECT
    QStringList notices;
    QString server;

    QString support() const { return SettingsFixture::dataHome() + "/Quorvel"; }

    // Create Network: OK on the introduction, the folder dialog answered with folder, then the
    // result window's OK.
    void createNetwork(const QString &folder)
    {
        DialogDriver::whenShown<CreateNetInfo>([](CreateNetInfo *d) { d->PushButton1_Action(); });
        bool timedOut = false;
        DialogDriver::whenShown<QFileDialog>(
            [folder](QFileDialog *d) {
                d->setDirectory(folder);
                static_cast<QDialog *>(d)->accept();
            },
            &timedOut, QString(), 30000);
        MainWindow::shared()->_CreateNetworkMenu_Action();
        QVERIFY(TestEnv::waitFor([] { return !threadRunning(); }, 60000));
        QVERIFY(!timedOut);
        QCOMPARE(notices, QStringList());
        CreateNetInfo *result = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            result = DialogDriver::visibleWindow<CreateNetInfo>();
            return result != nullptr;
        }));
        result->PushButton1_Action();
        QVERIFY(Module1::NetworkActive);
    }

    // Network mode on the server folder, reached through the link, as start-up leaves it.
    void useNetworkFolder()
    {
        QVERIFY(QDir().mkpath(server + "/Pupils/Blue"));
        QVERIFY(QDir().mkpath(server + "/Tests"));
        QVERIFY(QDir().mkpath(server + "/Audio/C"));
        QVERIFY(QFile::link(server, DataFolders::networkLinkPath()));
        Module1::NetworkActive = true;
        Module1::NetworkFolder = server;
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
        SettingsUi::resetHooks();
        SettingsUi::hooks().notice = [this](const QString &t) { notices << t; };
        SettingsUi::hooks().failure = [this](const QString &t, QWidget *) { notices << t; };
        DataFolders::securePrivateFolders();
        const QString root = TestEnv::home() + "/server";
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root));
        server = QFileInfo(root).canonicalFilePath();
        MainWindow::shared()->LoadPupilLabel->clear();
    }

    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->reject();
        QTest::qWait(0);
    }

    // The local data, owner-only as this program keeps it, moved by Create Network: on the server
    // every folder and file takes what a new one there gets, the contents unchanged.
    void createNetworkOpensTheMovedData_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("umask 022") << 022 << 0755 << 0644;
        QTest::newRow("umask 002") << 002 << 0775 << 0664;
        QTest::newRow("umask 027") << 027 << 0750 << 0640;
    }
    void createNetworkOpensTheMovedData()
    {
        QFETCH(int, mask);
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        const QString s = support();
        writeByHand(s + "/Pupils/Blue/Tom.qvp", "pupil Tom\r", 0600);
        writeByHand(s + "/Tests/Animals/Cat.txt", "kitten\r", 0600);
        writeByHand(s + "/Audio/C/cat.wav", shortTakeBytes(), 0600);
        for (const char *folder : {"/Pupils", "/Pupils/Blue", "/Tests", "/Tests/Animals", "/Audio", "/Audio/C"})
            setMode(s + folder, 0700);

        const Umask maskForThisCase{mode_t(mask)};
        createNetwork(server);
        const QString nf = server + "/Quorvel Network";
        QCOMPARE(Module1::NetworkFolder, nf);

        const QStringList folders = {"", "/Pupils", "/Pupils/Blue", "/Tests", "/Tests/Animals", "/Audio", "/Audio/C"};
        for (const QString &folder : folders)
            QVERIFY2(modeOf(nf + folder) == folderMode,
                     qPrintable(nf + folder + ": " + octal(modeOf(nf + folder))));
        const QList<QPair<QString, QByteArray>> files = {{"/Pupils/Blue/Tom.qvp", "pupil Tom\r"},
                                                         {"/Tests/Animals/Cat.txt", "kitten\r"},
                                                         {"/Audio/C/cat.wav", shortTakeBytes()}};
        for (const auto &[file, bytes] : files) {
            QVERIFY2(modeOf(nf + file) == fileMode, qPrintable(nf + file + ": " + octal(modeOf(nf + file))));
            QCOMPARE(bytesOf(nf + file), bytes);
        }
        // The shared preferences, written at the switch to network mode.
        QCOMPARE(octal(modeOf(nf + "/Quorvel Preferences")), octal(fileMode));
        // What stays on this computer stays private.
        QCOMPARE(octal(modeOf(s)), octal(0700));
        QDir(support()).removeRecursively();
    }

    // A moved folder takes the modes of where it lands: open on the server, owner-only when it
    // comes back into the support folder.
    void movedFolderTakesTheModesOfItsPlace_data()
    {
        QTest::addColumn<bool>("toServer");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("to the server, umask 022") << true << 022 << 0755 << 0644;
        QTest::newRow("to the server, umask 002") << true << 002 << 0775 << 0664;
        QTest::newRow("back home, umask 022") << false << 022 << 0700 << 0600;
        QTest::newRow("back home, umask 002") << false << 002 << 0700 << 0600;
    }
    void movedFolderTakesTheModesOfItsPlace()
    {
        QFETCH(bool, toServer);
        QFETCH(int, mask);
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        const Umask maskForThisCase{mode_t(mask)};
        const QString local = support() + "/Pupils";
        const QString shared = server + "/Quorvel Network/Pupils";
        const QString from = toServer ? local : shared;
        const QString to = toServer ? shared : local;
        // As each place would hold it: owner-only at home, group-writable on the server.
        const int startFolder = toServer ? 0700 : 0775;
        const int startFile = toServer ? 0600 : 0664;
        writeByHand(from + "/Blue/Tom.qvp", "pupil Tom\r", startFile);
        writeByHand(from + "/Ann.qvp", "pupil Ann\r", startFile);
        setMode(from + "/Blue", startFolder);
        setMode(from, startFolder);
        QDir().mkpath(QFileInfo(to).absolutePath());

        QVERIFY(NetworkSetup::moveItem(from, to));
        QVERIFY(!QFileInfo::exists(from));
        QCOMPARE(octal(modeOf(to)), octal(folderMode));
        QCOMPARE(octal(modeOf(to + "/Blue")), octal(folderMode));
        QCOMPARE(octal(modeOf(to + "/Blue/Tom.qvp")), octal(fileMode));
        QCOMPARE(octal(modeOf(to + "/Ann.qvp")), octal(fileMode));
        QCOMPARE(bytesOf(to + "/Blue/Tom.qvp"), QByteArray("pupil Tom\r"));
        QCOMPARE(bytesOf(to + "/Ann.qvp"), QByteArray("pupil Ann\r"));
    }

    // A server folder set up for a group of accounts (its group handed down by the set-group-ID
    // bit), umask 002: after Create Network, or a run cut off and finished at the next start, every
    // folder and file in the network folder has the share's group, every folder the bit, and the
    // modes a new item there gets; a folder without the bit hands nothing down.
    void groupShareTakesTheMovedData_data()
    {
        QTest::addColumn<QString>("run");    // "whole", "copied" (cut off before the sources went), "moved"
        QTest::addColumn<bool>("handsDown"); // the server folder has the set-group-ID bit
        QTest::newRow("Create Network") << "whole" << true;
        QTest::newRow("cut off after the copies, finished at the next start") << "copied" << true;
        QTest::newRow("cut off after the moves, finished at the next start") << "moved" << true;
        QTest::newRow("Create Network, server folder without the bit") << "whole" << false;
    }
    void groupShareTakesTheMovedData()
    {
        QFETCH(QString, run);
        QFETCH(bool, handsDown);
        const int share = otherGroup();
        if (share < 0)
            QSKIP("this user has no other group to share with");
        const QString s = support();
        writeByHand(s + "/Pupils/Blue/Tom.qvp", "pupil Tom\r", 0600);
        writeByHand(s + "/Pupils/Ann.qvp", "pupil Ann\r", 0600);
        writeByHand(s + "/Tests/Animals/Cat.txt", "kitten\r", 0600);
        for (const char *take : {"/Audio/C/cat.wav", "/Audio/C/cow.wav", "/Audio/D/dog.wav"})
            writeByHand(s + take, shortTakeBytes(), 0600);
        for (const char *folder :
             {"/Pupils", "/Pupils/Blue", "/Tests", "/Tests/Animals", "/Audio", "/Audio/C", "/Audio/D"})
            setMode(s + folder, 0700);
        QCOMPARE(::chown(QFile::encodeName(server).constData(), uid_t(-1), gid_t(share)), 0);
        setMode(server, handsDown ? 02775 : 0775);

        const Umask maskForThisCase{002};
        const QString nf = server + "/Quorvel Network";
        if (run == "whole") {
            createNetwork(server);
            QCOMPARE(Module1::NetworkFolder, nf);
        } else {
            // The run as it was cut off: its record, the network folder made, each folder copied
            // (and its source deleted, for "moved") by the same copy the run uses.
            const QString state = run == "moved" ? "Moved" : "Moving";
            QString record = "Network\t" + nf + "\nLink\t\nAction\tCreate\n";
            for (const char *name : {"Pupils", "Tests", "Audio"})
                record += QString("%1\t%2\n%1 from\t%3/%1\n%1 to\t%4/%1\n").arg(name, state, s, nf);
            writeByHand(NetworkSetup::recordPath(), record.toUtf8(), 0600);
            QVERIFY(QDir().mkdir(nf));
            for (const char *name : {"Pupils", "Tests", "Audio"}) {
                Module1::CopyAnything(s + u'/' + name, nf + u'/' + name);
                if (run == "moved")
                    Module1::DeleteAnything(s + u'/' + name);
            }
            QCOMPARE(NetworkSetup::finishCutOffRun(), NetworkSetup::Recovery::Finished);
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().contains("the setup was finished"), qPrintable(notices.first()));
        }

        const int group = handsDown ? share : int(::getegid());
        const QString folderMode = QString::number(handsDown ? 02775 : 0775, 8);
        const QStringList items = treeOf(nf);
        QStringList wrong;
        for (const QString &item : items) {
            const QString want =
                QString::number(group) + u':' + (QFileInfo(item).isDir() ? folderMode : "664");
            if (groupAndMode(item) != want)
                wrong << item.mid(nf.size()) + " " + groupAndMode(item) + " (not " + want + ")";
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
        for (const char *file : {"/Pupils/Blue/Tom.qvp", "/Audio/C/cow.wav", "/Audio/D/dog.wav"})
            QVERIFY2(items.contains(nf + file), file);
        QCOMPARE(bytesOf(nf + "/Pupils/Ann.qvp"), QByteArray("pupil Ann\r"));
        QCOMPARE(bytesOf(nf + "/Audio/D/dog.wav"), shortTakeBytes());
        QCOMPARE(octal(modeOf(s)), octal(0700));
        QVERIFY(!QFileInfo::exists(NetworkSetup::recordPath()));
        QFile::remove(DataFolders::networkLinkPath());
    }

    // Each kind of file the program saves, in the network folder and at home: new, or left
    // owner-only (as earlier versions moved it), or opened wider by the teacher.
    void savedFilesTakeTheModesOfTheirPlace_data()
    {
        QTest::addColumn<QString>("where"); // "local", "network" or "group" (a share of a group of accounts)
        QTest::addColumn<QString>("kind");  // "pupil", "test", "preferences", "recording"
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("before"); // -1: a new file
        QTest::addColumn<int>("after");
        for (const char *kind : {"pupil", "test", "preferences", "recording"}) {
            const QByteArray k(kind);
            QTest::newRow(k + " at home, new") << "local" << kind << 022 << -1 << 0600;
            QTest::newRow(k + " at home, left open") << "local" << kind << 002 << 0664 << 0600;
            QTest::newRow(k + " on the server, new, umask 022") << "network" << kind << 022 << -1 << 0644;
            QTest::newRow(k + " on the server, new, umask 002") << "network" << kind << 002 << -1 << 0664;
            QTest::newRow(k + " on the server, left owner-only, umask 022")
                << "network" << kind << 022 << 0600 << 0644;
            QTest::newRow(k + " on the server, left owner-only, umask 002")
                << "network" << kind << 002 << 0600 << 0664;
            // What the teacher opened wider stays open.
            QTest::newRow(k + " on the server, group-writable, umask 022")
                << "network" << kind << 022 << 0664 << 0664;
            // On a share of a group the file takes the share's group, whatever group it had.
            QTest::newRow(k + " on a group's server, new, umask 002") << "group" << kind << 002 << -1 << 0664;
            QTest::newRow(k + " on a group's server, left with the teacher's group, umask 002")
                << "group" << kind << 002 << 0664 << 0664;
        }
    }
    void savedFilesTakeTheModesOfTheirPlace()
    {
        QFETCH(QString, where);
        QFETCH(QString, kind);
        QFETCH(int, mask);
        QFETCH(int, before);
        QFETCH(int, after);
        const int share = where == "group" ? otherGroup() : -1;
        if (where == "group") {
            if (share < 0)
                QSKIP("this user has no other group to share with");
            QCOMPARE(::chown(QFile::encodeName(server).constData(), uid_t(-1), gid_t(share)), 0);
            setMode(server, 02775);
        }
        if (where != "local")
            useNetworkFolder();
        const QString root = where != "local" ? server : support();
        const QString path = kind == "pupil"         ? Module1::NetActiveFol(true) + "/Blue/Tom.qvp"
                             : kind == "test"        ? Module1::NetActiveFol(false) + "/Spring.txt"
                             : kind == "preferences" ? root + "/Quorvel Preferences"
                                                     : Module1::AudioFolder() + "/C/cat.wav";
        QVERIFY2(path.startsWith(root + '/'), qPrintable(path));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (before >= 0)
            writeByHand(path, "old\r", before);
        if (before >= 0 && share >= 0) // as a copy made in a folder that had lost the bit left it
            QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), ::getegid()), 0);

        const Umask maskForThisCase{mode_t(mask)};
        if (kind == "pupil") {
            PupilFileFormat::PupilData pupil = PupilFileFormat::newPupil("owl");
            QVERIFY(PupilFileFormat::writeFile(path, pupil));
            PupilFileFormat::PupilData back;
            QCOMPARE(PupilFileFormat::readFile(path, back), PupilFileFormat::ReadResult::Ok);
            QCOMPARE(back.password, QString("owl"));
        } else if (kind == "test") {
            TestFileFormat::TestWords words;
            words.FullWord << "cat"
                           << "dog";
            words.Saying << "a pet"
                         << "";
            QVERIFY(TestFileFormat::write(path, words));
            QCOMPARE(bytesOf(path), QByteArray("cat\x11"
                                               "a pet\rdog\x11\r"));
        } else if (kind == "preferences") {
            QVERIFY(Module1::SavePreferences());
            QVERIFY(bytesOf(path).size() > 4);
        } else {
            QVERIFY(SoundFile::writeWav(path, shortTake()));
            QCOMPARE(bytesOf(path), shortTakeBytes());
        }
        QCOMPARE(octal(modeOf(path)), octal(after));
        if (share >= 0)
            QCOMPARE(groupAndMode(path), QString::number(share) + ':' + octal(after));
        QCOMPARE(octal(modeOf(support())), octal(0700));
    }
};

QV_TEST_MAIN(TestSharedModes)
#include "tst_sharedmodes.moc"
