// A save lock left empty, as a program killed between making the lock and writing its line
// leaves it, names nobody to wait for: a Logoff and a class Save that meet such locks take them
// over within a moment, say nothing about another computer, and write every file. A lock that
// names another computer is still waited out for its ten seconds. Private lock files a killed
// program left are removed once they are old.
#include "classeditor/pupilgroupswindow.h"
#include "drilltestkit.h"
#include "mainwindow/pupilfile.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "shell/menubar1.h"
#include "shell/waitguard.h"
#include "testenv.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
QString fixture(const QString &name)
{
    return TestEnv::sourceDir() + QStringLiteral("/tests/mainwindow/fixtures/waitguard/") + name;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    QString m_blue;
    QElapsedTimer m_clock;

    QStringList lockNames() const { return QDir(m_blue).entryList({"*.lock*"}, QDir::Files | QDir::Hidden); }

private Q_SLOTS:
    void initTestCase()
    {
        DrillKit::program();
        Module1::QuitWindowClose = true;
        DrillKit::writeTest(QStringLiteral("Animals"), QStringLiteral("Spring"),
                            {QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("sun")});
        m_blue = Module1::NetActiveFol(true) + QStringLiteral("/Blue");
    }

    void init()
    {
        MainWindow *w = MainWindow::shared();
        for (QLabel *l : {w->LoadPupilLabel, w->LoadTestLabel, w->CategoryLabel, w->ClassLabel})
            l->clear();
        Module1::PupilFile.clear();
        Module1::Talkative = false;
        Module1::RequirePupilPasswords = false;
        Module1::IndividualAccountMode = false;
        PupilRecords::resetForNewPupil(QString());
        PupilRecords::forgetBase();
        QDir(m_blue).removeRecursively();
        QDir().mkpath(m_blue);
        for (const QString &name :
             {QStringLiteral("Ann.qvp"), QStringLiteral("Ben.qvp"), QStringLiteral("Cy.qvp")})
            QVERIFY(QFile::copy(fixture(name), m_blue + u'/' + name));
        w->show();
    }

    void cleanup()
    {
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
        QTest::newRow("logoff, empty lock") << "logoff" << QByteArray() << 0 << false;
        QTest::newRow("logoff, empty lock of an hour ago") << "logoff" << QByteArray() << -3600 << false;
        QTest::newRow("class save, three empty locks") << "class save" << QByteArray() << 0 << false;
        QTest::newRow("class save, three empty locks of a day ago")
            << "class save" << QByteArray() << -86400 << false;
        QTest::newRow("logoff, another computer's lock")
            << "logoff" << QByteArray("otherhost 999 deadbeef\n") << 0 << true;
    }

    void savesMeetingALock()
    {
        QFETCH(QString, save);
        QFETCH(QByteArray, lock);
        QFETCH(int, ageSeconds);
        QFETCH(bool, waitedOut);
        MainWindow *w = MainWindow::shared();
        const QStringList pupils = save == "logoff" ? QStringList{"Ann"} : QStringList{"Ann", "Ben", "Cy"};
        if (save == "logoff") {
            Module1::PupilFolSel = m_blue;
            w->ClassLabel->setText(QStringLiteral("Blue"));
            Module1::PupilFile = m_blue + QStringLiteral("/Ann");
            w->LoadThePupil();
            QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ann"));
            PupilRecords::bookDrill(QStringLiteral("Spring"), QStringLiteral("3"), QStringLiteral("33"),
                                    QStringLiteral("14 Dec 2026"), QStringLiteral("10:45"));
        }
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

    // A lock is made whole before it takes its name: a private file with the writer's mark, which
    // a program killed before the link leaves behind. The next save's lock removes those that are
    // long gone, and leaves one that may still be on its way, and every name a person gives.
    void privateLockFilesLeftByAKill()
    {
        const QString ann = m_blue + "/Ann.qvp";
        const QStringList old{"..Ann.qvp.lock.qvsave-Ab12cd", "..Ann.qvp.lock.qvsave-zzzzzz"};
        const QStringList stay{"..Ann.qvp.lock.qvsave-fresh1", "..Ben.qvp.lock.qvsave-Ab12cd",
                               ".Ann.qvp.lock.mine", "..Ann.qvp.lock.qvsave-Ab12c"};
        for (const QString &name : old + stay) {
            plant(m_blue + u'/' + name, "thishost 1 abc\n");
            if (old.contains(name) || name.startsWith("..Ben") || name.endsWith("-Ab12c"))
                age(m_blue + u'/' + name, -2 * TextFile::LeftoverSeconds);
        }
        {
            PupilFileFormat::SaveLock lock(ann);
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
