// Whole drills on the drill thread with the silent speech engine: what is said, in order,
// and what is booked.
#include "drillfixture.h"

#include <QLabel>

using namespace DrillBench;
using namespace Module1;

// Runs spelling drills from first word to verdict and compares the spoken transcript, the counters
// and the word lists with exact expected values. startDrill takes word numbers from the loaded
// list. Each submit hands in one answer and comes back once the step it set off is over, so a test
// can read globals such as Percentage between answers. That state is shared by all tests, which is
// why init and cleanup bracket each one. The two verdict tests skip the drill: they set the
// globals by hand and call EndTestSound themselves.
class TstDrill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void scriptedDrill();
    // Qt Test takes the rows for a test from the slot of the same name ending in _data, so the two
    // must be renamed together.
    void scores_data();
    void scores();
    void caseInDrill_data();
    void caseInDrill();
    void retryPass_data();
    void retryPass();
    void blankRetryAnswer();
    void verdict_data();
    void verdict();
    void verdictStoppedBefore();
    void troublersKeepFifty();
    void startButtonAfterStep_data();
    void startButtonAfterStep();
    void previewDeclined();
    void previewShowsEveryPosition();
};

// A failure here keeps Qt Test from running the test functions at all, which is wanted because
// their checks read the silent engine's transcript.
void TstDrill::initTestCase()
{
    benchInitTestCase();
    QVERIFY2(dynamic_cast<SilentSpeechEngine *>(engine()), "the drill tests need the silent speech engine");
}

// Runs before each data row too. The tests count on the defaults in force after it: scriptedDrill,
// for one, expects the spoken summary without setting Talkative itself.
void TstDrill::init()
{
    benchInit();
}

// Qt Test calls this even when a failed check has left the test early, and a failure here counts
// against the test just run.
void TstDrill::cleanup()
{
    QVERIFY(benchCleanup());
}

// Takes one drill through a right answer, a miss, a blank and an alternate spelling, then declines
// the retry, so that a single run covers what is said and what is booked.
void TstDrill::scriptedDrill()
{
    MainWindow *w = MainWindow::shared();
    // Has to exist before the last answer is submitted, because that step opens the retry question
    // and waits for a reply.
    AutoAnswer no(false);
    QVector<int> percents;

    QVERIFY(startDrill(3, {1, 2, 3}));
    QCOMPARE(w->Status->text(), QStringLiteral("Status : Trying Word 1 of 3"));
    QVERIFY(!Submitted);
    QVERIFY(!w->SpellAttempt->isReadOnly());

    // The spaces around the answer are dropped before it is judged and stored: SpellAtmpt holds
    // plain "cat" below.
    QVERIFY(submit("  cat "));
    percents << Percentage;
    QVERIFY(submit("an"));
    percents << Percentage;
    QVERIFY(submit("   "));
    percents << Percentage;
    QCOMPARE(Counter, 3); // a blank answer keeps the word
    QVERIFY(!Submitted);
    // After a right answer the owl spells out the other form: "color" brings c-o-l-o-u-r here,
    // while "colour" brings c-o-l-o-r in retryPass.
    QVERIFY(submit("color"));
    percents << Percentage;

    // Ann has no saying, so the word itself is presented. The blank answer adds only its reproof;
    // the word is not presented again.
    const QStringList expected = {
        "Ready?",
        "spell, The cat sat on the mat.",
        "<praise>",
        "spell, Ann",
        "<reproach>",
        "The correct spelling of Ann",
        "is",
        "capital eh",
        "n",
        "n",
        "Ann",
        "spell, What colour is it?",
        "It wouldn't hurt to at least try.",
        "<praise>",
        "It can also be spelled, ",
        "c",
        "o",
        "l",
        "o",
        "u",
        "r",
        "You finished the drill, but you misspelled a word.",
        "Would you like to re-try the word you missed for a chance at a better score?",
        "We'll need to do that again so you can get better at this.",
        "For 3 words, you got 2 correct.",
        "That gives you a score of 66 percent.",
    };
    QCOMPARE(spoken(), expected);
    // The dialog words its question differently from the speech, so the two are checked
    // separately.
    QCOMPARE(no.questions, QStringList{"Would you like to retry the word you missed for half credit?"});

    // The score covers the words answered so far and drops the fraction: 1 of 1 is 100, 1 of 2 is
    // 50, the blank leaves it at 50, and 2 of 3 is 66.
    QCOMPARE(percents, (QVector<int>{100, 50, 50, 66}));
    QCOMPARE(Correct, 2);
    QCOMPARE(Incorrect, 1);
    QCOMPARE(RetriedCorrect, 0);
    QCOMPARE(Percentage, 66);
    QCOMPARE(LTPercent, 66);
    QCOMPARE(w->CorrectCounter->text(), QStringLiteral("2"));
    QCOMPARE(w->IncorrectCounter->text(), QStringLiteral("1"));
    QCOMPARE(w->CorrectPercent->text(), QStringLiteral("66"));

    // Positions count from 1, so slot 0 is skipped, and slot 4 must be empty because the drill has
    // three words. The blank left no entry: "color" sits in slot 3.
    QCOMPARE(SpellAtmpt.mid(1, 4), (QStringList{"cat", "an", "color", ""}));
    QCOMPARE(FirstTry.mid(1, 4),
             (QStringList{DrillTexts::checkMark(), cross("Ann"), DrillTexts::checkMark(), ""}));
    QCOMPARE(SecondTry.mid(1, 3), (QStringList{"", "", ""}));
    // A word without a saying is entered here as the word itself, whereas TSaying below stays
    // empty for it.
    QCOMPARE(LTSaying.mid(1, 3), (QStringList{"The cat sat on the mat.", "Ann", "What colour is it?"}));
    // This is the drill position of the miss, not its number in the word list. The two are equal
    // here only because the drill order is 1, 2, 3.
    QCOMPARE(RetryTestWord.value(1), 2);

    // The alternate counts as right; the word itself is mastered.
    QCOMPARE(MasteredWords, (QStringList{"cat", "colour"}));

    // The miss is booked in slot 1, the wrong answer beside the right word. Slot 2 stays empty,
    // since neither the blank nor the alternate is a miss.
    QCOMPARE(TIncorrect.value(1), QStringLiteral("an"));
    QCOMPARE(TWord.value(1), QStringLiteral("Ann"));
    QCOMPARE(TFullWord.value(1), QStringLiteral("Ann"));
    QCOMPARE(TAltWord.value(1), QString());
    QCOMPARE(TSaying.value(1), QString());
    QCOMPARE(TEntireLine.value(1), QStringLiteral("an") + QChar(17) + QStringLiteral("Ann") + QChar(17));
    QCOMPARE(TWord.value(2), QString());
    for (const QStringList *list : {&TIncorrect, &TWord, &TAltWord, &TFullWord, &TSaying, &TEntireLine})
        QCOMPARE(list->size(), 51);

    // The verdict says "Drill Completed"; the bookkeeping it runs last sets the window idle.
    QCOMPARE(w->Status->text(), QStringLiteral("Status : Idle"));
    QVERIFY(w->SpellAttempt->isReadOnly());
    QVERIFY(Submitted); // nothing awaited until the window is reset
    QCOMPARE(stater, 1);
    QCOMPARE(w->Timer2->Mode(), 1);
    QCOMPARE(w->Timer2->Period(), 300);
}

// Each row lists the score after each answer. A miss on the first word gives 0, 50, 66; a miss on
// the last gives 100, 100, 66: the same end by another path.
void TstDrill::scores_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QVector<int>>("percents");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("1 of 3") << QStringList{"cat", "x", "x"} << QVector<int>{100, 50, 33}
                            << "We'll need to do that again so you can get better at this.";
    QTest::newRow("2 of 3") << QStringList{"cat", "Ann", "x"} << QVector<int>{100, 100, 66}
                            << "We'll need to do that again so you can get better at this.";
    QTest::newRow("right, wrong, right") << QStringList{"cat", "x", "colour"} << QVector<int>{100, 50, 66}
                                         << "We'll need to do that again so you can get better at this.";
    // The odd capitals pass because case is ignored unless CaseSensitive is set.
    QTest::newRow("all right") << QStringList{"CAT", "ann", "Colour"} << QVector<int>{100, 100, 100}
                               << "Excellent! You aced the drill!";
    QTest::newRow("miss on the first word") << QStringList{"dog", "Ann", "colour"} << QVector<int>{0, 50, 66}
                                            << "We'll need to do that again so you can get better at this.";
}

// Percentage is overwritten by each answer, so it is collected after each submit; LTPercent is
// compared only at the end, with the last of these values.
void TstDrill::scores()
{
    QFETCH(QStringList, answers);
    QFETCH(QVector<int>, percents);
    QFETCH(QString, phrase);
    Talkative = false;
    DRetry = true; // straight to the verdict
    QVERIFY(startDrill(3, {1, 2, 3}));
    QVector<int> got;
    for (const QString &answer : answers) {
        QVERIFY(submit(answer));
        got << Percentage;
    }
    QCOMPARE(got, percents);
    QCOMPARE(LTPercent, percents.last());
    // A question here would leave the step waiting, as no AutoAnswer stands by in this test.
    QVERIFY(!RetryModal::exists());
    QCOMPARE(spoken().last(), phrase); // talkative off: no summary
}

// With case checked, the alternate is held to its own capitals: "Lutetia" passes and "lutetia"
// fails.
void TstDrill::caseInDrill_data()
{
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("right");
    QTest::newRow("case ignored") << false << "paris" << true;
    QTest::newRow("case counts, wrong case") << true << "paris" << false;
    QTest::newRow("case counts, right case") << true << "Paris" << true;
    QTest::newRow("case counts, alternate in its own case") << true << "Lutetia" << true;
    QTest::newRow("case counts, alternate in small letters") << true << "lutetia" << false;
}

void TstDrill::caseInDrill()
{
    QFETCH(bool, caseSensitive);
    QFETCH(QString, answer);
    QFETCH(bool, right);
    loadWords({{"Paris", "Lutetia", ""}});
    CaseSensitive = caseSensitive;
    Talkative = false;
    DRetry = true;
    QVERIFY(startDrill(1, {1}));
    QVERIFY(submit(answer));
    QCOMPARE(Correct, right ? 1 : 0);
    // Mastery is booked under the main spelling even when the alternate was typed: "Lutetia"
    // enters "Paris".
    QCOMPARE(MasteredWords, right ? QStringList{"Paris"} : QStringList());
    QCOMPARE(FirstTry.value(1), right ? DrillTexts::checkMark() : cross("Paris/Lutetia"));
}

// A right retry earns half a word: (2 + 1 / 2) * 100 / 3 is 83.3, cut to 83, which also earns a
// better phrase than 66. A second miss adds nothing.
void TstDrill::retryPass_data()
{
    QTest::addColumn<QString>("retryAnswer");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("right: half credit")
        << "ann" << 83 << DrillTexts::checkMark()
        << QStringList{"<praise>", "Pretty good. Keep working on it.", "For 3 words, you got 2 correct.",
                       "You also got 1 correct on re-try for half credit.",
                       "That gives you a score of 83 percent."};
    QTest::newRow("wrong: no credit")
        << "anne" << 66 << "X"
        << QStringList{"<reproach>",
                       "The correct spelling of Ann",
                       "is",
                       "capital eh",
                       "n",
                       "n",
                       "Ann",
                       "We'll need to do that again so you can get better at this.",
                       "For 3 words, you got 2 correct.",
                       "That gives you a score of 66 percent."};
}

// Checks two steps apart: the last first-pass answer, which runs on through the Yes to the
// presentation of the retry word, and the retry answer, which ends in the verdict.
void TstDrill::retryPass()
{
    QFETCH(QString, retryAnswer);
    QFETCH(int, percent);
    QFETCH(QString, mark);
    QFETCH(QStringList, tail);
    MainWindow *w = MainWindow::shared();
    AutoAnswer yes(true);
    QVERIFY(startDrill(3, {1, 2, 3}));
    QVERIFY(submit("cat"));
    QVERIFY(submit("an"));
    engine()->clearTranscript();
    QVERIFY(submit("colour"));

    // The question, then the first retry word is presented.
    QVERIFY(Retry);
    QCOMPARE(RetryCounter, 1);
    QVERIFY(!Submitted);
    QCOMPARE(w->Status->text(), QStringLiteral("Status : Retrying Word 1 of 1"));
    const QStringList question = {
        "<praise>",
        "It can also be spelled, ",
        "c",
        "o",
        "l",
        "o",
        "r",
        "You finished the drill, but you misspelled a word.",
        "Would you like to re-try the word you missed for a chance at a better score?",
        "Turrific!",
        "Concentrate, and try to remember, how I spelled it to you earlier.",
        "Ready?",
        "spell, Ann",
    };
    QCOMPARE(spoken(), question);

    engine()->clearTranscript();
    QVERIFY(submit(retryAnswer));
    QCOMPARE(spoken(), tail);
    // Indexed by retry number, unlike SecondTry: Ann is the first retry but the second drill
    // position.
    QCOMPARE(RetrySpellAtmpt.value(1), retryAnswer);
    QCOMPARE(SecondTry.value(2), mark); // by drill position
    QCOMPARE(SecondTry.value(1), QString());
    QCOMPARE(RetriedCorrect, mark == "X" ? 0 : 1);
    QCOMPARE(Percentage, percent);
    QCOMPARE(LTPercent, percent);
    QCOMPARE(w->RetriedCounter->text(), mark == "X" ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(FirstTry.value(2), cross("Ann"));               // the first try stays as it was
    QCOMPARE(MasteredWords, (QStringList{"cat", "colour"})); // retries master nothing
}

// A blank in the retry pass costs nothing: the same word stays open and gets no mark. Two misses
// are needed so that a second retry word can follow the first.
void TstDrill::blankRetryAnswer()
{
    AutoAnswer yes(true);
    Talkative = false;
    QVERIFY(startDrill(2, {1, 2}));
    QVERIFY(submit("x"));
    QVERIFY(submit("y"));
    QCOMPARE(RetryCounter, 1);
    engine()->clearTranscript();
    QVERIFY(submit(" "));
    QCOMPARE(spoken(), QStringList{"It wouldn't hurt to at least try."});
    QCOMPARE(RetryCounter, 1);
    QVERIFY(!Submitted);
    QCOMPARE(SecondTry.value(1), QString());
    // Both misses are asked, in the order they were missed.
    engine()->clearTranscript();
    QVERIFY(submit("cat"));
    QCOMPARE(RetryCounter, 2);
    QCOMPARE(spoken().last(), QStringLiteral("spell, Ann"));
    QVERIFY(submit("Ann"));
    QCOMPARE(RetriedCorrect, 2);
    QCOMPARE(Percentage, 50); // (0 + 2 / 2) * 100 / 2
    QCOMPARE(LTPercent, 50);
}

// The rows 70 and 69 sit on either side of the line where the phrase turns to doing it again and
// the owl goes from 3 to 1. Talkative off drops the summary but keeps the phrase.
void TstDrill::verdict_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("retried");
    QTest::addColumn<bool>("talkative");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("owl");
    QTest::newRow("100") << 100 << 0 << true
                         << QStringList{"Excellent! You aced the drill!", "For 10 words, you got 7 correct.",
                                        "That gives you a score of 100 percent."}
                         << 3;
    // The only row with a retried word, and so the only one with the re-try sentence.
    QTest::newRow("95") << 95 << 1 << true
                        << QStringList{"Great jawb! You are achieving mastery.",
                                       "For 10 words, you got 7 correct.",
                                       "You also got 1 correct on re-try for half credit.",
                                       "That gives you a score of 95 percent."}
                        << 3;
    QTest::newRow("85, quiet") << 85 << 0 << false << QStringList{"Good jawb! You are well on your way."}
                               << 3;
    QTest::newRow("70") << 70 << 0 << true
                        << QStringList{"Pretty good. Keep working on it.", "For 10 words, you got 7 correct.",
                                       "That gives you a score of 70 percent."}
                        << 3;
    QTest::newRow("69, quiet") << 69 << 0 << false
                               << QStringList{"We'll need to do that again so you can get better at this."}
                               << 1;
}

// Correct stays at 7 of 10 while Percentage changes by row, so the summary must take both from the
// globals as they stand: the first row says 7 correct and 100 percent.
void TstDrill::verdict()
{
    QFETCH(int, percent);
    QFETCH(int, retried);
    QFETCH(bool, talkative);
    QFETCH(QStringList, said);
    QFETCH(int, owl);
    MainWindow *w = MainWindow::shared();
    Talkative = talkative;
    NumWrds = 10;
    Correct = 7;
    RetriedCorrect = retried;
    Percentage = percent;
    // Starts at 1, so a 3 afterwards can only come from the verdict.
    OwlMode = 1;
    test = true;
    VerdictDue = true; // the first pass's last answer has been judged
    QVERIFY(onFiber([] { Threader->EndTestSound(); }));
    QCOMPARE(spoken(), said);
    QCOMPARE(LTPercent, percent);
    QCOMPARE(OwlMode, owl);
    // The verdict says "Drill Completed"; the bookkeeping it runs last sets the window idle.
    QCOMPARE(w->Status->text(), QStringLiteral("Status : Idle"));
    QCOMPARE(stater, 1); // the hand-over is armed, talkative or not
    QCOMPARE(w->Timer2->Mode(), 1);
}

// With test false the verdict must leave no trace: no speech, no new LTPercent and no hand-over
// through stater and Timer2.
void TstDrill::verdictStoppedBefore()
{
    MainWindow *w = MainWindow::shared();
    Percentage = 90;
    // Differs from Percentage, so that copying the score over would show.
    LTPercent = 12;
    test = false;
    w->Timer2->setMode(0);
    QVERIFY(onFiber([] { Threader->EndTestSound(); }));
    QCOMPARE(spoken(), QStringList());
    QCOMPARE(LTPercent, 12);
    QCOMPARE(stater, 0);
    QCOMPARE(w->Timer2->Mode(), 0);
}

// Fills the 50 slots, then misses one word twice. Each miss enters at slot 1 and pushes the others
// down, so old1 ends in slot 3, old48 in slot 50, and old49 and old50 drop out. Repeated misses
// are kept as separate entries, the newest first.
void TstDrill::troublersKeepFifty()
{
    for (int i = 1; i <= 50; ++i) {
        TWord[i] = QStringLiteral("old%1").arg(i);
        TFullWord[i] = TWord[i];
        TEntireLine[i] = QStringLiteral("o") + QChar(17) + TWord[i] + QChar(17);
    }
    Talkative = false;
    DRetry = true;
    QVERIFY(startDrill(2, {2, 2})); // a word may come twice in a drill
    QVERIFY(submit("an"));
    QVERIFY(submit("ane"));
    QCOMPARE(TWord.value(1), QStringLiteral("Ann"));
    QCOMPARE(TIncorrect.value(1), QStringLiteral("ane"));
    QCOMPARE(TWord.value(2), QStringLiteral("Ann"));
    QCOMPARE(TIncorrect.value(2), QStringLiteral("an"));
    QCOMPARE(TWord.value(3), QStringLiteral("old1"));
    QCOMPARE(TWord.value(50), QStringLiteral("old48"));
    for (const QStringList *list : {&TIncorrect, &TWord, &TAltWord, &TFullWord, &TSaying, &TEntireLine}) {
        QCOMPARE(list->size(), 51);
        // An insertion at slot 0 instead of 1 would keep the size right and show up only here.
        QCOMPARE(list->value(0), QString());
    }
    QVERIFY(!TWord.contains(QStringLiteral("old49")));
}

void TstDrill::startButtonAfterStep_data()
{
    QTest::addColumn<bool>("noCancel");
    QTest::newRow("pupils may stop") << false;
    QTest::newRow("pupils may not stop") << true;
}

// The Start button also stops a drill, so a step that enabled it again under NoCancelTest would
// give pupils a way out. It is checked once a word is presented and again after an answer.
void TstDrill::startButtonAfterStep()
{
    QFETCH(bool, noCancel);
    MainWindow *w = MainWindow::shared();
    NoCancelTest = noCancel;
    w->StartTestButton->setEnabled(!noCancel);
    Talkative = false;
    QVERIFY(startDrill(2, {1, 2}));
    QCOMPARE(w->StartTestButton->isEnabled(), !noCancel);
    QVERIFY(submit("cat"));
    QCOMPARE(w->StartTestButton->isEnabled(), !noCancel);
}

void TstDrill::previewDeclined()
{
    AutoAnswer no(false);
    PreviewWordList = true;
    QVERIFY(startDrill(3, {1, 2, 3}));
    QCOMPARE(no.questions, QStringList{"Would you like to first take a look at the words you will spell?"});
    QCOMPARE(spoken(), (QStringList{"Would you like to first take a look at the words you will spell?",
                                    "Okay.", "Ready?", "spell, The cat sat on the mat."}));
    QVERIFY(PreviewWordsDone);
    QVERIFY(!Retry);
    // The first drill word is up: the declined preview has used none of the drill's positions.
    QCOMPARE(Counter, 1);
    // The preview is offered once per drill.
    engine()->clearTranscript();
    QVERIFY(submit("cat"));
    QVERIFY(!spoken().contains("Okay."));
}

// Word 3 comes twice in the order 3, 1, 3, 2, which tells a preview by position from one by
// distinct word: four sentences are due, not three.
void TstDrill::previewShowsEveryPosition()
{
    AutoAnswer yes(true);
    PreviewWordList = true;
    Talkative = false;
    QVERIFY(startDrill(4, {3, 1, 3, 2}));
    QStringList said = spoken();
    QCOMPARE(said.value(0),
             QStringLiteral("Would you like to first take a look at the words you will spell?"));
    QCOMPARE(said.value(1), QStringLiteral("Okay, here R the 4 words you will need to spell."));
    // Entries 2 to 5 are the previewed words. They are sorted so that the check does not depend on
    // the order in which they were shown.
    QStringList previewed = said.mid(2, 4);
    previewed.sort();
    // Each drill position once (a word twice in the drill is previewed twice); main spelling only.
    QCOMPARE(previewed,
             (QStringList{"Ann", "The cat sat on the mat.", "What colour is it?", "What colour is it?"}));
    // The drill then opens with its own first position, word 3, whichever word was previewed last.
    QCOMPARE(said.mid(6), (QStringList{"Ready?", "spell, What colour is it?"}));
    QVERIFY(!Retry); // cleared after the Yes, so the drill is not a retry pass
    QVERIFY(PreviewWordsDone);
    QCOMPARE(Unique.mid(1, 4), (QVector<int>{3, 1, 3, 2})); // the drill order is untouched
}

QV_TEST_MAIN(TstDrill)
#include "tst_drill.moc"
