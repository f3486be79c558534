// Loading the test named by TestFile into the word list and the labels, and importing words.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "drilltestkit.h"
#include "mainwindow/testimport.h"
#include "platform/textfile.h"
#include "shell/messagedialog.h"
#include "testenv.h"

using namespace Module1;

namespace
{
// The character that parts the fields of a test line; the \x11 in the byte literals below is the
// same character.
const QString S17 = QString(QChar(17));

// Opened without text mode, so the \r, \n and \r\n a case writes reach the file unchanged on every
// platform. An existing file is replaced, and a short write counts as failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

// The cases share one main window and the global word lists, and init() resets neither. Each case
// therefore sets its own start: loadHeld() for a known loaded test, or a cleared LoadTestLabel for
// none. A load or import is then run and the labels, the parallel lists and TestFile are compared.
class TestLoadTest : public QObject
{
    Q_OBJECT
    MainWindow *w = nullptr;
    // The folder the tests lie in, without a closing slash; set once in initTestCase().
    QString tests;

    // Loads a known test so that each case starts from one.
    void loadHeld()
    {
        // The slash in "two/too" gives word 2 an alternate, so a load that disturbs AltWord alone
        // is noticed too.
        TestFile =
            DrillKit::writeTest(QStringLiteral("Held Unit"), QStringLiteral("Held"), {"one", "two/too"});
        w->ParseLoadTest();
        QCOMPARE(w->LoadTestLabel->text(), QStringLiteral("Held"));
        QCOMPARE(w->CategoryLabel->text(), QStringLiteral("Held Unit"));
    }
    // Index 0 of every list is an empty filler; the words start at 1.
    void expectHeldWords()
    {
        QCOMPARE(Word, QStringList({QString(), "one", "two"}));
        QCOMPARE(AltWord, QStringList({QString(), QString(), "too"}));
    }

private Q_SLOTS:
    void initTestCase();
    void init();

    void loadsTestAndUnit_data();
    void loadsTestAndUnit();
    void referenceWithoutExtension();
    void missingOrEmptyFile_data();
    void missingOrEmptyFile();
    void unreadableFileKeepsLoadedTest_data();
    void unreadableFileKeepsLoadedTest();
    void secondTestReplacesFirst();

    void importAppendsToLoadedTest();
    void importReplacesWhenNoTestLoaded();
    void importTestFileSplitsAtFieldSeparator();
    void importEmptyFileAddsOneEmptyWord();
    void importCancelledOrUnreadable();
    void newTestHoldsOnePlaceholder();
};

void TestLoadTest::initTestCase()
{
    w = DrillKit::program();
    tests = NetActiveFol(false);
}

void TestLoadTest::init()
{
    // The chooser set by an earlier case may hold references to that case's local variables, which
    // are gone by now.
    TestImport::setChooserForTests(nullptr);
    changed = false;
}

void TestLoadTest::loadsTestAndUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownUnit");
    QTest::newRow("in a unit") << "Unit 3"
                               << "Animals.txt"
                               << "Animals"
                               << "Unit 3";
    // An empty unit puts the file straight into the tests folder, and the unit label must then be
    // blank.
    QTest::newRow("directly in Tests") << ""
                                       << "Spring.txt"
                                       << "Spring"
                                       << "";
    // A subfolder that is itself called "tests" is shown like the tests folder: no unit name.
    QTest::newRow("unit named tests") << "tests"
                                      << "Spring.txt"
                                      << "Spring"
                                      << "";
    QTest::newRow("upper-case extension") << "Unit 3"
                                          << "Animals.TXT"
                                          << "Animals"
                                          << "Unit 3";
}

void TestLoadTest::loadsTestAndUnit()
{
    QFETCH(QString, unit);
    QFETCH(QString, fileName);
    // With Held loaded first, a label or word that the next load fails to replace shows up as a
    // wrong value.
    loadHeld();
    const QString folder = unit.isEmpty() ? tests : tests + "/" + unit;
    QDir().mkpath(folder);
    TestFile = folder + "/" + fileName;
    // Blank lines at both ends must vanish, but the one in the middle stays as an empty word 3, so
    // "a/b/c" becomes word 4. The blank before "cat" is dropped.
    QVERIFY(
        writeBytes(TestFile, "\r\n cat\r\ncolour/color\x11The colour red.\r\n\r\na/b/c\x11x\x11y \r\n\r\n"));
    w->ParseLoadTest();
    QTEST(w->LoadTestLabel->text(), "name");
    QTEST(w->CategoryLabel->text(), "shownUnit");
    // Of "a/b/c" the first part is the word and the second the alternate; "c" survives only in
    // FullWord. Likewise the third field "y " survives only in EntireLine.
    QCOMPARE(Word, QStringList({QString(), "cat", "colour", "", "a"}));
    QCOMPARE(AltWord, QStringList({QString(), "", "color", "", "b"}));
    QCOMPARE(FullWord, QStringList({QString(), "cat", "colour/color", "", "a/b/c"}));
    QCOMPARE(Saying, QStringList({QString(), "", "The colour red.", "", "x"}));
    QCOMPARE(EntireLine.value(2), "colour/color" + S17 + "The colour red.");
    // The last line keeps its trailing blank like every other line; only blank lines go.
    QCOMPARE(EntireLine.value(4), "a/b/c" + S17 + "x" + S17 + "y ");
}

void TestLoadTest::referenceWithoutExtension()
{
    loadHeld();
    const QString path = DrillKit::writeTest(QStringLiteral("Unit 3"), QStringLiteral("Spring"), {"rain"});
    TestFile = tests + "/Unit 3/Spring";
    w->ParseLoadTest();
    // The load writes the completed path back, so TestFile names the real file afterwards.
    QCOMPARE(TestFile, path);
    QCOMPARE(w->LoadTestLabel->text(), QStringLiteral("Spring"));
    QCOMPARE(Word, QStringList({QString(), "rain"}));
}

void TestLoadTest::missingOrEmptyFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("after");
    // A name that is not found gets ".txt" added even if it already ends so: Gone.txt becomes
    // Gone.txt.txt. The zero-byte file does exist, so its path stays as it was.
    QTest::newRow("missing with extension") << "Unit 3/Gone.txt"
                                            << "Unit 3/Gone.txt.txt";
    QTest::newRow("missing without extension") << "Unit 3/Gone"
                                               << "Unit 3/Gone.txt";
    QTest::newRow("zero bytes") << "Unit 3/Zero.txt"
                                << "Unit 3/Zero.txt";
    QTest::newRow("no file") << ""
                             << "";
}

// Only the test label is cleared. The unit label and the words of the held test stay, and no
// message comes up.
void TestLoadTest::missingOrEmptyFile()
{
    QFETCH(QString, file);
    QFETCH(QString, after);
    QDir().mkpath(tests + "/Unit 3");
    QVERIFY(writeBytes(tests + "/Unit 3/Zero.txt", QByteArray()));
    loadHeld();
    TestFile = file.isEmpty() ? QString() : tests + "/" + file;
    w->ParseLoadTest();
    QVERIFY(w->LoadTestLabel->text().isEmpty());
    QCOMPARE(w->CategoryLabel->text(), QStringLiteral("Held Unit"));
    QCOMPARE(TestFile, after.isEmpty() ? QString() : tests + "/" + after);
    expectHeldWords();
    QVERIFY(!MessageDialog1::exists());
}

void TestLoadTest::unreadableFileKeepsLoadedTest_data()
{
    QTest::addColumn<bool>("oversized");
    QTest::addColumn<QString>("name");
    QTest::newRow("a folder") << false << "Moved.txt";
    QTest::newRow("a file past the size limit") << true << "Huge.txt";
}

void TestLoadTest::unreadableFileKeepsLoadedTest()
{
    QFETCH(bool, oversized);
    QFETCH(QString, name);
    loadHeld();
    // Something that exists and has a size, but cannot be read as a test: a folder, or a test
    // of good words that runs on far beyond any real test.
    QDir().mkpath(tests + "/Unit 3");
    if (oversized) {
        // The literal is split because "A" is a hex digit: written together, \x11A would be read
        // as one longer escape.
        QByteArray bytes = "apple\x11" "An apple a day.\rpear\x11\r";
        // Fills up to exactly one byte past the limit: the bytes already there are subtracted from
        // MaxDataFileBytes + 1.
        bytes += QByteArray(TextFile::MaxDataFileBytes + 1 - bytes.size(), 'w');
        QVERIFY(writeBytes(tests + "/Unit 3/" + name, bytes));
    } else {
        QDir().mkpath(tests + "/Unit 3/" + name);
    }
    TestFile = tests + "/Unit 3/" + name;
    // The failed load waits modally over the main window: read and answered from inside its wait.
    QString said;
    bool modal = false, timedOut = false;
    // Set up before the load, because ParseLoadTest() does not return until the box is answered.
    DrillKit::whenShown<MessageDialog1>(
        [&](MessageDialog1 *box) {
            said = box->StaticText1->text();
            modal = box->windowModality() != Qt::NonModal;
            box->PushButton1->click();
        },
        &timedOut);
    w->ParseLoadTest();
    QVERIFY(!timedOut);
    QCOMPARE(said, QStringLiteral("Ooops! A file was moved since I last looked. Please try again."));
    QVERIFY2(modal, "the failed load's notice did not wait to be answered");
    QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
    // Labels and words still agree on the test that was loaded.
    QCOMPARE(w->LoadTestLabel->text(), QStringLiteral("Held"));
    QCOMPARE(w->CategoryLabel->text(), QStringLiteral("Held Unit"));
    expectHeldWords();
}

void TestLoadTest::secondTestReplacesFirst()
{
    TestFile = DrillKit::writeTest(QString(), QStringLiteral("Long"), DrillKit::numberedWords(20));
    w->ParseLoadTest();
    // ubound is the last index, so 20 words make a list of 21 entries.
    QCOMPARE(ubound(Word), 20);
    // In writeTest's entries the "|" sets the saying off from the word.
    TestFile = DrillKit::writeTest(QString(), QStringLiteral("Short"), {"x|X marks.", "y"});
    w->ParseLoadTest();
    // The five lists are read by the same index, so all must shrink together; one left at 20 would
    // pair old data with new words.
    for (const QStringList *a : {&Word, &AltWord, &FullWord, &Saying, &EntireLine})
        QCOMPARE(ubound(*a), 2);
    QCOMPARE(Word.value(2), QStringLiteral("y"));
    QCOMPARE(Saying.value(1), QStringLiteral("X marks."));
    QVERIFY(w->CategoryLabel->text().isEmpty());
}

void TestLoadTest::importAppendsToLoadedTest()
{
    TestFile = DrillKit::writeTest(QString(), QStringLiteral("Twelve"), DrillKit::numberedWords(12));
    w->ParseLoadTest();
    AltWord[12] = QStringLiteral("stale"); // an imported word never inherits an old alternate
    const QString source = TestEnv::home() + "/words.txt";
    // The three line endings are mixed on purpose: \n, \r\n and \r each end an entry, and the
    // final \r adds no empty one. So 12 loaded words plus 3 make 15.
    QVERIFY(writeBytes(source, "dog;A dog barks.\ngrey/gray;The sky is grey.\r\na;b;c\r"));
    QString offered;
    TestImport::setChooserForTests([&](QWidget *) {
        offered = QStringLiteral("asked");
        return source;
    });
    w->ImportTestTextMethod();
    QCOMPARE(offered, QStringLiteral("asked"));
    for (const QStringList *a : {&Word, &AltWord, &FullWord, &Saying, &EntireLine})
        QCOMPARE(ubound(*a), 15);
    // "a;b;c" stays whole as a word without a saying, although its EntireLine is split at the
    // first semicolon.
    QCOMPARE(Word.mid(12), QStringList({"w12", "dog", "grey", "a;b;c"}));
    QCOMPARE(AltWord.mid(12), QStringList({"stale", "", "gray", ""}));
    QCOMPARE(FullWord.value(14), QStringLiteral("grey/gray"));
    QCOMPARE(Saying.mid(13), QStringList({"A dog barks.", "The sky is grey.", ""}));
    QCOMPARE(EntireLine.value(13), "dog" + S17 + "A dog barks.");
    // The first ";" of every entry becomes the field separator.
    QCOMPARE(EntireLine.value(15), "a" + S17 + "b;c" + S17);
    QCOMPARE(EntireLine.value(1), "w1" + S17);
    QVERIFY(changed);
    QCOMPARE(TestFile, tests + "/Twelve.txt"); // the import never names the imported file
}

void TestLoadTest::importReplacesWhenNoTestLoaded()
{
    TestFile = DrillKit::writeTest(QString(), QStringLiteral("Twelve"), DrillKit::numberedWords(12));
    w->ParseLoadTest();
    // The empty label is what marks "no test loaded". The twelve words are still in the lists, so
    // the import must drop them instead of adding to them.
    w->LoadTestLabel->clear();
    const QString source = TestEnv::home() + "/three.txt";
    QVERIFY(writeBytes(source, "ant\nbee;Buzz.\ncow\n"));
    TestImport::setChooserForTests([&](QWidget *) { return source; });
    w->ImportTestTextMethod();
    QCOMPARE(Word, QStringList({QString(), "ant", "bee", "cow"}));
    QCOMPARE(Saying, QStringList({QString(), "", "Buzz.", ""}));
    QCOMPARE(ubound(EntireLine), 3);
}

void TestLoadTest::importTestFileSplitsAtFieldSeparator()
{
    w->LoadTestLabel->clear();
    const QString source = TestEnv::home() + "/test.txt";
    QVERIFY(writeBytes(source, "dog\x11"
                               "A dog; it barks.\rcat;kit\x11\r"));
    TestImport::setChooserForTests([&](QWidget *) { return source; });
    w->ImportTestTextMethod();
    // Once the file holds the separator character, semicolons are ordinary text in words and
    // sayings.
    QCOMPARE(Word, QStringList({QString(), "dog", "cat;kit"}));
    QCOMPARE(Saying, QStringList({QString(), "A dog; it barks.", ""}));
    // EntireLine still has its first ";" turned into a separator, so this line shows three fields
    // while Saying keeps the full sentence.
    QCOMPARE(EntireLine.value(1), "dog" + S17 + "A dog" + S17 + " it barks.");
}

void TestLoadTest::importEmptyFileAddsOneEmptyWord()
{
    w->LoadTestLabel->clear();
    const QString source = TestEnv::home() + "/empty.txt";
    QVERIFY(writeBytes(source, QByteArray()));
    TestImport::setChooserForTests([&](QWidget *) { return source; });
    w->ImportTestTextMethod();
    // Unlike loading a zero-byte test, which leaves the words alone, importing one yields a single
    // empty entry whose line is just the separator.
    QCOMPARE(Word, QStringList({QString(), QString()}));
    QCOMPARE(EntireLine, QStringList({QString(), S17}));
}

void TestLoadTest::importCancelledOrUnreadable()
{
    loadHeld();
    // An empty path is the chooser's answer for a cancelled choice; words and the changed flag
    // must stay untouched.
    TestImport::setChooserForTests([](QWidget *) { return QString(); });
    w->ImportTestTextMethod();
    expectHeldWords();
    QVERIFY(!changed);

    // A folder exists under the chosen name but cannot be read as a file, which brings the failure
    // message.
    const QString folder = TestEnv::home() + "/a folder.txt";
    QDir().mkpath(folder);
    TestImport::setChooserForTests([&](QWidget *) { return folder; });
    QString message;
    bool timedOut = false;
    DrillKit::whenShown<MessageDialog1>(
        [&](MessageDialog1 *box) {
            message = box->StaticText1->text();
            box->PushButton1->click();
        },
        &timedOut);
    w->ImportTestTextMethod();
    QVERIFY(!timedOut);
    // The message gives the file name without its folder.
    QCOMPARE(message, QStringLiteral("The file \"a folder.txt\" could not be read. No words were imported."));
    expectHeldWords();
    QVERIFY(!changed);
}

void TestLoadTest::newTestHoldsOnePlaceholder()
{
    loadHeld();
    w->NewTestMethod();
    QVERIFY(TestFile.isEmpty());
    QVERIFY(w->LoadTestLabel->text().isEmpty());
    // As with a failed load, the unit label keeps its old text when the test name is cleared.
    QCOMPARE(w->CategoryLabel->text(), QStringLiteral("Held Unit"));
    QCOMPARE(Word, QStringList({QString(), "New Word"}));
    QCOMPARE(FullWord, QStringList({QString(), "New Word"}));
    QCOMPARE(AltWord, QStringList({QString(), QString()}));
    QCOMPARE(Saying, QStringList({QString(), QString()}));
    QCOMPARE(EntireLine, QStringList({QString(), "New Word" + S17}));
    QVERIFY(changed);
    // Going on to edit the test clears the changed flag that NewTestMethod() had set.
    w->EditTestMethod();
    QVERIFY(!changed);
}

QV_TEST_MAIN(TestLoadTest)
#include "tst_testload.moc"
