// The class editor's reading and writing of pupil files, apart from its window: which items
// of a class folder are pupils, which line goes where, and that a save gives back what was read.
#include <QDir>
#include <QFile>

#include "classeditor/classroster.h"
#include "mainwindow/pupilfile.h"
#include "platform/cipher.h"
#include "platform/textfile.h"
#include "testenv.h"

using namespace ClassRoster;
using namespace PupilFileFormat;

namespace
{
// Separator between the entries that ClassPupilEntry packs into one string: troublers, drill log
// and last test are split on it below.
const QString CR = QStringLiteral("\r");

// Gives a test an empty folder under the test home. Whatever an earlier call left under the same
// name is removed first, so "Round" starts afresh for each line ending, and two calls with one
// name in the same test would wipe the first one's files.
QString folder(const QString &name)
{
    const QString path = TestEnv::home() + u'/' + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// QVERIFY returns only from this helper: a failed open is recorded as a test failure, but the
// caller carries on. The file is closed when the local QFile goes out of scope, so the bytes are
// on disk for the next step.
void rawFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A pupil with something in every part of the file.
PupilData fullPupil()
{
    PupilData d;
    d.namePronounce = QStringLiteral("Annie");
    // The break inside the text is the same character that can end a line of the file, so it
    // cannot be stored as it is. readsAFileTheProgramWrote() expects it as a bar in the entry.
    d.mastery = QStringLiteral("Well done.\rNow try Week 3.");
    d.masteryProgress = 7;
    d.masteryQuota = 12;
    d.password = QStringLiteral("Tiger7");
    d.hangManWins = 4;
    d.hangManLoses = 2;
    d.numberWordsIndex = 3;
    d.integrate = true;
    d.testReference = QStringLiteral("Unit 3:Week 2");
    d.troublers[0] =
        QStringLiteral("kat") + QChar(17) + QStringLiteral("cat") + QChar(17) + QStringLiteral("A cat.");
    // The third part is left empty but its separator stays, which lets the tests notice a reader
    // or writer that trims the end of a troubler line.
    d.troublers[1] = QStringLiteral("dogg") + QChar(17) + QStringLiteral("dog") + QChar(17);
    for (int i = 1; i <= 3; ++i)
        d.history << HistoryRow{QStringLiteral("Week %1").arg(i), "10", "90", "1/2/2026", "10:00"};
    d.ltPercent = 80;
    // One row has its tick in the second column and the other in the third, so swapped or dropped
    // empty columns show up: the rows become cat\√\\cat and dgo\\√\dog.
    d.lastDrill << LastDrillRow{"cat", "√", "", "cat"} << LastDrillRow{"dgo", "", "√", "dog"};
    d.mastered = QStringList{"cat", "dog"};
    return d;
}
} // namespace

// The cases share nothing but the test home. Those that write files do so in subfolders of their
// own, so they can run in any order or singly.
class TestClassRoster : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pupilFilesOfAFolder()
    {
        const QString room = folder("Room 4");
        // Ben is made before Ann to show that the result is sorted, and his extension is in
        // capitals to show that case does not matter. The other names have a different ending or
        // no extension.
        for (const char *name : {"Ben.QVP", "Ann.qvp", "notes.txt", "Ann.qvp.bak", "Cy"})
            rawFile(room + u'/' + QString::fromLatin1(name), "x\r");
        QDir(room).mkdir("Sub");
        QDir(room).mkdir("Folder.qvp"); // cannot be read as a file
        QCOMPARE(pupilFilesOf(room), (QStringList{room + "/Ann.qvp", room + "/Ben.QVP"}));

        QVERIFY(pupilFilesOf(folder("Empty")).isEmpty());
        QVERIFY(pupilFilesOf(TestEnv::home() + "/Missing").isEmpty());
        // QDir takes an empty path for the current directory, so this case guards against listing
        // pupils from wherever the test was started.
        QVERIFY(pupilFilesOf(QString()).isEmpty());
    }

    void readsAFileTheProgramWrote()
    {
        const QString path = folder("Read") + "/Ann.qvp";
        // Written through the main window's format code and read back through the editor's, so the
        // two must agree on the place and form of each field.
        QVERIFY(writeFile(path, fullPupil()));
        ClassPupilEntry e;
        QVERIFY(readEntry(path, e));
        QCOMPARE(e.f, path);
        QCOMPARE(e.ClassPronounce, QString("Annie"));
        QCOMPARE(e.ClassMastery, QString("Well done.|Now try Week 3."));
        QCOMPARE(e.ClassMasteryProg, QString("7"));
        QCOMPARE(e.ClassQuota, QString("12"));
        QCOMPARE(e.ClassPassword, QString("Tiger7"));
        QCOMPARE(e.ClassHangScore, QString("4/2"));
        QCOMPARE(e.ClassNumWrdsInd, 3);
        QCOMPARE(e.ClassTestFI, QString("Unit 3:Week 2"));
        // The reference is split at its colon: "Unit 3:Week 2" gives the unit "Unit 3" and the
        // test "Week 2", while ClassTestFI keeps the whole.
        QCOMPARE(e.ClassUnitName, QString("Unit 3"));
        QCOMPARE(e.ClassTestName, QString("Week 2"));
        const QStringList troublers = e.CTEntireLine.split(CR);
        // Only two troublers were filled in, yet the field holds 50 entries. The empty ones keep
        // their places, because the file finds troublers by position.
        QCOMPARE(troublers.size(), 50);
        QCOMPARE(troublers.at(1), fullPupil().troublers.at(1));
        // Three drill-log entries and the marker.
        const QStringList history = e.ClassHistoryLine.split(CR);
        QCOMPARE(history.size(), 4);
        QCOMPARE(history.first(), QString("Week 1\\10\\90\\1/2/2026\\10:00"));
        QCOMPARE(history.last(), HistoryEndMarker);
        QCOMPARE(e.ClassLTPercent, QString("80"));
        // Everything after the percent line lands in this one field: first the drill rows, then
        // the StartMastered line, then the mastered words.
        QCOMPARE(e.ClassLastTest.split(CR),
                 (QStringList{"cat\\√\\\\cat", "dgo\\\\√\\dog", "StartMastered", "cat", "dog"}));
    }

    void saveGivesBackWhatWasRead_data()
    {
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("CR") << "\r";
        QTest::newRow("LF") << "\n";
        QTest::newRow("CRLF") << "\r\n";
    }
    void saveGivesBackWhatWasRead()
    {
        QFETCH(QString, lineEnd);
        // Composed once and kept, since sealing the password again could give a different line and
        // the comparison below needs the very lines that were written.
        const QStringList original = compose(fullPupil());
        const QString path = folder("Round") + "/Ann.qvp";
        QVERIFY(TextFile::writeLines(path, original, lineEnd));
        ClassPupilEntry e;
        QVERIFY(readEntry(path, e));
        QStringList saved = linesOf(e);
        // Only line 8 (always "False") and the freshly sealed password differ.
        QCOMPARE(saved.at(7), QString("False"));
        // The sealed text may differ from one save to the next, so the password is compared after
        // unsealing and not as text.
        QCOMPARE(passwordFromLine(saved.at(4)), QString("Tiger7"));
        QVERIFY(saved.at(4).startsWith("EncryptedB:"));
        QStringList expected = original;
        expected[7] = "False";
        // Copied from the result itself, so the final comparison says nothing about the password
        // line; the two checks above cover it.
        expected[4] = saved[4];
        QCOMPARE(saved, expected);
        // The main window reads the saved file as the same pupil.
        QVERIFY(TextFile::writeLines(path, saved));
        PupilData back;
        QCOMPARE(readFile(path, back), ReadResult::Ok);
        QCOMPARE(back.password, QString("Tiger7"));
        // Three and not four: the main window's reader leaves the end marker out of the rows,
        // whereas the editor's history field includes it.
        QCOMPARE(back.history.size(), 3);
        QCOMPARE(back.mastered, (QStringList{"cat", "dog"}));
        QCOMPARE(back.lastDrill.size(), 2);
        QCOMPARE(back.troublers, fullPupil().troublers);
    }

    void oddFiles_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("pronounce");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("words");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("lastTest");

        QStringList fifty;
        for (int i = 0; i < 50; ++i)
            fifty << QString();
        // The first eight lines of a file, indices 0 to 7. Each row that uses them adds the test
        // reference as index 8, then the troublers from index 9 if it needs them. The
        // pronunciation ends at the second bar, so "Bo|x" reads as "Bo", and a password without
        // the keyword is taken as it stands.
        const QStringList head = {
            "Quorvel 3.5 Pupil File Format2|Bo|x", "m", "0", "0", "pw1", "0/0", "2", "False"};

        QTest::newRow("empty file") << QStringList() << ""
                                    << "" << 0 << "None"
                                    << ""
                                    << ""
                                    << ""
                                    << "";
        // An unknown header is not refused. Without a bar there is no pronunciation, and the lines
        // that are missing take their defaults, as for the empty file.
        QTest::newRow("header without bar, other magic") << QStringList{"Some Other Header"} << ""
                                                         << "" << 0 << "None"
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "";
        // The log starts at index 59, after 9 leading lines and 50 troublers. With no marker to
        // stop it, it runs to the last line and leaves nothing for the percent and the last test.
        QTest::newRow("no marker: the log takes the rest")
            << (head + QStringList{"Unit 1:Week 1"} + fifty + QStringList{"a\\1\\2\\3\\4", "b\\1\\2\\3\\4"})
            << "Bo"
            << "pw1" << 2 << "Unit 1"
            << "Week 1"
            << "a\\1\\2\\3\\4\rb\\1\\2\\3\\4"
            << ""
            << "";
        // The marker is recognised in lower case too, or "55" would have joined the log, and it is
        // kept as spelled. A reference without a colon is wholly the test name, with "None" for
        // the unit.
        QTest::newRow("ends after the percent")
            << (head + QStringList{"Loose"} + fifty + QStringList{"endhistorystartlasttest", "55"}) << "Bo"
            << "pw1" << 2 << "None"
            << "Loose"
            << "endhistorystartlasttest"
            << "55"
            << "";
        QStringList words = head;
        words[6] = "9";
        QTest::newRow("words index out of range reads as the first choice")
            << (words + QStringList{"None"}) << "Bo"
            << "pw1" << 0 << "None"
            << "None"
            << ""
            << ""
            << "";
        // The row above already holds its own copy of the list with "9" in it, so changing the
        // element here does not affect that row.
        words[6] = "twenty";
        QTest::newRow("words line not a number") << (words + QStringList{"None"}) << "Bo"
                                                 << "pw1" << 0 << "None"
                                                 << "None"
                                                 << ""
                                                 << ""
                                                 << "";
        // The reference in this row has two colons and splits at the first only: unit "A", test
        // "B:C".
        QStringList sealed = head;
        sealed[4] = passwordLine("Secret9");
        QTest::newRow("scrambled password") << (sealed + QStringList{"A:B:C"}) << "Bo"
                                            << "Secret9" << 2 << "A"
                                            << "B:C"
                                            << ""
                                            << ""
                                            << "";
        QStringList lowerSealed = head;
        // Section 1 onwards is everything after the first colon, so the sealed part is unchanged
        // and only the keyword differs in case.
        lowerSealed[4] = "encryptedb:" + passwordLine("Secret9").section(':', 1);
        QTest::newRow("scrambled, keyword in lower case") << (lowerSealed + QStringList{"None"}) << "Bo"
                                                          << "Secret9" << 2 << "None"
                                                          << "None"
                                                          << ""
                                                          << ""
                                                          << "";
        // The keyword is right but what follows cannot be unsealed. The password must then come
        // out empty, not as the raw line, which would otherwise pass for the pupil's password.
        QStringList foreign = head;
        foreign[4] = "EncryptedB:bm90IHNlYWxlZA==";
        QTest::newRow("scrambled with another key reads as empty") << (foreign + QStringList{"None"}) << "Bo"
                                                                   << "" << 2 << "None"
                                                                   << "None"
                                                                   << ""
                                                                   << ""
                                                                   << "";
    }
    void oddFiles()
    {
        QFETCH(QStringList, lines);
        ClassPupilEntry e = entryFromLines(lines);
        // QTEST compares with the column of that name in the current data row, so these names must
        // match those added in oddFiles_data().
        QTEST(e.ClassPronounce, "pronounce");
        QTEST(e.ClassPassword, "password");
        QTEST(e.ClassNumWrdsInd, "words");
        QTEST(e.ClassUnitName, "unit");
        QTEST(e.ClassTestName, "test");
        QTEST(e.ClassHistoryLine, "history");
        QTEST(e.ClassLTPercent, "percent");
        QTEST(e.ClassLastTest, "lastTest");
        // Missing troubler lines are empty ones: always 50.
        QCOMPARE(e.CTEntireLine.count(u'\r'), 49);
    }

    void newPupilFile()
    {
        QCOMPARE(newPupilPassword(), QString("Lanterns"));
        const QStringList lines = newPupilLines(newPupilPassword());
        // 9 leading lines (0 to 8), 50 empty troublers (9 to 58), then the marker and the percent
        // (59 and 60). A new pupil has no last-test lines.
        QCOMPARE(lines.size(), 61);
        QCOMPARE(lines.mid(0, 4), (QStringList{"Quorvel 3.5 Pupil File Format2|", DefaultMastery, "0", "0"}));
        QVERIFY(lines.at(4).startsWith("EncryptedB:"));
        QVERIFY(!lines.at(4).contains("Lanterns"));
        QCOMPARE(lines.mid(5, 4), (QStringList{"0/0", "0", "False", "None"}));
        QCOMPARE(lines.mid(9, 50), QStringList(50));
        QCOMPARE(lines.mid(59), (QStringList{"EndHistoryStartLastTest", "0"}));

        const ClassPupilEntry e = newPupilEntry("/x/Ann.qvp", "Lanterns");
        QCOMPARE(e.f, QString("/x/Ann.qvp"));
        QCOMPARE(e.ClassPronounce, QString());
        QCOMPARE(e.ClassMastery, DefaultMastery);
        QCOMPARE(e.ClassPassword, QString("Lanterns"));
        QCOMPARE(e.ClassHangScore, QString("0/0"));
        QCOMPARE(e.ClassTestFI, QString("None"));
        QCOMPARE(e.ClassUnitName, QString("None"));
        QCOMPARE(e.ClassTestName, QString("None"));
        QCOMPARE(e.CTEntireLine, clearedTroublers());
        QCOMPARE(e.ClassHistoryLine, clearedHistory());
        QCOMPARE(e.ClassLTPercent, QString("0"));
        QCOMPARE(e.ClassLastTest, QString());

        // Read by the main window: a blank record.
        const QString path = folder("New") + "/Ann.qvp";
        QVERIFY(TextFile::writeLines(path, lines));
        PupilData read;
        // Filled beforehand so that the isEmpty() check below proves readFile() clears old
        // contents; on a fresh PupilData it would pass even if the list were never touched.
        read.mastered = QStringList{"left over"};
        QCOMPARE(readFile(path, read), ReadResult::Ok);
        QCOMPARE(read.password, QString("Lanterns"));
        QVERIFY(read.history.isEmpty());
        QVERIFY(read.lastDrill.isEmpty());
        QVERIFY(read.mastered.isEmpty());
        QCOMPARE(read.troublers, QStringList(50));
        QCOMPARE(read.testReference, QString("None"));
        QCOMPARE(read.numberWordsIndex, 0);
        QCOMPARE(read.hangManWins + read.hangManLoses, 0);
    }

    void pronunciationKeepsTheHeaderWhole()
    {
        ClassPupilEntry e = newPupilEntry("/x/A.qvp", "abc");
        e.ClassPronounce = "An|nie\r\nB";
        const QStringList lines = linesOf(e);
        QCOMPARE(lines.first(), QString("Quorvel 3.5 Pupil File Format2|AnnieB"));
        QCOMPARE(lines.size(), 61);
        QCOMPARE(entryFromLines(lines).ClassPronounce, QString("AnnieB"));
    }
};

QV_TEST_MAIN(TestClassRoster)
#include "tst_classroster.moc"
