#pragma once
// The files that may stand in a pupil's place, as one table for every reader and writer of pupil
// files: what each holds is told by its first line alone. Each test adds these rows to its own
// data and drives its reader or writer over them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

namespace PupilFileKinds
{
// A whole pupil file behind the given header line: spoken name "Annie", the password as given
// (plain), one drill-log row, lines ended by CR as the program writes them.
inline QByteArray record(const QByteArray &header, const QString &password)
{
    QStringList lines{"Do a drill.", "0", "0", password, "2/1", "0", "False", "None"};
    for (int i = 0; i < 50; ++i)
        lines << QString();
    lines << "Spring\\10\\90\\1 Dec 2026\\09:00"
          << "EndHistoryStartLastTest"
          << "90"
          << "StartMastered";
    return header + '\r' + (lines.join(u'\r') + u'\r').toUtf8();
}

// What a record() row gives back once read: the drill-log row.
inline const QString RecordDrill = QStringLiteral("Spring\\10\\90\\1 Dec 2026\\09:00");

// Columns: "bytes" (the file), "pupil" (it holds a pupil: loaded, listed, written as one) and
// "empty" (a damaged pupil file, which holds no record).
inline void addRows(const QString &password)
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("pupil");
    QTest::addColumn<bool>("empty");
    QByteArray picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    picture += QByteArray(64, '\0');
    QTest::newRow("empty") << QByteArray() << true << true;
    QTest::newRow("header in capitals")
        << record("QUORVEL 3.5 PUPIL FILE FORMAT2|Annie", password) << true << false;
    QTest::newRow("header after a byte-order mark")
        << "\xEF\xBB\xBF" + record("Quorvel 3.5 Pupil File Format2|Annie", password) << true << false;
    QTest::newRow("header without |") << record("Quorvel 3.5 Pupil File Format2", password) << true << false;
    QTest::newRow("someone's notes") << QByteArray("Things to buy\rQuorvel 3.5 Pupil File Format2|\rbread\r")
                                     << false << false;
    QTest::newRow("a picture") << picture << false << false;
}
} // namespace PupilFileKinds
