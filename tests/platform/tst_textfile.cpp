#include "platform/textfile.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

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
};

QV_TEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
