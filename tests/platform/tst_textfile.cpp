#include "platform/textfile.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>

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

    void failedWriteKeepsOldFile()
    {
        const QString path = TestEnv::home() + "/keep.txt";
        QVERIFY(TextFile::writeLines(path, {"old"}));
        QFile::setPermissions(TestEnv::home(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QString error;
        const bool written = TextFile::writeLines(path, {"new"}, "\r", &error);
        QFile::setPermissions(TestEnv::home(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (written)
            QSKIP("running as a user who may write anywhere");
        QVERIFY(!error.isEmpty());
        QCOMPARE(TextFile::readLines(path), QStringList{"old"});
    }
};

QV_TEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
