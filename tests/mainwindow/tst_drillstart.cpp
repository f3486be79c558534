// Starting and stopping a drill from the main window: the drill order, words per drill, the
// refusals, the locked window, the stop question and the stop that waits for the drill step.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>

#include "drilltestkit.h"
#include "platform/ticks.h"
#include "shell/messagedialog.h"
#include "shell/suremodal.h"
#include "speech/speechqueue.h"
#include "testenv.h"

using namespace Module1;
using DrillKit::step;

// Presses the start, stop and repeat controls by calling the window's methods, while a
// ScriptedStep stands in for the real drill step. The script decides how long a step runs and
// whether it heeds a stop, and it can look at the globals at the moment the step begins. One
// window, one step object and the Module1 globals serve every test, so init() prepares them and
// cleanup() ends a step that is still running.
class DrillStartTest : public QObject
{
    Q_OBJECT
    MainWindow *w = nullptr;

    // The unit and name are the same at each call, so a later call overwrites the test file of an
    // earlier one.
    void loadTest(const QStringList &entries)
    {
        TestFile = DrillKit::writeTest(QStringLiteral("Unit 1"), QStringLiteral("Animals"), entries);
        w->ParseLoadTest();
        QCOMPARE(w->LoadTestLabel->text(), QStringLiteral("Animals"));
    }
    // Ends whatever a test left running.
    void settle()
    {
        // A script that watches test ends by itself after this. die is cleared further down, once
        // the step has ended, since clearing it earlier could let a step that watches it miss a
        // stop.
        test = false;
        QVERIFY(TestEnv::waitFor([] { return !Threader->isRunning(); }, 15000));
        step()->body = nullptr;
        Threader->die = false;
    }

private Q_SLOTS:
    // initTestCase() runs once; init() and cleanup() go around each data row, and cleanup() also
    // runs after a failed check.
    void initTestCase();
    void init();
    void cleanup();

    void drillOrder_data();
    void drillOrder();
    void drillOrderCanComeOutInAnyOrder();
    void setNumWords_data();
    void setNumWords();
    void startNeedsPupilAndTest_data();
    void startNeedsPupilAndTest();
    void emptyTestCannotStart();
    void startLocksWindowAndRunsFirstStep_data();
    void startLocksWindowAndRunsFirstStep();
    void startWaitsForPreviousStepAndIgnoresSecondPress();
    void stopYesEndsStepWaitingForSpeech();
    void stopNoGoesOn();
    void stopUnwindsStepThatNeverNotices();
    void repeatOnlyWhileAnAnswerIsAwaited();
};

void DrillStartTest::initTestCase()
{
    w = DrillKit::program();
    QVERIFY(w);
}

void DrillStartTest::init()
{
    // A fixed seed makes the word order the same on each run, so a failure can be repeated.
    Platform::seedRandom(1);
    test = false;
    Submitted = false;
    NoCancelTest = DTestSelecting = DNumberWords = DIntegrate = DNewPupil = IndividualAccountMode = false;
    MasteredWords.clear();
    w->LoadPupilLabel->setText(QStringLiteral("Ann"));
    w->StartTestButton->setText(QStringLiteral("Start Drill"));
    w->StartTestButton->setEnabled(true);
    // The casts are needed because a braced list of different pointer types gives the loop no
    // common element type. The controls are enabled here because a test that starts a drill
    // without stopping it leaves them locked.
    for (QWidget *c : {static_cast<QWidget *>(w->ChoosePupilButton),
                       static_cast<QWidget *>(w->ChooseTestButton), static_cast<QWidget *>(w->NumberWords)})
        c->setEnabled(true);
    // Index 0 is the first choice and sets NumWrds to 10.
    w->SetNumWords(0);
    DrillKit::clearSpoken();
}

// Needed because a failed check leaves the test function at once, possibly with its step still
// waiting.
void DrillStartTest::cleanup()
{
    settle();
}

// The five-word row shows all three parts of an order: words 1, 3 and 5 first, then the mastered 2
// and 4, then five repeats to reach 10.
void DrillStartTest::drillOrder_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<QStringList>("mastered");
    QTest::addColumn<int>("perDrill");
    QTest::newRow("12 words, none mastered, 10 a drill") << 12 << QStringList() << 10;
    QTest::newRow("5 words, 2 and 4 mastered, 10 a drill") << 5 << QStringList{"w2", "w4"} << 10;
    // Mastery needs an exact match: "W2" differs in case and "w4 " has a space at its end, so all
    // five words count as unmastered.
    QTest::newRow("case differs: not mastered") << 5 << QStringList{"W2", "w4 "} << 10;
    QTest::newRow("all mastered, 15 a drill") << 3 << QStringList{"w3", "w1", "w2"} << 15;
    // 59 words are unmastered, more than the 50 a drill needs, so the mastered w7 does not appear
    // and the order is 59 long.
    QTest::newRow("60 words, 50 a drill") << 60 << QStringList{"w7"} << 50;
    QTest::newRow("one word, 10 a drill") << 1 << QStringList() << 10;
}

void DrillStartTest::drillOrder()
{
    QFETCH(int, words);
    QFETCH(QStringList, mastered);
    QFETCH(int, perDrill);
    loadTest(DrillKit::numberedWords(words));
    MasteredWords = mastered;
    NumWrds = perDrill;

    // The expected split is worked out here from the data row and not read from the program, so it
    // checks PickWordsMethod() independently.
    QSet<int> masteredIndexes;
    for (int i = 1; i <= words; ++i)
        if (mastered.contains(QStringLiteral("w%1").arg(i)))
            masteredIndexes.insert(i);
    const int u = words - int(masteredIndexes.size());

    // The order is random, so the test checks rules that must hold for any order and tries them on
    // 200 seeds.
    for (quint32 seed = 1; seed <= 200; ++seed) {
        Platform::seedRandom(seed);
        w->PickWordsMethod();
        // Index 0 is a filler that keeps the value 0; the drill order starts at index 1.
        QCOMPARE(Unique.at(0), 0);
        // The order is not cut to the drill's length: 12 unmastered words stay 12 with 10 a drill,
        // while 5 words are filled up to 10.
        QCOMPARE(ubound(Unique), std::max(u, perDrill));
        // The unmastered words first, each once.
        QSet<int> first;
        for (int p = 1; p <= u; ++p) {
            QVERIFY(!masteredIndexes.contains(Unique.at(p)));
            first.insert(Unique.at(p));
        }
        // The loop adds u entries to a set, so a set of size u means that none came twice.
        QCOMPARE(int(first.size()), u);
        // Then the mastered ones, each once, while the drill needs words.
        const int m = std::min(int(masteredIndexes.size()), std::max(0, perDrill - u));
        QSet<int> second;
        // With 3 unmastered and 2 mastered words and 10 a drill, m is min(2, 7) = 2, so this
        // covers positions 4 and 5 and the repeats start at 6. When u reaches perDrill, m is 0 and
        // the loop does not run.
        for (int p = u + 1; p <= u + m; ++p) {
            QVERIFY(masteredIndexes.contains(Unique.at(p)));
            second.insert(Unique.at(p));
        }
        QCOMPARE(int(second.size()), m);
        // Then repeats of any word of the test.
        for (int p = u + m + 1; p <= ubound(Unique); ++p)
            QVERIFY(Unique.at(p) >= 1 && Unique.at(p) <= words);
    }
}

void DrillStartTest::drillOrderCanComeOutInAnyOrder()
{
    // Over many seeds every word leads the order, and the repeats reach every word.
    loadTest(DrillKit::numberedWords(4));
    // Three words are unmastered, so positions 1 to 3 hold those, position 4 holds w4 and
    // positions 5 to 10 hold repeats.
    MasteredWords = QStringList{"w4"};
    NumWrds = 10;
    QSet<int> leaders, lastMastered, repeats;
    // The seeds are the same on each run, so the outcome is fixed and the test cannot fail by
    // chance.
    for (quint32 seed = 1; seed <= 300; ++seed) {
        Platform::seedRandom(seed);
        w->PickWordsMethod();
        leaders.insert(Unique.at(1));
        lastMastered.insert(Unique.at(4));
        for (int p = 5; p <= 10; ++p)
            repeats.insert(Unique.at(p));
    }
    QCOMPARE(leaders, (QSet<int>{1, 2, 3}));
    // A set of just {4} means that position 4 held w4 for every seed, while the leaders above it
    // varied.
    QCOMPARE(lastMastered, (QSet<int>{4}));
    QCOMPARE(repeats, (QSet<int>{1, 2, 3, 4}));
}

void DrillStartTest::setNumWords_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    // Position in this table is the index in the choice list, from 0 to 6.
    const int table[] = {10, 15, 20, 25, 30, 40, 50};
    for (int i = 0; i < 7; ++i)
        QTest::addRow("index %d", i) << i << table[i];
    // Indexes on either side of the table, 7 and -1, must leave NumWrds at the 25 it had before
    // the call.
    QTest::newRow("7 leaves it") << 7 << 25;
    QTest::newRow("-1 leaves it") << -1 << 25;
}

void DrillStartTest::setNumWords()
{
    QFETCH(int, index);
    NumWrds = 25;
    w->SetNumWords(index);
    QTEST(NumWrds, "expected");
}

// The hint depends on what the pupil can put right. With tests denied, a missing pupil is named
// alone; once a pupil is there, the hint points to the teacher instead of asking for a choice the
// pupil cannot make.
void DrillStartTest::startNeedsPupilAndTest_data()
{
    QTest::addColumn<bool>("pupil");
    QTest::addColumn<bool>("testLoaded");
    QTest::addColumn<bool>("denyTests");
    QTest::addColumn<QString>("hint");
    QTest::newRow("neither") << false << false << false
                             << "You must choose a pupil and a test before starting the drill.";
    QTest::newRow("neither, tests denied")
        << false << false << true << "You must choose a pupil before starting the drill.";
    QTest::newRow("no pupil") << false << true << false
                              << "You must choose a pupil before starting the drill.";
    QTest::newRow("no pupil, tests denied")
        << false << true << true << "You must choose a pupil before starting the drill.";
    QTest::newRow("no test, tests denied")
        << true << false << true
        << "tell your teacher to assign you a test or turn test selection back "
           "on in the preferences";
    QTest::newRow("no test") << true << false << false << "you must choose a test before starting the drill.";
}

void DrillStartTest::startNeedsPupilAndTest()
{
    QFETCH(bool, pupil);
    QFETCH(bool, testLoaded);
    QFETCH(bool, denyTests);
    DTestSelecting = denyTests;
    loadTest(DrillKit::numberedWords(3));
    // Just the label is emptied and the three words stay loaded, so the refusal shown here goes by
    // the label's text and not by the word list.
    if (!testLoaded)
        w->LoadTestLabel->clear();
    if (!pupil)
        w->LoadPupilLabel->clear();
    const int runs = step()->runs;
    w->StartTestMethod();
    // The hint is the last thing spoken, so value() on the last index finds it even if something
    // was said before; with nothing spoken it gives an empty string and the check fails.
    QTEST(DrillKit::spoken().value(DrillKit::spoken().size() - 1), "hint");
    QCOMPARE(step()->runs, runs);
    QCOMPARE(w->StartTestButton->text(), QStringLiteral("Start Drill"));
    QVERIFY(w->ChoosePupilButton->isEnabled());
    QVERIFY(w->NumberWords->isEnabled());
}

void DrillStartTest::emptyTestCannotStart()
{
    // Writes the file directly in Tests to get a valid path; its content is then replaced below.
    TestFile = DrillKit::writeTest(QString(), QStringLiteral("Blank"), {});
    // A test file of nothing but white space loads as a test without words.
    QFile f(TestFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(" \r\r  \r");
    f.close();
    w->ParseLoadTest();
    QCOMPARE(w->LoadTestLabel->text(), QStringLiteral("Blank"));
    QCOMPARE(ubound(Word), 0);

    QString message;
    bool timedOut = false;
    // Set up before the start is pressed, because StartTestMethod() does not come back until the
    // box is closed. That also keeps the captured locals alive while the callback uses them.
    DrillKit::whenShown<MessageDialog1>(
        [&](MessageDialog1 *box) {
            message = box->StaticText1->text();
            box->PushButton1->click();
        },
        &timedOut);
    const int runs = step()->runs;
    w->StartTestMethod();
    // Checked before the text: after a timeout message would still be empty, and that failure
    // would say less.
    QVERIFY(!timedOut);
    QCOMPARE(message, QStringLiteral("The test \"Blank\" has no words. Please choose another test."));
    QCOMPARE(step()->runs, runs);
    QVERIFY(w->ChooseTestButton->isEnabled());
    QCOMPARE(w->StartTestButton->text(), QStringLiteral("Start Drill"));
}

void DrillStartTest::startLocksWindowAndRunsFirstStep_data()
{
    QTest::addColumn<bool>("noCancel");
    QTest::newRow("pupils may stop") << false;
    QTest::newRow("pupils may not stop") << true;
}

void DrillStartTest::startLocksWindowAndRunsFirstStep()
{
    QFETCH(bool, noCancel);
    NoCancelTest = noCancel;
    loadTest(DrillKit::numberedWords(12));
    NumWrds = 0; // never chosen: the first choice applies
    // Non-zero counts and raised flags, so that a reset which is left out shows up in the first
    // step's view.
    Counter = Correct = Incorrect = RetriedCorrect = RetryCounter = Percentage = 7;
    Retry = PreviewWordsDone = SpellingOut = true;
    // Wrong in both size and content: the start must replace the lists with 51 empty entries, not
    // merely blank what is there.
    FirstTry = QStringList(3, QStringLiteral("old"));
    SpellAtmpt[5] = QStringLiteral("old");
    SayQueue << QStringLiteral("queued");
    bool sawState = false;
    // The state is gathered inside the step, since a look after StartTestMethod() could not tell
    // whether the reset came before or after the step began. It goes into a flag because a QVERIFY
    // here would leave just this lambda.
    step()->body = [&] {
        // What the first step finds when it starts.
        sawState = Submitted && !SpellingOut && !Retry && !PreviewWordsDone && Counter == 0 && Correct == 0 &&
                   Incorrect == 0 && RetriedCorrect == 0 && RetryCounter == 0 && Percentage == 0 &&
                   ubound(SayQueue) == 0;
        test = true;
    };
    const int runs = step()->runs;
    w->StartTestMethod();
    QVERIFY(TestEnv::waitFor([&] { return step()->runs == runs + 1 && !Threader->isRunning(); }));
    QVERIFY(sawState);
    QCOMPARE(NumWrds, 10);
    // The 12 unmastered words all enter the order although the drill takes 10.
    QCOMPARE(ubound(Unique), 12);
    for (const QStringList *a : {&FirstTry, &SecondTry, &SpellAtmpt}) {
        // Indexes 0 to 50: attempts are stored from index 1, and 50 is the largest number of words
        // per drill.
        QCOMPARE(a->size(), 51);
        QVERIFY(a->join(QString()).isEmpty());
    }
    // When pupils may not stop a drill, the button is disabled and keeps its old text; it does not
    // offer a stop that would be refused.
    if (noCancel) {
        QVERIFY(!w->StartTestButton->isEnabled());
        QCOMPARE(w->StartTestButton->text(), QStringLiteral("Start Drill"));
    } else {
        QVERIFY(w->StartTestButton->isEnabled());
        QCOMPARE(w->StartTestButton->text(), QStringLiteral("Stop Drill"));
    }
    for (QWidget *c :
         {static_cast<QWidget *>(w->NewPupilButton), static_cast<QWidget *>(w->ShowResultsButton),
          static_cast<QWidget *>(w->LogoffButton), static_cast<QWidget *>(w->ChoosePupilButton),
          static_cast<QWidget *>(w->ChooseTestButton), static_cast<QWidget *>(w->IntegrateCheckbox),
          static_cast<QWidget *>(w->NumberWords)})
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QCOMPARE(w->StaticNumWords->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    w->StartTestButton->setEnabled(true);
}

void DrillStartTest::startWaitsForPreviousStepAndIgnoresSecondPress()
{
    loadTest(DrillKit::numberedWords(5));
    // A step of the previous drill still at work.
    auto release = std::make_shared<bool>(false);
    // The flag is shared and captured by value, so it stays valid for the step even if a failed
    // check ends the test early.
    step()->body = [release] {
        while (!*release)
            idleMoment(1);
    };
    Threader->Run();
    QVERIFY(Threader->isRunning());
    // Taken after the first step has started, so that step is already counted and the new drill
    // should add exactly one.
    const int runs = step()->runs;
    // Setting this now does not disturb the waiting step, which works on its own copy of the old
    // script.
    step()->body = [] { test = true; };

    bool secondReturned = false;
    int runsAtSecond = -1;
    // Both timers fire while the StartTestMethod() call below is waiting: the second press comes
    // after 100 ms and the old step is let go after 400 ms. The second press thus falls into the
    // wait.
    QTimer::singleShot(100, [&] {
        w->StartTestMethod(); // pressed again while the first press waits
        secondReturned = true;
        runsAtSecond = step()->runs;
    });
    QTimer::singleShot(400, [release] { *release = true; });
    w->StartTestMethod();
    // The second press came back while the first was still waiting, and no step had begun by then.
    // The single extra run counted further down shows that it was not kept for later either.
    QVERIFY(secondReturned);
    QCOMPARE(runsAtSecond, runs);
    QVERIFY(TestEnv::waitFor([&] { return !Threader->isRunning(); }));
    QCOMPARE(step()->runs, runs + 1);
    QVERIFY(test);
    w->StartTestButton->setEnabled(true);
}

void DrillStartTest::stopYesEndsStepWaitingForSpeech()
{
    loadTest(QStringList{"cat|The cat sat.", "dog"});
    const QString held = TestFile;
    // Starts as true, the wrong answer, so a step that ends without reaching its last line makes
    // the test fail.
    bool buttonEnabledWhileStepEnded = true;
    step()->body = [&] {
        test = true;
        Submitted = false;
        // Present a word with a long sentence and wait for silence, as a drill step does.
        sc->Say(QStringLiteral("spell, ") + QString(3000, QLatin1Char('a')), true, true);
        // The wait ends on silence, on test turning false or on die. The last two let a stop get
        // through before the long sentence is over.
        while (StillSpeaking() && test && !Threader->die)
            ;
        // Read as the step ends, while the stop is still waiting for it: the button must be
        // disabled then, so that it cannot be pressed again halfway.
        buttonEnabledWhileStepEnded = w->StartTestButton->isEnabled();
    };
    w->StartTestMethod();
    QVERIFY(test);
    QVERIFY(Threader->isRunning());
    // Figures and half-typed text of a drill in progress, for the stop to clear away.
    Counter = Correct = 3;
    Percentage = 50;
    w->CorrectCounter->setText(QStringLiteral("3"));
    w->SpellAttempt->setReadOnly(false);
    w->SpellAttempt->setText(QStringLiteral("ca"));
    SpellAtmpt[1] = QStringLiteral("kat");

    bool timedOut = false;
    QString asked;
    DrillKit::whenShown<SureModal>(
        [&](SureModal *q) {
            asked = q->label1->text();
            QVERIFY(waitingForModal);
            q->YesButton->click();
        },
        &timedOut);
    // Emptied right before the stop, so what is found in it later was said during the stop and not
    // by the step.
    DrillKit::clearSpoken();
    QElapsedTimer clock;
    clock.start();
    w->StartTestMethod();
    QVERIFY(!timedOut);
    // The limit separates a sentence that was cut off from one spoken to its end. It covers the
    // question box too, since the clock starts before the press.
    QVERIFY2(clock.elapsed() < 4000, "the stop waited for the sentence to end");
    QCOMPARE(asked, QStringLiteral("Are you sure you want to stop this drill?"));
    QVERIFY(DrillKit::spoken().contains(asked));
    QVERIFY(DrillKit::spoken().contains(QStringLiteral("Drill stopped.")));
    // Checked directly after the call and without waiting: StartTestMethod() may return only when
    // the step has ended. die must be down again too, or the next step would take it as a stop.
    QVERIFY(!Threader->isRunning());
    QVERIFY(!buttonEnabledWhileStepEnded);
    QVERIFY(!test);
    QVERIFY(!Threader->die);
    QVERIFY(!waitingForModal);
    QVERIFY(w->StartTestButton->isEnabled());
    QCOMPARE(w->StartTestButton->text(), QStringLiteral("Start Drill"));
    QCOMPARE(w->Status->text(), QStringLiteral("Status : Idle"));
    for (QLabel *l : {w->CorrectCounter, w->IncorrectCounter, w->CorrectPercent, w->RetriedCounter})
        QCOMPARE(l->text(), QStringLiteral("0"));
    QCOMPARE(Counter + Correct + Percentage, 0);
    QVERIFY(w->SpellAttempt->text().isEmpty());
    QVERIFY(w->SpellAttempt->isReadOnly());
    // The answers are replaced with a fresh list of 51, as at the start of a drill.
    QCOMPARE(SpellAtmpt.size(), 51);
    QVERIFY(SpellAtmpt.at(1).isEmpty());
    for (QWidget *c :
         {static_cast<QWidget *>(w->NewPupilButton), static_cast<QWidget *>(w->ShowResultsButton),
          static_cast<QWidget *>(w->LogoffButton), static_cast<QWidget *>(w->ChoosePupilButton),
          static_cast<QWidget *>(w->ChooseTestButton), static_cast<QWidget *>(w->IntegrateCheckbox),
          static_cast<QWidget *>(w->NumberWords)})
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    // The test is loaded again from its file.
    QCOMPARE(TestFile, held);
    QCOMPARE(w->LoadTestLabel->text(), QStringLiteral("Animals"));
    // The saying is there after the stop, so the reload brought back the sentences as well as the
    // words.
    QCOMPARE(Saying.value(1), QStringLiteral("The cat sat."));
}

void DrillStartTest::stopNoGoesOn()
{
    loadTest(DrillKit::numberedWords(3));
    auto release = std::make_shared<bool>(false);
    step()->body = [release] {
        test = true;
        // Watching test as well lets settle() end this step when a check fails before the flag is
        // set.
        while (!*release && test)
            idleMoment(1);
    };
    w->StartTestMethod();
    // Marks of a drill in progress. Answering No must leave each of them as it is, in the globals
    // as well as on the label.
    Counter = 2;
    Correct = 1;
    SpellAtmpt[1] = QStringLiteral("w1");
    w->CorrectCounter->setText(QStringLiteral("1"));
    bool timedOut = false;
    DrillKit::whenShown<SureModal>([](SureModal *q) { q->NoButton->click(); }, &timedOut);
    DrillKit::clearSpoken();
    w->StartTestMethod();
    QVERIFY(!timedOut);
    QVERIFY(DrillKit::spoken().contains(QStringLiteral("let's continue.")));
    QVERIFY(!DrillKit::spoken().contains(QStringLiteral("Drill stopped.")));
    QVERIFY(test);
    // The same step is still in its wait: the question held the drill up but did not end it or
    // start another step.
    QVERIFY(Threader->isRunning());
    QCOMPARE(Counter, 2);
    QCOMPARE(Correct, 1);
    QCOMPARE(SpellAtmpt.at(1), QStringLiteral("w1"));
    QCOMPARE(w->CorrectCounter->text(), QStringLiteral("1"));
    QCOMPARE(w->StartTestButton->text(), QStringLiteral("Stop Drill"));
    *release = true;
    QVERIFY(TestEnv::waitFor([] { return !Threader->isRunning(); }));
}

void DrillStartTest::stopUnwindsStepThatNeverNotices()
{
    loadTest(DrillKit::numberedWords(3));
    bool unwound = false;
    step()->body = [&] {
        test = true;
        // Its destructor is the evidence. The loop below has no way out of its own, so the flag
        // can turn true only if the step's stack is unwound and its local objects are destroyed.
        struct Mark {
            bool &flag;
            ~Mark() { flag = true; }
        } mark{unwound};
        for (;;)
            idleMoment(1); // a wait that ignores the stop
    };
    w->StartTestMethod();
    bool timedOut = false;
    DrillKit::whenShown<SureModal>([](SureModal *q) { q->YesButton->click(); }, &timedOut);
    w->StartTestMethod();
    QVERIFY(!timedOut);
    // The step is gone by the time the press returns, although it looked at neither test nor die.
    QVERIFY(!Threader->isRunning());
    QVERIFY(unwound);
    QVERIFY(w->StartTestButton->isEnabled());
    QVERIFY(!Threader->die);
}

void DrillStartTest::repeatOnlyWhileAnAnswerIsAwaited()
{
    // Each run of the repeat thread ends with one finished signal, so the count tells how often a
    // repeat really ran.
    QSignalSpy ended(Threadz, &CoopThread::finished);
    // With Submitted true the answer is already handed in and no repeat may start. The short wait
    // gives a thread started by mistake the time to end and be counted.
    Submitted = true;
    w->RepeatMethod();
    QTest::qWait(50);
    QCOMPARE(ended.count(), 0);
    Submitted = false;
    w->RepeatMethod();
    QVERIFY(TestEnv::waitFor([&] { return ended.count() == 1; }));
}

QV_TEST_MAIN(DrillStartTest)
#include "tst_drillstart.moc"
