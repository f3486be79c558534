// End-of-drill bookkeeping: the drill log, the mastery count and texts, the congratulations,
// and the deferred hand-over that sets the window idle and saves the pupil.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "drilltestkit.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "shell/messagedialog.h"
#include "results/resultswindow.h"
#include "testenv.h"

using namespace Module1;

namespace
{
// The mastery text breaks its lines with this character. The pupil file holds the same text with
// "|" in its place, so the save tests replace it before comparing.
const QString CR = QString(QChar(13));

void clearHistory()
{
    // The grid is replaced whole, five fields by 200 rows, so no row booked by an earlier test
    // survives. The tests address it as (field, row), counting from 1.
    History = StringGrid(5, 200);
}

// Row i gets "T" plus i in field 1 and the bare number i in fields 2 to 5. After a booking, a cell
// therefore tells which row it came from: "T200" found in row 199 means the log moved up by one.
void fillHistory(int rows)
{
    clearHistory();
    for (int i = 1; i <= rows; ++i) {
        History(1, i) = QStringLiteral("T%1").arg(i);
        for (int field = 2; field <= 5; ++field)
            History(field, i) = QString::number(i);
    }
}
} // namespace

// Drives the end of a drill without running one: the tests set the Module1 globals a drill would
// leave, call CalcEndofDrill() and read the log, the counts and the texts back from those globals.
// The hand-over is tested apart from it, by arming Timer2 with stater at 1. The window and the
// globals live as long as the process, so init() sets most of them afresh, and a test that changes
// others puts them back itself.
class BookkeepingTest : public QObject
{
    Q_OBJECT
    MainWindow *w = nullptr;

    // ParseLoadTest() takes its path from the global TestFile, so the file must be written and
    // TestFile set before the call. A failed comparison here leaves this helper but not the test
    // that called it.
    void loadTest(const QString &name, const QStringList &entries)
    {
        TestFile = DrillKit::writeTest(QStringLiteral("Unit 1"), name, entries);
        w->ParseLoadTest();
        QCOMPARE(w->LoadTestLabel->text(), name);
    }

    // The order a finished drill uses: book, then hand over; done when the pupil file is written.
    void finishDrill()
    {
        // Booking comes first because the hand-over saves what was booked. The wait ends as soon
        // as PupilFile exists, so a caller must set PupilFile to a path and remove an old file
        // there; otherwise the checks below would run before the hand-over.
        w->CalcEndofDrill();
        stater = 1;
        Submitted = true;
        w->Timer2->setPeriod(300);
        w->Timer2->setMode(1);
        QVERIFY(TestEnv::waitFor([] { return QFile::exists(PupilFile); }));
        // The results window took over the screen, and its opening ended the drill.
        QVERIFY(ResultsWindow::exists() && ResultsWindow::shared()->isVisible());
        QVERIFY(!w->isVisible());
        QVERIFY(!test);
    }

private Q_SLOTS:
    // Qt Test runs the slots in the order declared here, with init() before each data row and the
    // function ending in _data supplying the rows.
    void initTestCase();
    void init();

    void booksIntoTheLog_data();
    void booksIntoTheLog();
    void notMastered_data();
    void notMastered();
    void mastered_data();
    void mastered();
    void masteredQuietly();
    void masteryCountIsExactAndOnTheReloadedTest();
    void handOverSetsWindowIdle_data();
    void handOverSetsWindowIdle();
    void handOverSavesWhatWasBooked();
    void emptiedWordDoesNotHoldBackMastery_data();
    void emptiedWordDoesNotHoldBackMastery();
    void historyWithoutPupil();
    void dateAndTimeOfTheBooking_data();
    void dateAndTimeOfTheBooking();
};

void BookkeepingTest::initTestCase()
{
    w = DrillKit::program();
    // A fixed clock, 5 March 2026 14:07, makes the booked date and time predictable. A test that
    // sets another clock must put this one back.
    Platform::setNowSource([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7)); });
}

void BookkeepingTest::init()
{
    clearHistory();
    MasteredWords.clear();
    // One empty entry at index 0 stands for an empty queue: real sentences start at index 1, so
    // ubound(SayQueue) == 0 means that nothing waits to be spoken.
    SayQueue = QStringList(1);
    Talkative = true;
    congrats = false;
    OwlMode = 1;
    NumWrds = 10;
    Percentage = 80;
    w->LoadPupilLabel->setText(QStringLiteral("Ann"));
}

// The booking goes into the first free row: 150 filled rows give row 151. With all 200 filled
// there is no free row, so the oldest entry drops out, "T2" becomes the first and the new entry
// takes row 200.
void BookkeepingTest::booksIntoTheLog_data()
{
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("firstTest");
    QTest::newRow("empty log") << 0 << 1 << "Animals";
    QTest::newRow("150 entries") << 150 << 151 << "T1";
    QTest::newRow("199 entries") << 199 << 200 << "T1";
    QTest::newRow("full log") << 200 << 200 << "T2";
}

void BookkeepingTest::booksIntoTheLog()
{
    QFETCH(int, filled);
    QFETCH(int, row);
    loadTest(QStringLiteral("Animals"), {"cat", "dog"});
    fillHistory(filled);
    NumWrds = 20;
    Percentage = 85;
    // A value unlike the new score of 85, so that the check after the call proves that
    // CalcEndofDrill() wrote it.
    LTPercent = 12; // the drill before's
    w->CalcEndofDrill();
    // The last drill's own score goes with it, whoever books it: the verdict or an end.
    QCOMPARE(LTPercent, 85);
    QCOMPARE(History.ubound(2), 200);
    QCOMPARE(History(1, row), QStringLiteral("Animals"));
    QCOMPARE(History(2, row), QStringLiteral("20"));
    QCOMPARE(History(3, row), QStringLiteral("85"));
    // Just the year and the minutes are looked for, because the full wording depends on the locale
    // of the machine. The minutes read "07" in both 12-hour and 24-hour form.
    QVERIFY2(History(4, row).contains(QStringLiteral("2026")), qPrintable(History(4, row)));
    QVERIFY2(History(5, row).contains(QStringLiteral("07")), qPrintable(History(5, row)));
    QTEST(History(1, 1), "firstTest");
    // The full log has moved up by one row in more than its first field: the old row 200 now sits
    // in 199, and field 3 of row 1 holds the "2" that came from row 2.
    if (filled == 200) {
        QCOMPARE(History(1, 199), QStringLiteral("T200"));
        QCOMPARE(History(3, 1), QStringLiteral("2"));
    }
    // The row after the booked one is still empty, so a single drill took a single row. Row 200
    // has no next row to look at.
    if (row < 200)
        QVERIFY(History(1, row + 1).isEmpty());
    QCOMPARE(w->Status->text(), QStringLiteral("Status : Idle"));
}

// The closing sentence depends on the words still to master, which is words minus masteredCount.
// The rows sit at the edges: 30 - 21 = 9 gives no sentence and 30 - 20 = 10 gives the first one;
// 145 - 5 = 140 still gets the sentence of 121, while 141 gets the next.
void BookkeepingTest::notMastered_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("masteredCount");
    QTest::addColumn<QString>("ending");
    QTest::newRow("5 to go") << 30 << 25 << QString();
    QTest::newRow("9 to go") << 30 << 21 << QString();
    QTest::newRow("10 to go") << 30 << 20 << "You could achieve mastery in one drill if you keep trying.";
    QTest::newRow("41 to go") << 41 << 0 << "Do you believe you've learned any new words yet?";
    QTest::newRow("81 to go") << 81 << 0 << "We still have some work to do. Don't give up now.";
    QTest::newRow("101 to go") << 101 << 0 << "We're on track. Do you have any Troublers you can study?";
    QTest::newRow("121 to go") << 121 << 0 << "We still have a ways to go. But we're getting there.";
    QTest::newRow("140 to go") << 145 << 5 << "We still have a ways to go. But we're getting there.";
    QTest::newRow("141 to go") << 141 << 0 << "We've got a ways to go. Keep trying.";
}

void BookkeepingTest::notMastered()
{
    QFETCH(int, words);
    QFETCH(int, masteredCount);
    QFETCH(QString, ending);
    loadTest(QStringLiteral("Animals"), DrillKit::numberedWords(words));
    for (int i = 1; i <= masteredCount; ++i)
        MasteredWords << QStringLiteral("w%1").arg(i);
    // Both start at values that a wrong result would leave or overwrite: congrats must be cleared
    // by the booking, while OwlMode must keep its 7.
    congrats = true;
    OwlMode = 7;
    w->CalcEndofDrill();
    const int r = words - masteredCount;
    QCOMPARE(MasteryQuota, words);
    QCOMPARE(MasteryProgress, masteredCount);
    // Without a closing sentence the text still ends in the space after the full stop, because the
    // comparison is exact and the ending is simply appended.
    QCOMPARE(Mastery,
             QStringLiteral("You need to master %1 more words in order to achieve mastery of").arg(r) + CR +
                 QStringLiteral("\"Animals\". ") + ending);
    QVERIFY(!congrats);
    QCOMPARE(OwlMode, 7);
    // Talkative is on here, so the empty queue shows that an unmastered test is not spoken about.
    QCOMPARE(ubound(SayQueue), 0);
}

// Each row pairs a test name with the text shown and the sentences spoken. The two are worded
// separately: the shown text has "Intermediate Words" where the spoken one has "intermediot
// Words", so a change to one does not carry over to the other.
void BookkeepingTest::mastered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mastery");
    QTest::addColumn<QStringList>("sentences");
    const QString c = "Congratulations!" + CR + CR + "You've mastered ";
    QTest::newRow("basic") << "1 Basic Words"
                           << c + "\"1 Basic Words\"." + CR + CR +
                                  "Now try drilling on \"2 Intermediate Words\"."
                           << QStringList{"Congratulations! You've mastered basic words.",
                                          "Now try drilling on intermediot Words."};
    // The name is recognised whatever its case, and the text then shows the capitalised form
    // instead of the name as loaded.
    QTest::newRow("basic, lower case")
        << "1 basic words"
        << c + "\"1 Basic Words\"." + CR + CR + "Now try drilling on \"2 Intermediate Words\"."
        << QStringList{"Congratulations! You've mastered basic words.",
                       "Now try drilling on intermediot Words."};
    QTest::newRow("intermediate") << "2 Intermediate Words"
                                  << c + "\"Intermediate Words\"." + CR + CR +
                                         "Now try drilling on \"Tricky Words\"."
                                  << QStringList{"Congratulations! You've mastered intermediot words.",
                                                 "Now try drilling on Tricky Words."};
    QTest::newRow("tricky") << "3 Tricky Words"
                            << c + "\"3 Tricky Words\"." + CR + CR +
                                   "Now try drilling on \"Difficult Words\"."
                            << QStringList{"Congratulations! You've mastered Tricky words.",
                                           "Now try drilling on Difficult Words."};
    QTest::newRow("difficult") << "4 Difficult Words"
                               << c + "\"4 Difficult Words\"." + CR + CR + "You are a master speller!"
                               << QStringList{"Congratulations! You've mastered Difficult words.",
                                              "You are a master speller!"};
    // For a level test the next one is the number plus one: 28 leads to "Level 29".
    QTest::newRow("level 28") << "Level 28"
                              << c + "\"Level 28\"." + CR + CR + "Now try drilling on \"Level 29\"."
                              << QStringList{"Congratulations! You've mastered Level 28!",
                                             "Now try drilling on Level 29"};
    // Level 29 ends the series: instead of naming a Level 30, the text sends the pupil back to the
    // basic words.
    QTest::newRow("level 29") << "Level 29"
                              << c + "\"Level 29\"." + CR + CR + "You are a master speller!" + CR + CR +
                                     "Now try drilling on \"Basic Words\"\"."
                              << QStringList{"Congratulations! You've mastered Level 29!",
                                             "You are a master speller! Now try drilling on Basic Words."};
    // The fraction is kept when one is added, so 1.5 leads to 2.5 and not to 2.
    QTest::newRow("level 1.5") << "Level 1.5"
                               << c + "\"Level 1.5\"." + CR + CR + "Now try drilling on \"Level 2.5\"."
                               << QStringList{"Congratulations! You've mastered Level 1.5!",
                                              "Now try drilling on Level 2.5"};
    // A level name without a number counts from zero, so the next level is 0 + 1 = 1.
    QTest::newRow("level without number")
        << "Level x" << c + "\"Level x\"." + CR + CR + "Now try drilling on \"Level 1\"."
        << QStringList{"Congratulations! You've mastered Level x!", "Now try drilling on Level 1"};
    // A name outside the known series gets the congratulations alone, with no next test and a
    // single spoken sentence.
    QTest::newRow("any other") << "Animals" << c + "\"Animals\"."
                               << QStringList{"Congratulations! You've mastered Animals!"};
}

void BookkeepingTest::mastered()
{
    QFETCH(QString, name);
    // The quota counts lines, so "cat" listed twice counts twice, and "dog/dogg" is matched by the
    // part before the slash. That makes 3 of 3. "bird" is mastered but not in the test, and adds
    // nothing.
    loadTest(name, {"cat", "dog/dogg", "cat"});
    MasteredWords = QStringList{"dog", "bird", "cat"};
    // Already waiting at index 1, so the comparison at the end shows that the new sentences are
    // added behind it and do not replace it.
    SayQueue << QStringLiteral("earlier");
    w->CalcEndofDrill();
    QCOMPARE(MasteryQuota, 3);
    QCOMPARE(MasteryProgress, 3);
    QTEST(Mastery, "mastery");
    QVERIFY(congrats);
    QCOMPARE(OwlMode, 3);
    QFETCH(QStringList, sentences);
    QCOMPARE(SayQueue, QStringList({QString(), QStringLiteral("earlier")}) + sentences);
}

// With Talkative off just the speech falls away: the text, the congrats flag and the owl's mode
// come out as for a talkative program.
void BookkeepingTest::masteredQuietly()
{
    Talkative = false;
    loadTest(QStringLiteral("Animals"), {"cat"});
    MasteredWords = QStringList{"cat"};
    w->CalcEndofDrill();
    QVERIFY(congrats);
    QCOMPARE(OwlMode, 3);
    QCOMPARE(ubound(SayQueue), 0);
    QVERIFY(Mastery.startsWith(QStringLiteral("Congratulations!")));
}

void BookkeepingTest::masteryCountIsExactAndOnTheReloadedTest()
{
    loadTest(QStringLiteral("Animals"), {"Cat", "dog", "ox"});
    // "cat" against "Cat" tries the case, and "o" against "ox" tries a partial match. Neither
    // counts, which leaves "dog" as the one mastered word.
    MasteredWords = QStringList{"cat", "dog", "o"};
    // The file changes before the drill ends: the count is made on the test as it now stands.
    DrillKit::writeTest(QStringLiteral("Unit 1"), QStringLiteral("Animals"), {"Cat", "dog", "ox", "emu"});
    w->CalcEndofDrill();
    QCOMPARE(MasteryQuota, 4);
    QCOMPARE(MasteryProgress, 1); // "Cat" and "ox" differ from what was mastered
    // The word list itself was loaded again: its upper bound is now 4 with "emu", not the 3 that
    // loadTest() left.
    QCOMPARE(ubound(Word), 4);
    QVERIFY(!congrats);
}

// Each row after the first turns on one switch, so a failing row names the switch at fault.
// Account mode is the broad one: it holds back new pupil, log off and choose pupil together.
void BookkeepingTest::handOverSetsWindowIdle_data()
{
    QTest::addColumn<bool>("account");
    QTest::addColumn<bool>("denyNewPupil");
    QTest::addColumn<bool>("denyTests");
    QTest::addColumn<bool>("denyWords");
    QTest::addColumn<bool>("denyIntegrate");
    QTest::newRow("all allowed") << false << false << false << false << false;
    QTest::newRow("account mode") << true << false << false << false << false;
    QTest::newRow("no new pupils") << false << true << false << false << false;
    QTest::newRow("no test choice") << false << false << true << false << false;
    QTest::newRow("no words choice") << false << false << false << true << false;
    QTest::newRow("no integrate") << false << false << false << false << true;
}

void BookkeepingTest::handOverSetsWindowIdle()
{
    QFETCH(bool, account);
    QFETCH(bool, denyNewPupil);
    QFETCH(bool, denyTests);
    QFETCH(bool, denyWords);
    QFETCH(bool, denyIntegrate);
    IndividualAccountMode = account;
    DNewPupil = denyNewPupil;
    DTestSelecting = denyTests;
    DNumberWords = denyWords;
    DIntegrate = denyIntegrate;
    // No pupil loaded: the hand-over then has nothing to save.
    PupilFile.clear();
    // init() has put "Ann" here, so the label must be emptied as well as PupilFile.
    w->LoadPupilLabel->clear();
    // The window as a running drill leaves it.
    const QList<QWidget *> locked = {w->NewPupilButton,    w->LogoffButton,     w->ChoosePupilButton,
                                     w->ShowResultsButton, w->ChooseTestButton, w->NumberWords,
                                     w->IntegrateCheckbox, w->StartTestButton};
    // Everything starts disabled, so a control found enabled afterwards was enabled by the
    // hand-over, and a denied one shows that the hand-over respected its switch.
    for (QWidget *c : locked)
        c->setEnabled(false);
    // The label has its own grey text colour besides the enabled state of the box. The hand-over
    // must turn it black, or leave it grey when the choice of words is denied.
    QPalette grey = w->StaticNumWords->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    w->StaticNumWords->setPalette(grey);
    w->StartTestButton->setText(QStringLiteral("Stop Drill"));
    w->SpellAttempt->setReadOnly(false);
    // Any text other than "0" would do; it makes the reset of the four counters visible.
    for (QLabel *l : {w->CorrectCounter, w->IncorrectCounter, w->CorrectPercent, w->RetriedCounter})
        l->setText(QStringLiteral("9"));
    // The hand-over clears Submitted, which is what the wait below looks for.
    Submitted = true;
    OwlMode = 3;

    // Arms the timer as finishDrill() does but without CalcEndofDrill() before it, so that what
    // changes in the window comes from the hand-over alone.
    stater = 1;
    w->Timer2->setPeriod(300);
    w->Timer2->setMode(1);
    QVERIFY(TestEnv::waitFor([] { return !Submitted; }));

    // Two switches can deny this button: account mode does so even when new pupils are otherwise
    // allowed.
    QCOMPARE(w->NewPupilButton->isEnabled(), !account && !denyNewPupil);
    QCOMPARE(w->LogoffButton->isEnabled(), !account);
    QCOMPARE(w->ChoosePupilButton->isEnabled(), !account);
    QVERIFY(w->ShowResultsButton->isEnabled());
    QCOMPARE(w->ChooseTestButton->isEnabled(), !denyTests);
    QCOMPARE(w->NumberWords->isEnabled(), !denyWords);
    QCOMPARE(w->StaticNumWords->palette().color(QPalette::WindowText),
             denyWords ? QColor(128, 128, 128) : QColor(0, 0, 0));
    QCOMPARE(w->IntegrateCheckbox->isEnabled(), !denyIntegrate);
    QVERIFY(w->StartTestButton->isEnabled());
    QCOMPARE(w->StartTestButton->text(), QStringLiteral("Start Drill"));
    QVERIFY(w->SpellAttempt->isReadOnly());
    for (QLabel *l : {w->CorrectCounter, w->IncorrectCounter, w->CorrectPercent, w->RetriedCounter})
        QCOMPARE(l->text(), QStringLiteral("0"));
    QCOMPARE(OwlMode, 1);
    QCOMPARE(w->Timer2->Mode(), 0); // fired once, then stopped
    // init() does not touch these five switches, so they are put back here for the tests that
    // follow on the same window.
    IndividualAccountMode = DNewPupil = DTestSelecting = DNumberWords = DIntegrate = false;
}

void BookkeepingTest::handOverSavesWhatWasBooked()
{
    loadTest(QStringLiteral("Animals"), {"cat", "dog"});
    MasteredWords = QStringList{"cat"};
    PupilFile = NetActiveFol(true) + QStringLiteral("/Ann.qvp");
    // finishDrill() waits for this file to appear; one left by an earlier run would end the wait
    // at once and be read as the new result.
    QFile::remove(PupilFile);
    NumWrds = 15;
    Percentage = 73;
    finishDrill();
    const QStringList lines = TextFile::readLines(PupilFile);
    // The newest drill is the last history row, directly before the marker line. If the marker is
    // missing, indexOf() gives -1 and value(-2) an empty string, so the check below fails cleanly
    // instead of reading outside the list.
    const QString row = lines.value(int(lines.indexOf(QStringLiteral("EndHistoryStartLastTest"))) - 1);
    QVERIFY2(row.startsWith(QStringLiteral("Animals\\15\\73\\")), qPrintable(row));
    // Line breaks in the mastery text are stored as "|", which keeps the whole text on one line
    // and the lines after it at fixed positions.
    QCOMPARE(lines.value(1), QString(Mastery).replace(CR, QStringLiteral("|")));
    // Progress, then quota: of "cat" and "dog" only "cat" is mastered, so the lines read 1 and 2.
    QCOMPARE(lines.value(2), QStringLiteral("1"));
    QCOMPARE(lines.value(3), QStringLiteral("2"));
    PupilFile.clear();
}

// A test holding a word whose spelling the teacher emptied, every other word mastered: the
// drill's congratulations hold in the results window and in the pupil's file.
void BookkeepingTest::emptiedWordDoesNotHoldBackMastery_data()
{
    // Divides the word field from its saying in the test file; "\r" ends a line. A line that
    // begins with this character therefore has an empty word, with or without a saying.
    const QString S17(QChar(17));
    QTest::addColumn<QString>("testText"); // the test file as the editor leaves it
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("quota");
    QTest::newRow("emptied word between") << "cat" + S17 + "The cat sat.\r" + S17 + "A word taken out.\rdog" +
                                                 S17 + "\rsun" + S17 + "The sun is hot.\r"
                                          << 4 << 3;
    // Four lines, of which the first and last have no word: "cat" and "dog/dogg" remain, so the
    // quota is 2 while the test keeps 4 lines.
    QTest::newRow("emptied first and last words")
        << S17 + "Taken out.\rcat" + S17 + "\rdog/dogg" + S17 + "My dog.\r" + S17 + "\r" << 4 << 2;
}

void BookkeepingTest::emptiedWordDoesNotHoldBackMastery()
{
    QFETCH(QString, testText);
    QFETCH(int, quota);
    QuitWindowClose = true;
    if (ResultsWindow::exists())
        ResultsWindow::shared()->close(); // a new opening counts afresh
    const QString unit = NetActiveFol(false) + QStringLiteral("/Unit 1");
    QVERIFY(QDir().mkpath(unit));
    // The file is written by hand rather than through DrillKit::writeTest(), because the raw text
    // with its emptied word fields is what is being tested.
    TestFile = unit + QStringLiteral("/Animals.txt");
    QFile file(TestFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(testText.toUtf8());
    file.close();
    w->ParseLoadTest();
    QTEST(int(ubound(Word)), "lines"); // the emptied words stay in the test
    // The same list serves both rows. The second test has no "sun", and the extra mastered word
    // must not raise its count above 2.
    MasteredWords = QStringList{"cat", "dog", "sun"};
    PupilFile = NetActiveFol(true) + QStringLiteral("/Ann.qvp");
    QFile::remove(PupilFile);

    finishDrill();
    QVERIFY(congrats);
    QVERIFY2(Mastery.startsWith(QStringLiteral("Congratulations!")), qPrintable(Mastery));
    // The pupil file's progress and quota (lines 3 and 4) count the words with a spelling.
    const QStringList lines = TextFile::readLines(PupilFile);
    PupilFile.clear();
    QCOMPARE(lines.value(1), QString(Mastery).replace(CR, QStringLiteral("|")));
    QCOMPARE(lines.value(2), QString::number(quota));
    QCOMPARE(lines.value(3), QString::number(quota));
    ResultsWindow *results = ResultsWindow::shared();
    // The window must agree with the file: the certificate is open to the pupil, and its figures
    // show the quota without the emptied words.
    QVERIFY(results->CertificateButton->isEnabled());
    QCOMPARE(results->FullMastery->text(), QString::number(quota));
    QCOMPARE(results->ProgressTowardsMasteryStatic->text(), QStringLiteral("%1 words").arg(quota));
}

void BookkeepingTest::historyWithoutPupil()
{
    QuitWindowClose = true; // as after start-up: windows may close
    if (ResultsWindow::exists())
        ResultsWindow::shared()->close(); // shows the drill screen again
    QVERIFY(TestEnv::waitFor([this] { return w->isVisible(); }));
    // init() loads "Ann" before each test, so the missing pupil has to be made here.
    w->LoadPupilLabel->clear();
    w->ShowResultsMethod();
    QVERIFY(MessageDialog1::exists()); // shown without waiting
    MessageDialog1 *box = MessageDialog1::shared();
    QCOMPARE(box->StaticText1->text(),
             QStringLiteral("Cannot show History without a Pupil. Please Load or create a New Pupil."));
    QVERIFY(w->isVisible());
    box->PushButton1->click();
    // The box goes away only once events have been handled after the click, hence the wait instead
    // of a direct check.
    QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
}

// The two functions below may follow the main macro because the class already declares them. The
// .moc file is included at the end because a Q_OBJECT class defined in a .cpp file needs its
// generated code compiled along with it.
QV_TEST_MAIN(BookkeepingTest)
// The booking's date and time in the user's locale: the abbreviated date, the short time with no
// seconds; the rows already in the log stay as they were stored.
void BookkeepingTest::dateAndTimeOfTheBooking_data()
{
    // The expected texts are compared whole, so they depend on the locale data that comes with Qt
    // as well as on the code.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("C") << "C" << "13 Dec 2026" << "13:34";
    QTest::newRow("United States") << "en_US" << "Dec 13, 2026" << "1:34 PM";
    QTest::newRow("United Kingdom") << "en_GB" << "13 Dec 2026" << "13:34";
    QTest::newRow("Germany") << "de_DE" << "13. Dez. 2026" << "13:34";
    QTest::newRow("Netherlands") << "nl_NL" << "13 dec. 2026" << "13:34";
}

void BookkeepingTest::dateAndTimeOfTheBooking()
{
    QFETCH(QString, locale);
    QFETCH(QString, date);
    QFETCH(QString, time);
    loadTest(QStringLiteral("Animals"), {"cat", "dog"});
    // Two rows are in the log, so the new booking lands in row 3.
    fillHistory(2);
    // An entry in another format, with seconds in its time. It must come through the booking
    // untouched, which shows that stored text is not formatted again.
    History(4, 1) = QStringLiteral("03/04/2025"); // stored by an older run
    History(5, 1) = QStringLiteral("08:15:59");
    QLocale::setDefault(QLocale(locale));
    // The 16 seconds are there to be dropped: 13:34:16 must be booked as 13:34, or as 1:34 PM in
    // the United States.
    Platform::setNowSource([] { return QDateTime(QDate(2026, 12, 13), QTime(13, 34, 16)); });
    w->CalcEndofDrill();
    // Clock and locale are put back before the first comparison, because a failed comparison
    // leaves the function at once and would pass the changed settings on to later code.
    Platform::setNowSource([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7)); });
    QLocale::setDefault(QLocale::system());
    QCOMPARE(History(1, 3), QStringLiteral("Animals"));
    QCOMPARE(History(4, 3), date);
    QCOMPARE(History(5, 3), time);
    QCOMPARE(History(4, 1), QStringLiteral("03/04/2025"));
    QCOMPARE(History(5, 1), QStringLiteral("08:15:59"));
}

#include "tst_bookkeeping.moc"
