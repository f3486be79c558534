// A save lock left empty, as a program killed between making the lock and writing its line
// leaves it, names nobody to wait for: a Logoff and a class Save that meet such locks take them
// over within a moment, say nothing about another computer, and write every file. A lock that
// names another computer is still waited out for its ten seconds. Private lock files a killed
// program left are removed once they are old. All of it holds as well in a folder that takes no
// hard links, where the lock is made in place.
#include "classeditor/pupilgroupswindow.h"
#include "drilltestkit.h"
#include "mainwindow/pupilfile.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "shell/menubar1.h"
#include "shell/waitguard.h"
#include "testenv.h"
#include "waitfixture.h"

#include <QComboBox>
#include <QSysInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A folder that takes no hard links (some school shares): while set, link() fails as such a
// share makes it fail, and the refusals are counted.
std::atomic<bool> g_noLinks{false};
std::atomic<int> g_linksRefused{0};
} // namespace

// Stands before the C library's link() for this whole program.
extern "C" int link(const char *from, const char *to)
{
    if (g_noLinks) {
        ++g_linksRefused;
        errno = EPERM;
        return -1;
    }
    using LinkFn = int (*)(const char *, const char *);
    static const auto real = reinterpret_cast<LinkFn>(::dlsym(RTLD_NEXT, "link"));
    return real(from, to);
}

namespace
{
using namespace WaitFixture;

void plant(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// Sets a file's modification time seconds away from now.
void age(const QString &path, int seconds)
{
    struct stat st {
    };
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec += seconds;
    times[1].tv_sec += seconds;
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}
} // namespace

class TestEmptyLock : public QObject
{
    Q_OBJECT
    Blue m_class;
    QString m_blue;
    QElapsedTimer m_clock;

    QStringList lockNames() const { return QDir(m_blue).entryList({"*.lock*"}, QDir::Files | QDir::Hidden); }

private Q_SLOTS:
    void initTestCase()
    {
        DrillKit::program();
        m_class.setUp();
        m_blue = m_class.folder;
    }

    void init() { m_class.reset(); }

    void cleanup()
    {
        g_noLinks = false;
        Platform::setTicksSource(nullptr);
        if (PupilGroupsWindow::exists())
            PupilGroupsWindow::shared()->CancelButton->click();
        QTest::qWait(50);
    }

    // What each save meets beside its files, and how long it may take in real time. An empty lock
    // is a moment's wait at most, with no word of another computer; another computer's lock is
    // still waited out for its ten seconds (on a clock run four times fast here).
    void savesMeetingALock_data()
    {
        QTest::addColumn<QString>("save");    // "logoff" or "class save"
        QTest::addColumn<QByteArray>("lock"); // what each lock holds
        QTest::addColumn<int>("ageSeconds");  // when the locks were made, from now
        QTest::addColumn<bool>("waitedOut");  // the ten seconds, on the lock's clock
        QTest::addColumn<bool>("links");      // the folder takes hard links
        for (const bool links : {true, false}) {
            const QString on = links ? QString() : QStringLiteral(", folder without links");
            QTest::newRow(qPrintable("logoff, empty lock" + on)) << "logoff" << QByteArray() << 0 << false << links;
            QTest::newRow(qPrintable("logoff, empty lock of an hour ago" + on))
                << "logoff" << QByteArray() << -3600 << false << links;
            QTest::newRow(qPrintable("class save, three empty locks" + on))
                << "class save" << QByteArray() << 0 << false << links;
            QTest::newRow(qPrintable("class save, three empty locks of a day ago" + on))
                << "class save" << QByteArray() << -86400 << false << links;
            QTest::newRow(qPrintable("logoff, another computer's lock" + on))
                << "logoff" << QByteArray("otherhost 999 deadbeef\n") << 0 << true << links;
        }
    }

    void savesMeetingALock()
    {
        QFETCH(QString, save);
        QFETCH(QByteArray, lock);
        QFETCH(int, ageSeconds);
        QFETCH(bool, waitedOut);
        QFETCH(bool, links);
        MainWindow *w = MainWindow::shared();
        const QStringList pupils = save == "logoff" ? QStringList{"Ann"} : QStringList{"Ann", "Ben", "Cy"};
        if (save == "logoff")
            m_class.loadAnnWithADrill();
        for (const QString &name : pupils) {
            const QString path = m_blue + "/." + name + ".qvp.lock";
            plant(path, lock);
            if (ageSeconds)
                age(path, ageSeconds);
        }
        const int speed = waitedOut ? 4 : 1;
        m_clock.start();
        Platform::setTicksSource([this, speed] { return int(m_clock.elapsed() * 60 * speed / 1000); });

        QStringList lines; // every line the wait showed
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            const QString line = WaitGuard::shownLine();
            if (!line.isEmpty() && !lines.contains(line))
                lines << line;
        });
        watch.start();
        QElapsedTimer took;
        took.start();
        g_linksRefused = 0;
        g_noLinks = !links;
        if (save == "logoff") {
            QTest::mouseClick(w->LogoffButton, Qt::LeftButton);
            QCOMPARE(w->LoadPupilLabel->text(), QString());
        } else {
            Module1::ClassPupilFolSel = m_blue;
            PupilGroupsWindow *editor = PupilGroupsWindow::shared();
            editor->show();
            editor->PupilListBox->clearSelection();
            for (int row = 0; row < editor->PupilListBox->count(); ++row)
                editor->PupilListBox->item(row)->setSelected(true);
            editor->NumberWordsPop->setCurrentIndex(3);
            took.start();
            editor->OKButton->click();
            QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }, 30000));
        }
        const qint64 realMs = took.elapsed();
        const qint64 lockMs = qint64(Platform::Ticks()) * 1000 / 60;
        watch.stop();
        g_noLinks = false;
        QCOMPARE(g_linksRefused > 0, !links); // the way without links was the one taken

        if (waitedOut) {
            QVERIFY2(lockMs >= PupilFileFormat::SaveLock::StaleMs, qPrintable(QString::number(lockMs)));
            QCOMPARE(lines, QStringList{"Waiting for another computer to finish saving Ann\u2026"});
        } else {
            QVERIFY2(realMs < 2000, qPrintable(QString::number(realMs) + " ms"));
            for (const QString &line : std::as_const(lines))
                QVERIFY2(!line.contains("another computer"), qPrintable(line));
        }
        // Every file written, and no lock left behind.
        for (const QString &name : pupils) {
            PupilFileFormat::PupilData data;
            QCOMPARE(PupilFileFormat::readFile(m_blue + u'/' + name + ".qvp", data),
                     PupilFileFormat::ReadResult::Ok);
            if (save == "logoff")
                QCOMPARE(data.history.last().time, QStringLiteral("10:45"));
            else
                QCOMPARE(data.numberWordsIndex, 3);
        }
        QCOMPARE(lockNames(), QStringList());
    }

    // Where the folder takes no links, the lock is made in place and written at once: it is taken,
    // holds its owner's whole line while held, leaves no private file, and goes when released.
    // An empty lock met there is taken over after its moment, as anywhere.
    void lockWithoutLinks_data()
    {
        QTest::addColumn<bool>("emptyLockThere");
        QTest::newRow("no lock") << false;
        QTest::newRow("an empty lock") << true;
    }

    void lockWithoutLinks()
    {
        QFETCH(bool, emptyLockThere);
        const QString ann = m_blue + "/Ann.qvp";
        const QString lockPath = m_blue + "/.Ann.qvp.lock";
        if (emptyLockThere)
            plant(lockPath, QByteArray());
        g_linksRefused = 0;
        g_noLinks = true;
        QElapsedTimer took;
        took.start();
        QByteArray whileHeld;
        QStringList namesWhileHeld;
        {
            PupilFileFormat::SaveLock lock(ann);
            QVERIFY(lock.held());
            whileHeld = bytesOf(lockPath);
            namesWhileHeld = lockNames();
        }
        const qint64 tookMs = took.elapsed();
        g_noLinks = false;
        QVERIFY(g_linksRefused > 0);
        const QByteArray owner = QSysInfo::machineHostName().toUtf8() + ' ' + QByteArray::number(qint64(::getpid())) + ' ';
        QVERIFY2(whileHeld.startsWith(owner) && whileHeld.endsWith('\n') && whileHeld.count('\n') == 1,
                 whileHeld.constData());
        QCOMPARE(namesWhileHeld, QStringList{".Ann.qvp.lock"});
        QCOMPARE(lockNames(), QStringList());
        // Not at once (it may be on its way), but after a moment (the lock's clock counts sixtieths).
        if (emptyLockThere)
            QVERIFY2(tookMs >= PupilFileFormat::SaveLock::EmptyMs - 50 && tookMs < 2000,
                     qPrintable(QString::number(tookMs)));
        else
            QVERIFY2(tookMs < PupilFileFormat::SaveLock::EmptyMs, qPrintable(QString::number(tookMs)));
    }

    // A lock is made whole before it takes its name: a private file with the writer's mark, which
    // a program killed before the link leaves behind. The next save's lock removes those that are
    // long gone, and leaves one that may still be on its way, and every name a person gives; also
    // in a folder that takes no links, where a killed program leaves them just the same.
    void privateLockFilesLeftByAKill_data()
    {
        QTest::addColumn<bool>("links");
        QTest::newRow("folder with links") << true;
        QTest::newRow("folder without links") << false;
    }

    void privateLockFilesLeftByAKill()
    {
        QFETCH(bool, links);
        const QString ann = m_blue + "/Ann.qvp";
        const QStringList old{"..Ann.qvp.lock.qvsave-Ab12cd", "..Ann.qvp.lock.qvsave-zzzzzz"};
        const QStringList stay{"..Ann.qvp.lock.qvsave-fresh1", "..Ben.qvp.lock.qvsave-Ab12cd",
                               ".Ann.qvp.lock.mine", "..Ann.qvp.lock.qvsave-Ab12c"};
        for (const QString &name : old + stay) {
            plant(m_blue + u'/' + name, "thishost 1 abc\n");
            if (old.contains(name) || name.startsWith("..Ben") || name.endsWith("-Ab12c"))
                age(m_blue + u'/' + name, -2 * TextFile::LeftoverSeconds);
        }
        g_noLinks = !links;
        {
            PupilFileFormat::SaveLock lock(ann);
            g_noLinks = false;
            QVERIFY(lock.held());
            for (const QString &name : old)
                QVERIFY2(!QFile::exists(m_blue + u'/' + name), qPrintable(name));
            for (const QString &name : stay)
                QVERIFY2(QFile::exists(m_blue + u'/' + name), qPrintable(name));
            QVERIFY(bytesOf(m_blue + "/.Ann.qvp.lock").endsWith('\n'));
        }
        QVERIFY(!QFile::exists(m_blue + "/.Ann.qvp.lock"));
    }
};

QV_TEST_MAIN(TestEmptyLock)
#include "tst_emptylock.moc"
