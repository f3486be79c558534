#include "mainwindow/pupilfile.h"
#include "platform/soundfile.h"
#include "platform/textfile.h"
#include "testeditor/testfile.h"
#include "testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TestTextFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("cr") << "a\rb\r" << QStringList{"a", "b"};
        QTest::newRow("lf") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("mixed with empty lines") << "a\r\r\nb\n\nc" << QStringList{"a", "", "b", "", "c"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(TextFile::splitLines(text), lines);
    }

    void writeAndReadBack()
    {
        const QString path = TestEnv::home() + "/file.txt";
        QVERIFY(TextFile::writeLines(path, {"één", "two"}));
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(), QString("één\rtwo\r").toUtf8());
        QCOMPARE(TextFile::readLines(path), (QStringList{"één", "two"}));
    }

    // Files beyond any real data file are refused, whatever size they claim, without being read
    // whole: a sparse file costs nothing on disk, and a device that never ends claims no size.
    void sizeLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("readable");
        const QString home = TestEnv::home();
        QTest::newRow("small") << home + "/small.txt" << qint64(5) << true;
        QTest::newRow("at the limit") << home + "/limit.txt" << TextFile::MaxDataFileBytes << true;
        QTest::newRow("one byte over") << home + "/over.txt" << TextFile::MaxDataFileBytes + 1 << false;
        QTest::newRow("a gigabyte, sparse") << home + "/sparse.txt" << (qint64(1) << 30) << false;
        QTest::newRow("a device without end") << "/dev/zero" << qint64(-1) << false;
    }
    void sizeLimit()
    {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(bool, readable);
        if (size >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("ab\rc\r") == 5);
            QVERIFY(f.resize(size));
        }
        bool ok = !readable;
        const QStringList lines = TextFile::readLines(path, &ok);
        QCOMPARE(ok, readable);
        if (readable) {
            QCOMPARE(lines.value(0), QStringLiteral("ab"));
            QCOMPARE(lines.value(1), QStringLiteral("c"));
        } else {
            QVERIFY(lines.isEmpty());
        }
        if (size >= 0)
            QFile::remove(path);
    }

    // A write that runs out of room (a file-size limit stands in for a full disk, and works
    // even for root) is reported, and the old file stays whole.
    void failedWriteKeepsOldFile()
    {
        const QString path = TestEnv::home() + "/keep.txt";
        QVERIFY(TextFile::writeLines(path, {"old"}));
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previousAction {};
        sigaction(SIGXFSZ, &ignore, &previousAction);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        QString error;
        const bool written = TextFile::writeLines(path, {QString(4000, QChar(u'x'))}, "\r", &error);
        setrlimit(RLIMIT_FSIZE, &previous);
        sigaction(SIGXFSZ, &previousAction, nullptr);
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(TextFile::readLines(path), QStringList{"old"});
    }

    // A named pipe where a data file should be is an unreadable file to every reader, at once:
    // opening one for reading would wait for a writer that never comes. A reader that hangs is
    // let go after ten seconds (a writer comes and goes) and the case fails.
    void namedPipeIsUnreadable_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("text") << "text";
        QTest::newRow("pupil file") << "pupil";
        QTest::newRow("test file") << "test";
        QTest::newRow("sound") << "sound";
    }
    void namedPipeIsUnreadable()
    {
        QFETCH(QString, reader);
        const QString path = TestEnv::home() + "/pipe-" + reader;
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        std::atomic<bool> done{false};
        bool unreadable = false;
        std::thread read([&] {
            if (reader == "text") {
                bool ok = true;
                TextFile::readAll(path, &ok);
                unreadable = !ok;
            } else if (reader == "pupil") {
                PupilFileFormat::PupilData data;
                unreadable = PupilFileFormat::readFile(path, data) == PupilFileFormat::ReadResult::CannotOpen;
            } else if (reader == "test") {
                TestFileFormat::TestWords words;
                unreadable = TestFileFormat::read(path, words) == TestFileFormat::ReadResult::CannotRead;
            } else {
                SoundData sound;
                QString error;
                unreadable = !SoundFile::read(path, &sound, &error) && !error.isEmpty();
            }
            done = true;
        });
        QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired())
            QThread::msleep(10);
        const bool hung = !done;
        while (!done) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            QThread::msleep(10);
        }
        read.join();
        QFile::remove(path);
        QVERIFY2(!hung, "the reader waited on the pipe");
        QVERIFY(unreadable);
    }

    // The writer's temporary sits beside the file, hidden and marked; the file keeps the
    // permissions it had, and a link is written through to what it leads to.
    void rewriteKeepsTheFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("links");
        QTest::newRow("0640") << 0640 << 0;
        QTest::newRow("0604") << 0604 << 0;
        QTest::newRow("0600 through a link") << 0600 << 1;
        QTest::newRow("0644 through a link to a link") << 0644 << 2;
    }
    void rewriteKeepsTheFile()
    {
        QFETCH(int, mode);
        QFETCH(int, links);
        const QString folder = TestEnv::home() + "/rewrite";
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/data.txt";
        QVERIFY(TextFile::writeLines(file, {"old"}));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        QStringList expected{"data.txt"};
        QString written = file;
        for (int i = 1; i <= links; ++i) {
            const QString link = QString("link%1.txt").arg(i);
            QVERIFY(QFile::link(QFileInfo(written).fileName(), folder + "/" + link));
            written = folder + "/" + link;
            expected << link;
        }
        QVERIFY(TextFile::writeLines(written, {"new"}));
        QCOMPARE(TextFile::readLines(file), QStringList{"new"});
        QCOMPARE(QFileInfo(written).isSymLink(), links > 0);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
    }

    // The umask is read as the process has it now, and left as it was.
    void umaskIsReadNotChanged_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("desktop") << 022;
        QTest::newRow("group shares") << 002;
        QTest::newRow("closed to others") << 027;
        QTest::newRow("nothing masked") << 0;
    }
    void umaskIsReadNotChanged()
    {
        QFETCH(int, mask);
        const mode_t before = ::umask(mode_t(mask));
        const mode_t read = TextFile::currentUmask();
        const mode_t after = ::umask(before);
        QCOMPARE(int(read), mask);
        QCOMPARE(int(after), mask);
    }
};

QV_TEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
