// The test-file layout: reading as the loader does, writing byte for byte, importing text.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testeditor/testfile.h"
#include "testenv.h"

using namespace TestFileFormat;

namespace
{
// Chr(17), the separator between a word's spelling and its saying in a test file line. In UTF-8 it
// is the single byte 0x11, the \x11 in the byte strings below.
const QString S17 = QString(QChar(17));

// A file that cannot be opened gives a marker text and not an empty array, so a failed comparison
// shows an unreadable file as different from an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Opening for writing alone empties an existing file or makes a new one. No text mode is set, so
// CR and LF reach the disk as given. The file closes on return, so a caller can read it back at
// once.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

// Checks the parser, writer, line importer and path helpers of TestFileFormat. Qt Test pairs each
// slot with the slot of the same name ending in _data and runs it once per row, fetching the
// columns by name. Words are compared as text after parsing, files as raw bytes, since the layout
// has to survive a read and a save unchanged.
class TestFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsLineFields_data();
    void readsLineFields();
    void wholeTextIsTrimmedButInnerLinesStay();
    void anyLineEndReadsTheSame_data();
    void anyLineEndReadsTheSame();
    void readResults();
    void writesTheExactBytes();
    void handWrittenFileSavesByteForByte_data();
    void handWrittenFileSavesByteForByte();
    void writeDropsSeparatorsInsideFields();
    void writeFailureKeepsOldFile();
    void importLine_data();
    void importLine();
    void importLinesAndSeparator();
    void namesAndUnits_data();
    void namesAndUnits();
};

// Each row is one line of a test file and the four fields it must split into. The first Chr(17)
// ends the spelling, and the first slash inside the spelling divides word from alternate.
void TestFileTest::readsLineFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("alt");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("saying");
    QTest::newRow("word alone") << "cat"
                                << "cat"
                                << ""
                                << "cat"
                                << "";
    QTest::newRow("word and empty saying") << "cat" + S17 << "cat"
                                           << ""
                                           << "cat"
                                           << "";
    QTest::newRow("alternate and saying") << "colour/color" + S17 + "The colour red."
                                          << "colour"
                                          << "color"
                                          << "colour/color"
                                          << "The colour red.";
    // Only the first two parts become word and alternate: "a/b/c" gives a and b, and c survives in
    // the full spelling alone.
    QTest::newRow("second slash ignored") << "a/b/c"
                                          << "a"
                                          << "b"
                                          << "a/b/c"
                                          << "";
    // "extra" must show up in none of the four fields, yet the check on EntireLine still expects
    // it there.
    QTest::newRow("third field ignored") << "dog" + S17 + "A dog." + S17 + "extra"
                                         << "dog"
                                         << ""
                                         << "dog"
                                         << "A dog.";
    // A slash at the very start still divides, leaving an empty word and the alternate gray.
    QTest::newRow("empty spelling with alternate") << "/gray" + S17 << ""
                                                   << "gray"
                                                   << "/gray"
                                                   << "";
    QTest::newRow("blanks kept") << " cat " + S17 + " saying "
                                 << " cat "
                                 << ""
                                 << " cat "
                                 << " saying ";
}

void TestFileTest::readsLineFields()
{
    QFETCH(QString, line);
    // A word before and after, so that the whole-text trimming does not touch the line.
    const TestWords t = parse("first\r" + line + "\rlast\r");
    // The words are first, the row's line and last. The CR after last ends that line and does not
    // start a fourth word, so the row's line is at index 2.
    QCOMPARE(t.count(), 3);
    QTEST(t.Word.at(2), "word");
    QTEST(t.AltWord.at(2), "alt");
    QTEST(t.FullWord.at(2), "full");
    QTEST(t.Saying.at(2), "saying");
    // The entire line is kept raw, including whatever the split ignored.
    QCOMPARE(t.EntireLine.at(2), line);
    // All five arrays end at the same index, element 0 is no word.
    for (const QStringList *a : {&t.Word, &t.AltWord, &t.Saying, &t.EntireLine})
        QCOMPARE(a->size(), t.FullWord.size());
    // Real words run from 1 to count(), so a loop over them starts at 1 and includes count().
    QCOMPARE(t.Word.at(0), QString());
}

void TestFileTest::wholeTextIsTrimmedButInnerLinesStay()
{
    // Trimming the ends leaves "cat ", an empty line and the dog line, hence three words. The
    // blank after cat is inside the text by then, so it stays.
    const TestWords t = parse("\r\r  cat \r\rdog" + S17 + "A dog.\r\r \t\r");
    QCOMPARE(t.count(), 3);
    QCOMPARE(t.Word.at(1), QStringLiteral("cat ")); // the blank before cat is trimmed, after it stays
    QCOMPARE(t.EntireLine.at(2), QString());        // an inner blank line is a word of its own
    QCOMPARE(t.FullWord.at(2), QString());
    QCOMPARE(t.Word.at(3), QStringLiteral("dog"));
    QCOMPARE(t.Saying.at(3), QStringLiteral("A dog."));

    // Text of nothing but white space holds no words at all, not one empty word.
    QCOMPARE(parse(" \r\n\t ").count(), 0);
    QCOMPARE(parse(QString()).count(), 0);
}

void TestFileTest::anyLineEndReadsTheSame_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::newRow("CR") << "\r";
    QTest::newRow("LF") << "\n";
    QTest::newRow("CRLF") << "\r\n";
}

void TestFileTest::anyLineEndReadsTheSame()
{
    QFETCH(QString, lineEnd);
    // Four lines: cat, colour/color, an empty one and dog. With CRLF the count stays 4 only if the
    // pair is taken as one line end; counted singly, CR and LF would add empty words.
    const QString text =
        "cat" + S17 + lineEnd + "colour/color" + S17 + "Red." + lineEnd + lineEnd + "dog" + lineEnd;
    const TestWords t = parse(text);
    QCOMPARE(t.count(), 4);
    QCOMPARE(t.Word.at(1), QStringLiteral("cat"));
    QCOMPARE(t.Word.at(2), QStringLiteral("colour"));
    QCOMPARE(t.AltWord.at(2), QStringLiteral("color"));
    QCOMPARE(t.Saying.at(2), QStringLiteral("Red."));
    // The two line ends in a row make an empty third word, which pushes dog to index 4.
    QCOMPARE(t.Word.at(3), QString());
    QCOMPARE(t.Word.at(4), QStringLiteral("dog"));
}

void TestFileTest::readResults()
{
    QTemporaryDir dir;
    // Starts with a word in it, so that the checks below can tell whether a failed read changed
    // the caller's words.
    TestWords held = parse(QStringLiteral("old"));

    QCOMPARE(read(dir.filePath("Missing.txt"), held), ReadResult::Missing);
    // An empty path is reported in the same way as a file that is not there.
    QCOMPARE(read(QString(), held), ReadResult::Missing);

    const QString empty = dir.filePath("Empty.txt");
    QVERIFY(writeBytes(empty, QByteArray()));
    // A file of zero bytes has a result of its own, so a caller can tell it from a missing one.
    QCOMPARE(read(empty, held), ReadResult::Empty);

    // A folder where a test is expected exists but cannot be read as a test.
    QVERIFY(QDir(dir.path()).mkdir("Folder.txt"));
    QCOMPARE(read(dir.filePath("Folder.txt"), held), ReadResult::CannotRead);
    QCOMPARE(held.Word, QStringList({QString(), QStringLiteral("old")})); // untouched by failures

    const QString good = dir.filePath("Good.txt");
    // The text is UTF-8: c3 a9 is é and c3 af is ï. The literal is broken before "d." because d is
    // a hex digit and would otherwise be read as part of the \xaf escape.
    QVERIFY(writeBytes(good, "h\xc3\xa9llo"
                             "\x11"
                             "Sa\xc3\xaf"
                             "d.\r"));
    QCOMPARE(read(good, held), ReadResult::Ok);
    // A good read replaces the old words and does not add to them: "old" is gone and one word is
    // left.
    QCOMPARE(held.count(), 1);
    QCOMPARE(held.Word.at(1), QString::fromUtf8("héllo"));
    QCOMPARE(held.Saying.at(1), QString::fromUtf8("Saïd."));
}

void TestFileTest::writesTheExactBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Three.txt");
    // A new TestWords already has its element 0, so the first value appended to each list lands at
    // index 1, where the first word belongs.
    TestWords t;
    t.FullWord << "cat"
               << "grey/gray"
               << "dog"
               << "";
    t.Saying << "A cat."
             << "The sky is grey."
             << ""
             << "";
    t.Word << "cat"
           << "grey"
           << "dog"
           << "";
    t.AltWord << ""
              << "gray"
              << ""
              << "";
    t.EntireLine << "stale"
                 << "stale"
                 << "stale"
                 << "stale"; // never consulted
    QString error;
    // The message filled in by write becomes the failure text of the test.
    QVERIFY2(write(path, t, &error), qPrintable(error));
    // Each word is written as full spelling, Chr(17), saying and CR. Chr(17) is written even when
    // the saying is empty, so dog gives dog\x11\r and the empty fourth word gives \x11\r.
    QCOMPARE(fileBytes(path), QByteArray("cat\x11"
                                         "A cat.\rgrey/gray\x11The sky is grey.\rdog\x11\r\x11\r"));

    // Read back, the same words come out; the empty last word survives the trimming because its
    // line still holds Chr(17).
    TestWords back;
    QCOMPARE(read(path, back), ReadResult::Ok);
    QCOMPARE(back.count(), 4);
    // Starting at 1 skips element 0, and the three compared are cat, grey/gray and dog.
    QCOMPARE(back.FullWord.mid(1, 3), t.FullWord.mid(1, 3));
    QCOMPARE(back.Saying.mid(1, 3), t.Saying.mid(1, 3));
    QCOMPARE(back.AltWord.at(2), QStringLiteral("gray"));
    // Built from the line in the file, so nothing of the "stale" value given to the writer comes
    // back.
    QCOMPARE(back.EntireLine.at(2), QStringLiteral("grey/gray") + S17 + "The sky is grey.");
}

// Read and written again, a hand-written test is the same bytes: the last line keeps its blanks
// like every other.
void TestFileTest::handWrittenFileSavesByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("firstWord");
    QTest::addColumn<QString>("lastSaying");
    QTest::newRow("blanks after every saying")
        << QByteArray("cat\x11The cat sat.  \rdog\x11" "Dogs bark.  \r") << "cat" << "Dogs bark.  ";
    // Only the first line may lose leading blanks to the trimming. Here the last line is blanks
    // around a Chr(17), and both its word and its saying must come back as two blanks.
    QTest::newRow("blanks before the words after the first")
        << QByteArray("cat\x11" "Cats.\r  dog\x11" "Dogs.\r  \x11  \r") << "cat" << "  ";
    QTest::newRow("a tab ending the last saying")
        << QByteArray("cat\x11" "Cats.\rdog\x11" "Dogs.\t\r") << "cat" << "Dogs.\t";
    // A first word that begins with U+FEFF: the file starts with a byte-order mark of its own.
    QTest::newRow("first word beginning with U+FEFF")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "cat\x11" "Cats.\r") << QChar(0xFEFF) + QString("cat")
        << "Cats.";
}

void TestFileTest::handWrittenFileSavesByteForByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, firstWord);
    QFETCH(QString, lastSaying);
    // Every row uses the same two paths in the test home, each write replacing what the row before
    // left there.
    const QString path = TestEnv::home() + "/Hand written.txt";
    QVERIFY(writeBytes(path, bytes));
    TestWords words;
    QCOMPARE(read(path, words), ReadResult::Ok);
    // In the U+FEFF row the file begins with EF BB BF twice. The first is taken as the byte-order
    // mark, the second is the first character of the word.
    QCOMPARE(words.Word.at(1), firstWord);
    QCOMPARE(words.Saying.at(words.count()), lastSaying);
    const QString again = TestEnv::home() + "/Saved.txt";
    // Saved under another name, so the bytes compared next come from write and cannot be the
    // original file left as it was.
    QVERIFY(write(again, words));
    // For the U+FEFF row this also means that write puts a byte-order mark in front again; without
    // it the next read would take the word's own U+FEFF for the mark.
    QCOMPARE(fileBytes(again), bytes);
}

void TestFileTest::writeDropsSeparatorsInsideFields()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Odd.txt");
    TestWords t;
    // A Chr(17) left inside the spelling would end it early, and the word would read back as "ca".
    t.FullWord << "ca" + S17 + "t"
               << "dog";
    // CR, LF and Chr(17) are removed with nothing put in their place, so "Line" and "two." join
    // into "Linetwo.".
    t.Saying << "Line one.\rLine\ntwo." + S17 << "";
    // Left empty on purpose to show that the written line comes from FullWord and Saying; Word is
    // worked out again on reading, as the last check shows with dog.
    t.Word << ""
           << "";
    t.AltWord << ""
              << "";
    t.EntireLine << ""
                 << "";
    QVERIFY(write(path, t));
    TestWords back;
    QCOMPARE(read(path, back), ReadResult::Ok);
    QCOMPARE(back.count(), 2); // still two words: nothing split a line
    QCOMPARE(back.FullWord.at(1), QStringLiteral("cat"));
    QCOMPARE(back.Saying.at(1), QStringLiteral("Line one.Linetwo."));
    QCOMPARE(back.Word.at(2), QStringLiteral("dog"));
}

void TestFileTest::writeFailureKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Keep.txt");
    QVERIFY(writeBytes(path, "old\x11\r"));
    TestWords t;
    t.FullWord << "new";
    t.Saying << "";
    t.Word << "new";
    t.AltWord << "";
    t.EntireLine << "";
    QString error;
    // The parent folder does not exist, so the write must return false and give a reason in error.
    QVERIFY(!write(dir.filePath("no such folder/Keep.txt"), t, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(fileBytes(path), QByteArray("old\x11\r"));
    // The error argument may be left out. A successful write replaces the whole content, so
    // nothing of "old" remains.
    QVERIFY(write(path, t));
    QCOMPARE(fileBytes(path), QByteArray("new\x11\r"));
}

// Imported lines split more strictly than lines of a test file: a separator or a slash divides
// only when it occurs exactly once.
void TestFileTest::importLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("alt");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("saying");
    QTest::newRow("word and saying") << "dog;A dog barks."
                                     << ";"
                                     << "dog"
                                     << ""
                                     << "dog"
                                     << "A dog barks.";
    QTest::newRow("alternate") << "grey/gray;The sky is grey."
                               << ";"
                               << "grey"
                               << "gray"
                               << "grey/gray"
                               << "The sky is grey.";
    // Parsed as a test file line, the same spelling would give a and b; on import it stays whole
    // as the word, with no alternate.
    QTest::newRow("two slashes not split") << "a/b/c;x"
                                           << ";"
                                           << "a/b/c"
                                           << ""
                                           << "a/b/c"
                                           << "x";
    QTest::newRow("two separators not split") << "a;b;c"
                                              << ";"
                                              << "a;b;c"
                                              << ""
                                              << "a;b;c"
                                              << "";
    // The second semicolon is in the saying, but the count alone decides, so the whole line
    // becomes the word and the saying is empty.
    QTest::newRow("saying with separator") << "dog;Yes; it barks."
                                           << ";"
                                           << "dog;Yes; it barks."
                                           << ""
                                           << "dog;Yes; it barks."
                                           << "";
    QTest::newRow("word alone") << "dog"
                                << ";"
                                << "dog"
                                << ""
                                << "dog"
                                << "";
    QTest::newRow("empty line") << ""
                                << ";"
                                << ""
                                << ""
                                << ""
                                << "";
    // With Chr(17) as the separator a semicolon is an ordinary character, so this saying keeps its
    // own.
    QTest::newRow("test file line") << "dog" + S17 + "A dog; it barks." << S17 << "dog"
                                    << ""
                                    << "dog"
                                    << "A dog; it barks.";
    QTest::newRow("blanks kept") << " dog ; barks "
                                 << ";"
                                 << " dog "
                                 << ""
                                 << " dog "
                                 << " barks ";
}

void TestFileTest::importLine()
{
    QFETCH(QString, line);
    QFETCH(QString, sep);
    QString full, saying, word, alt, entire;
    // The namespace is spelled out because inside this class the bare name finds the test slot and
    // not the function under test. The results come back in the order full, saying, word, alt,
    // entire, which is not the order of the columns.
    TestFileFormat::importLine(line, sep.at(0), full, saying, word, alt, entire);
    QTEST(word, "word");
    QTEST(alt, "alt");
    QTEST(full, "full");
    QTEST(saying, "saying");
    // The entire line is put together with Chr(17) whatever separator was imported: "dog;A dog
    // barks." becomes dog, Chr(17), "A dog barks.". An empty line becomes a lone Chr(17).
    QCOMPARE(entire, full + S17 + saying);
}

void TestFileTest::importLinesAndSeparator()
{
    // Empty text gives one empty line here, while parse gives no words for it.
    QCOMPARE(importLines(QString()), QStringList({QString()}));
    // CRLF, LF and CR can be mixed in one text, and a line end at the very end adds no empty line.
    QCOMPARE(importLines("a;1\r\nb\nc\r"), QStringList({"a;1", "b", "c"}));
    QCOMPARE(importLines("a\r\rb"), QStringList({"a", "", "b"}));
    QCOMPARE(importSeparator("dog;A dog.\r"), QChar(';'));
    // Chr(17) in the text is taken as the separator, so lines copied from a test file import
    // without loss.
    QCOMPARE(importSeparator("dog" + S17 + "A dog.\r"), QChar(17));
}

// The paths are only strings, with no files made for them. The name is the last part without one
// final .txt, and the unit is the folder holding it, or empty when that folder is Tests itself.
void TestFileTest::namesAndUnits_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::newRow("in a unit") << "/d/Quorvel/Tests/Unit 3/Animals.txt"
                               << "Animals"
                               << "Unit 3";
    QTest::newRow("upper-case extension") << "/d/Tests/Unit 3/Animals.TXT"
                                          << "Animals"
                                          << "Unit 3";
    QTest::newRow("directly in Tests") << "/d/Quorvel/Tests/Spring.txt"
                                       << "Spring"
                                       << "";
    // The folder is compared with Tests regardless of case, so a lower-case tests inside Tests is
    // not a unit either.
    QTest::newRow("folder named tests") << "/d/Quorvel/Tests/tests/Spring.txt"
                                        << "Spring"
                                        << "";
    QTest::newRow("only the final .txt goes") << "/d/Tests/U/a.txt.b.txt"
                                              << "a.txt.b"
                                              << "U";
    QTest::newRow(".txt inside the name") << "/d/Tests/U/Notes.txt list.txt"
                                          << "Notes.txt list"
                                          << "U";
    // One extension is removed, not every one: Week.TXT.txt gives Week.TXT, which must not be cut
    // again to Week.
    QTest::newRow("a name ending in .txt") << "/d/Tests/Week.TXT.txt"
                                           << "Week.TXT"
                                           << "";
    // Here .txt is not at the end, so nothing is removed.
    QTest::newRow(".txt inside, no extension") << "/d/Tests/Notes.txt list"
                                               << "Notes.txt list"
                                               << "";
    QTest::newRow("no extension") << "/d/Quorvel/Tests/Everything"
                                  << "Everything"
                                  << "";
}

void TestFileTest::namesAndUnits()
{
    QFETCH(QString, path);
    QTEST(testNameOf(path), "name");
    QTEST(unitOf(path), "unit");
}

QV_TEST_MAIN(TestFileTest)
#include "tst_testfile.moc"
