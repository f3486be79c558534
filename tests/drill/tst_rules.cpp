// Judging rules of the drill: spelling comparison, mastered words, letter names, scores and
// verdict bands.
#include "drill/drilltexts.h"
#include "platform/ticks.h"
#include "testenv.h"

#include <QSet>

// Calls the drill's judging and wording functions directly, with no window, speech or running
// drill. Except for phrasePicks, each test is a pair: the _data method fills a table and Qt runs
// the method of the same name once per row. phrasePicks draws from a seeded random generator
// instead and compares the sets of phrases that came up.
class TstRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compare_data();
    void compare();
    void mastered_data();
    void mastered();
    void letterNames_data();
    void letterNames();
    void score_data();
    void score();
    void verdict_data();
    void verdict();
    void phrasePicks();
};

// The rows cross two independent rules: letter case counts only when caseSensitive is set, while
// apostrophe forms are treated alike under either setting.
void TstRules::compare_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("match");
    // U+2019, the closing single quote; the rows with U+2018 use the opening one, which must fold
    // to the same apostrophe.
    const QString curly(QChar(0x2019));
    QTest::newRow("same word") << "Paris"
                               << "Paris" << true << true;
    QTest::newRow("case ignored") << "paris"
                                  << "Paris" << false << true;
    QTest::newRow("case counts") << "paris"
                                 << "Paris" << true << false;
    QTest::newRow("case counts, all caps") << "PARIS"
                                           << "Paris" << true << false;
    QTest::newRow("different word") << "pairs"
                                    << "Paris" << false << false;
    // This row and the next fail a comparison that stops at the end of the shorter string: "Par"
    // and "Pariss" both agree with "Paris" that far.
    QTest::newRow("prefix, case counts") << "Par"
                                         << "Paris" << true << false;
    QTest::newRow("longer, case counts") << "Pariss"
                                         << "Paris" << true << false;
    QTest::newRow("curly attempt, plain target") << "o" + curly + "clock"
                                                 << "o'clock" << true << true;
    QTest::newRow("plain attempt, curly target") << "o'clock"
                                                 << "o" + curly + "clock" << false << true;
    QTest::newRow("both apostrophes folded") << "rock" + curly + "n" + curly + "roll"
                                             << "rock'n'roll" << false << true;
    QTest::newRow("plain attempt, two curly in the target") << "rock'n'roll"
                                                            << "rock" + curly + "n" + curly + "roll" << true << true;
    QTest::newRow("opening quote as apostrophe") << "'til"
                                                 << QString(QChar(0x2018)) + "til" << true << true;
    // Neither side has the plain apostrophe, so folding only one of the two strings to it would
    // not make them match.
    QTest::newRow("opening and closing mixed")
        << QString(QChar(0x2018)) + "til" << curly + "til" << true << true;
    QTest::newRow("apostrophe is not a blank") << "o clock"
                                               << "o" + curly + "clock" << false << false;
    // Mixed forms in one word: the first apostrophe needs folding, the second is already plain and
    // must stay so.
    QTest::newRow("first apostrophes folded, second alike") << "rock" + curly + "n'roll"
                                                            << "rock'n'roll" << true << true;
    // A word without an alternate spelling has an empty one, which must not accept what the pupil
    // typed.
    QTest::newRow("non-empty vs empty alternate") << "colour"
                                                  << "" << false << false;
    QTest::newRow("non-empty vs empty alternate, case counts") << "colour"
                                                               << "" << true << false;
    // Ignoring case has to reach beyond ASCII: É and é count as the same letter here, and as
    // different ones in the next row.
    QTest::newRow("accented, case ignored")
        << QString::fromUtf8("CAFÉ") << QString::fromUtf8("café") << false << true;
    QTest::newRow("accented, case counts")
        << QString::fromUtf8("CAFÉ") << QString::fromUtf8("café") << true << false;
}

void TstRules::compare()
{
    QFETCH(QString, attempt);
    QFETCH(QString, target);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, match);
    // Copies taken before the call show that apostrophes and case are not folded in the caller's
    // own strings.
    const QString attemptBefore = attempt, targetBefore = target;
    QCOMPARE(DrillRules::spellingMatches(attempt, target, caseSensitive), match);
    QCOMPARE(attempt, attemptBefore);
    QCOMPARE(target, targetBefore);
}

// The added column is the function's return value: true only when the list grew.
void TstRules::mastered_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("added");
    QTest::newRow("first word becomes entry 0") << QStringList() << "Paris" << QStringList{"Paris"} << true;
    QTest::newRow("appended at the end") << QStringList{"cat"} << "dog" << QStringList{"cat", "dog"} << true;
    // Duplicates are found without regard to case, and the later form does not replace the
    // earlier: "paris" stays although "Paris" came.
    QTest::newRow("present in other case: first form stays")
        << QStringList{"paris", "dog"} << "Paris" << QStringList{"paris", "dog"} << false;
    QTest::newRow("empty word never added") << QStringList{"cat"} << "" << QStringList{"cat"} << false;
    QTest::newRow("empty word, empty list") << QStringList() << "" << QStringList() << false;
}

void TstRules::mastered()
{
    QFETCH(QStringList, before);
    QFETCH(QString, word);
    QFETCH(QStringList, after);
    QFETCH(bool, added);
    // The list is changed in place, so after this call before holds the result that the next line
    // compares.
    QCOMPARE(DrillRules::addMastered(before, word), added);
    QCOMPARE(before, after);
}

void TstRules::letterNames_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("names");
    // A capital gets the word "capital" before its letter's name, and the letter a is named "eh",
    // so A becomes "capital eh".
    QTest::newRow("Ann") << "Ann" << QStringList{"capital eh", "n", "n"};
    QTest::newRow("ice-cream") << "ice-cream" << QStringList{"i", "c", "e", "dash", "c", "r", "e", "eh", "m"};
    QTest::newRow("o'clock") << "o'clock" << QStringList{"o", "apostrophe", "c", "l", "o", "c", "k"};
    QTest::newRow("New York") << "New York"
                              << QStringList{"capital N", "e", "w", "space", "capital Y", "o", "r", "k"};
    QTest::newRow("yes") << "yes" << QStringList{"y", "e", "s"};
    // Only the plain apostrophe has a spoken name. Unlike the spelling comparison, naming does not
    // fold the typographic one.
    QTest::newRow("typographic apostrophe spoken as itself")
        << QString("o") + QChar(0x2019) + "k" << QStringList{"o", QString(QChar(0x2019)), "k"};
    // An accented capital comes back unchanged, without "capital" before it.
    QTest::newRow("digits and accents as themselves")
        << QString::fromUtf8("2É") << QStringList{"2", QString::fromUtf8("É")};
}

void TstRules::letterNames()
{
    QFETCH(QString, word);
    QFETCH(QStringList, names);
    QStringList got;
    // Names are gathered one character at a time, so the comparison below also checks their order
    // and number.
    for (QChar c : word)
        got << DrillTexts::letterName(c);
    QCOMPARE(got, names);
}

// Percentages are cut, not rounded: 2 of 3 is 66.7 and gives 66.
void TstRules::score_data()
{
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("retried");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("percent");
    QTest::newRow("1 of 3") << 1 << 0 << 3 << 33;
    QTest::newRow("2 of 3") << 2 << 0 << 3 << 66;
    QTest::newRow("1 of 1") << 1 << 0 << 1 << 100;
    QTest::newRow("1 of 2") << 1 << 0 << 2 << 50;
    QTest::newRow("miss on first word") << 0 << 0 << 1 << 0;
    // A word got right on the retry counts half: 7 + 3 / 2 = 8.5 of 10 gives 85.
    QTest::newRow("7 + 3 retried of 10") << 7 << 3 << 10 << 85;
    // 8.5 of 15 is 56.7, cut to 56; halving 1 in whole numbers first would lose the half and give
    // 53.
    QTest::newRow("8 + 1 retried of 15") << 8 << 1 << 15 << 56;
    QTest::newRow("19 + 1 retried of 20 stays below 100") << 19 << 1 << 20 << 97;
    // A counter of zero must give 0 rather than divide by it.
    QTest::newRow("no words") << 0 << 0 << 0 << 0;
}

void TstRules::score()
{
    QFETCH(int, correct);
    QFETCH(int, retried);
    QFETCH(int, counter);
    QFETCH(int, percent);
    QCOMPARE(DrillTexts::scorePercent(correct, retried, counter), percent);
}

// Rows sit on both sides of each limit: band 1 is 100 alone, band 2 starts at 95, band 3 at 85,
// band 4 at 70, and lower scores fall in band 5. With 19 right and 1 retried of 20, the score of
// 97 lands in band 2.
void TstRules::verdict_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("phrase");
    const QString b1 = "Excellent! You aced the drill!";
    // Phrases are compared letter for letter, so the spelling "jawb" is part of what is expected.
    const QString b2 = "Great jawb! You are achieving mastery.";
    const QString b3 = "Good jawb! You are well on your way.";
    const QString b4 = "Pretty good. Keep working on it.";
    const QString b5 = "We'll need to do that again so you can get better at this.";
    QTest::newRow("100") << 100 << 1 << b1;
    QTest::newRow("99") << 99 << 2 << b2;
    QTest::newRow("95") << 95 << 2 << b2;
    QTest::newRow("94") << 94 << 3 << b3;
    QTest::newRow("85") << 85 << 3 << b3;
    QTest::newRow("84") << 84 << 4 << b4;
    QTest::newRow("70") << 70 << 4 << b4;
    QTest::newRow("69") << 69 << 5 << b5;
    QTest::newRow("0") << 0 << 5 << b5;
}

void TstRules::verdict()
{
    QFETCH(int, percent);
    QFETCH(int, band);
    QFETCH(QString, phrase);
    QCOMPARE(DrillTexts::verdictBand(percent), band);
    // The phrase is looked up by the row's band, not by the computed one, so this line tests the
    // phrase table alone.
    QCOMPARE(DrillTexts::verdictPhrase(band), phrase);
}

void TstRules::phrasePicks()
{
    // Over many draws every phrase of each table is heard, and nothing else.
    Platform::seedRandom(7);
    QSet<QString> praises, reproaches;
    // With even draws, the chance that one of twelve phrases never comes up in 2000 is negligible,
    // and the fixed seed keeps the outcome from varying between runs.
    for (int i = 0; i < 2000; ++i) {
        // Each pick is given the count of its own table; a count too small would leave a phrase
        // out of the set for good.
        praises.insert(DrillTexts::praise(DrillTexts::pick(DrillTexts::PraiseCount)));
        reproaches.insert(DrillTexts::reproach(DrillTexts::pick(DrillTexts::ReproachCount)));
    }
    // Entries that differ only in case or punctuation, such as "That's correct!" and "that's
    // correct", are separate phrases; the set holds twelve.
    const QSet<QString> expectedPraise{"Terrific!",    "Great!",          "Good going!",    "Splendid!",
                                       "you got it!",  "That's correct!", "Fabulous",       "sensational!",
                                       "that's right", "correct",         "that's correct", "right"};
    // The trailing comma and blank in two of these belong to the phrase and must match too.
    const QSet<QString> expectedReproach{"not quite.", "sorry!", "That's not quite right.", "Good try, but, ",
                                         "no, "};
    QCOMPARE(praises, expectedPraise);
    QCOMPARE(reproaches, expectedReproach);
}

QV_TEST_MAIN(TstRules)
#include "tst_rules.moc"
