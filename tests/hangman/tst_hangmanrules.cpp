// The hangman rules that need no window: shown words, reveals, used letters, averages, the
// commentary's sentences, the owl's poke area and the word pick.
#include <QtTest>

#include "hangman/hangmanrules.h"
#include "platform/ticks.h"
#include "testenv.h"

using namespace HangmanRules;

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once for
// every row in it. Columns are fetched by name and type, so a column and its QFETCH must be
// changed together.
class TestHangmanRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shownWord_data();
    void shownWord();
    void revealEveryOccurrence_data();
    void revealEveryOccurrence();
    void usedLettersStaySorted_data();
    void usedLettersStaySorted();
    void average_data();
    void average();
    void lengthSentence_data();
    void lengthSentence();
    void categorySentence_data();
    void categorySentence();
    void letterSentences();
    void figurePartsInOrder();
    void pokeArea_data();
    void pokeArea();
    void windowTop_data();
    void windowTop();
    void letterKeys_data();
    void letterKeys();
    void pickCoversEveryWord();
};

void TestHangmanRules::shownWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("shown");
    // A space stays visible, so the pupil sees where one word ends and the next begins.
    QTest::newRow("blank") << "ice cream" << "--- -----";
    QTest::newRow("apostrophe") << "don't" << "---'-";
    QTest::newRow("typographic apostrophes") << QString::fromUtf8("rock’n’roll") << "----'-'----";
    QTest::newRow("period") << "Mr." << "--.";
    // Hidden letters are drawn as hyphens too, so a real hyphen cannot be told from a letter:
    // "x-ray" shows five equal signs.
    QTest::newRow("hyphen is hidden") << "x-ray" << "-----";
    QTest::newRow("empty") << "" << "";
}

void TestHangmanRules::shownWord()
{
    QFETCH(QString, word);
    QFETCH(QString, shown);
    // The slot has the same name as the function it tests and would be found first inside the
    // class, so the namespace must be spelled out.
    QCOMPARE(HangmanRules::shownWord(word), shown);
}

void TestHangmanRules::revealEveryOccurrence_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("guess");
    QTest::addColumn<QString>("result");
    // The guess matches in either case and is written as a capital, so "a" opens positions 2, 4
    // and 6 of "Banana" as A.
    QTest::newRow("Banana a") << "Banana" << "------" << "a" << "-A-A-A";
    // The result builds on the shown text passed in, so the letters opened by earlier guesses
    // remain.
    QTest::newRow("Banana then N") << "Banana" << "-A-A-A" << "N" << "-ANANA";
    QTest::newRow("capital in word") << "Banana" << "-ANANA" << "B" << "BANANA";
    QTest::newRow("keeps punctuation") << "don't" << "---'-" << "T" << "---'T";
    // A miss returns the shown text as it was, with its space in place.
    QTest::newRow("miss changes nothing") << "ice cream" << "--- -----" << "z" << "--- -----";
}

void TestHangmanRules::revealEveryOccurrence()
{
    QFETCH(QString, word);
    QFETCH(QString, shown);
    QFETCH(QString, guess);
    QFETCH(QString, result);
    QCOMPARE(reveal(word, shown, guess), result);
}

void TestHangmanRules::usedLettersStaySorted_data()
{
    QTest::addColumn<QStringList>("guesses");
    QTest::addColumn<QStringList>("lists");
    QTest::newRow("T E A") << QStringList{"T", "E", "A"} << QStringList{"T", "ET", "AET"};
    QTest::newRow("A N") << QStringList{"A", "N"} << QStringList{"A", "AN"};
    QTest::newRow("Z then A then M") << QStringList{"Z", "A", "M"} << QStringList{"Z", "AZ", "AMZ"};
}

void TestHangmanRules::usedLettersStaySorted()
{
    QFETCH(QStringList, guesses);
    QFETCH(QStringList, lists);
    // The list is carried from guess to guess, so every step adds to the result of the one before.
    QString used;
    for (int i = 0; i < guesses.size(); ++i) {
        used = addToUsedList(used, guesses.at(i));
        // Comparing after each guess shows that the list is sorted at every step: T, then ET, then
        // AET.
        QCOMPARE(used, lists.at(i));
    }
}

void TestHangmanRules::average_data()
{
    QTest::addColumn<int>("wins");
    QTest::addColumn<int>("losses");
    QTest::addColumn<int>("percent");
    // With no games played there is nothing to divide by, and the average is 0.
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("1-0") << 1 << 0 << 100;
    // 2 wins in 3 games are 66.67 percent, and the fraction is dropped rather than rounded to 67.
    QTest::newRow("2-1 truncated") << 2 << 1 << 66;
    QTest::newRow("1-2") << 1 << 2 << 33;
    QTest::newRow("0-3") << 0 << 3 << 0;
}

void TestHangmanRules::average()
{
    QFETCH(int, wins);
    QFETCH(int, losses);
    QFETCH(int, percent);
    QCOMPARE(HangmanRules::average(wins, losses), percent);
}

void TestHangmanRules::lengthSentence_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("don't") << "don't" << "Guess this 4 letter word.";
    QTest::newRow("o'clock") << "o'clock" << "Guess this 6 letter word.";
    // Nine characters with two apostrophes give 8, not 7: one apostrophe is taken off the length,
    // however many there are here.
    QTest::newRow("o'clock's: one off") << "o'clock's" << "Guess this 8 letter word.";
    QTest::newRow("Mr.") << "Mr." << "Guess this 2 letter word.";
    // A hyphen counts as a letter, which agrees with the five signs shown for this word.
    QTest::newRow("x-ray") << "x-ray" << "Guess this 5 letter word.";
    QTest::newRow("typographic") << QString::fromUtf8("don’t") << "Guess this 4 letter word.";
    QTest::newRow("ice cream") << "ice cream" << "Guess this double word.";
    // Two spaces still give "double word"; the sentence does not count the parts.
    QTest::newRow("rock 'n' roll") << "rock 'n' roll" << "Guess this double word.";
    QTest::newRow("plain") << "banana" << "Guess this 6 letter word.";
}

void TestHangmanRules::lengthSentence()
{
    QFETCH(QString, word);
    QFETCH(QString, sentence);
    QCOMPARE(HangmanRules::lengthSentence(word), sentence);
}

void TestHangmanRules::categorySentence_data()
{
    QTest::addColumn<QString>("testFile");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("sentence");
    // The label "x" must not turn up in the sentence: for these file names the category comes from
    // the name alone.
    QTest::newRow("basic") << "/t/Tests/Unit/1 Basic Words.txt" << "x" << "The category is Basic words.";
    // Neither the case of the name nor that of the extension matters, and the sentence has its own
    // capitals.
    QTest::newRow("intermediate") << "/t/2 intermediate words.TXT" << "x" << "The category is Intermediate words.";
    QTest::newRow("tricky") << "/t/3 Tricky Words.txt" << "x" << "The category is Tricky words.";
    QTest::newRow("difficult") << "/t/4 Difficult Words.txt" << "x" << "The category is Difficult words.";
    QTest::newRow("us states any case") << "/t/us states.txt" << "x" << "The category is U S states.";
    QTest::newRow("other uses the label") << "/t/Animals.txt" << "Animals" << "The category is Animals.";
    // An empty label is put in as it is, which leaves a space before the full stop.
    QTest::newRow("empty label") << "/t/Animals.txt" << "" << "The category is .";
}

void TestHangmanRules::categorySentence()
{
    QFETCH(QString, testFile);
    QFETCH(QString, label);
    QFETCH(QString, sentence);
    // The path is first reduced to the test's display name, and that name decides between a fixed
    // category and the label.
    QCOMPARE(HangmanRules::categorySentence(testDisplayName(testFile), label), sentence);
}

void TestHangmanRules::letterSentences()
{
    // A is respelled "eh" when the guess is right, while N stays a plain letter and the sentence
    // for a wrong guess keeps the A.
    QCOMPARE(rightLetterSentence("A"), QStringLiteral("eh, is in this word."));
    QCOMPARE(rightLetterSentence("N"), QStringLiteral("N, is in this word."));
    QCOMPARE(wrongLetterSentence("A"), QStringLiteral("Sorry, no-A."));
    // A small letter is raised to a capital in the sentence.
    QCOMPARE(wrongLetterSentence("q"), QStringLiteral("Sorry, no-Q."));
    QCOMPARE(alreadyUsedSentence("e"), QStringLiteral("You have already used the letter-E."));
}

void TestHangmanRules::figurePartsInOrder()
{
    const QStringList expected{"NooseLine", "Stickhead", "Stickbody", "StickArmR",
                               "StickArmL", "StickLegR", "StickLegL"};
    // The index counts from zero, so the first miss shows the noose and the seventh the left leg.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(figurePartForMiss(i), expected.at(i));
    // There are seven parts, 0 to 6; an index on either side of them gives an empty name.
    QVERIFY(figurePartForMiss(7).isEmpty());
    QVERIFY(figurePartForMiss(-1).isEmpty());
}

void TestHangmanRules::pokeArea_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("hits");
    // The rows stand on both sides of each edge: x counts from 28 to 94 and y from 15 to 94, ends
    // included.
    QTest::newRow("x 27") << 27 << 50 << false;
    QTest::newRow("x 95") << 95 << 50 << false;
    QTest::newRow("y 14") << 50 << 14 << false;
    QTest::newRow("y 95") << 50 << 95 << false;
    QTest::newRow("28,15") << 28 << 15 << true;
    QTest::newRow("94,94") << 94 << 94 << true;
}

void TestHangmanRules::pokeArea()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, hits);
    QCOMPARE(pokeHits(x, y), hits);
}

void TestHangmanRules::windowTop_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("top");
    // The other two rows fit half the space left by a form 432 high, plus one: (768 - 432) / 2 + 1
    // = 169, and for 481 half of 49 is cut to 24, giving 25. The same sum would give 25 for 480 as
    // well, so 42 marks that height as a case of its own.
    QTest::newRow("480") << 480 << 42;
    QTest::newRow("768") << 768 << 169;
    QTest::newRow("481 truncated") << 481 << 25;
}

void TestHangmanRules::windowTop()
{
    QFETCH(int, screen);
    QFETCH(int, top);
    QCOMPARE(HangmanRules::windowTop(screen), top);
}

void TestHangmanRules::letterKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("letter");
    QTest::newRow("a") << "a" << true;
    QTest::newRow("Z") << "Z" << true;
    QTest::newRow("5") << "5" << false;
    // Return does carry a character, so a key with text is not enough to count as a letter.
    QTest::newRow("Return") << QString(QChar(13)) << false;
    QTest::newRow("accented") << QString::fromUtf8("é") << false;
    QTest::newRow("empty") << "" << false;
}

void TestHangmanRules::letterKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, letter);
    QCOMPARE(isLetterKey(key), letter);
}

void TestHangmanRules::pickCoversEveryWord()
{
    // A fixed seed repeats the same draws on every run, so the bounds below cannot fail by chance
    // now and then.
    Platform::seedRandom(1234);
    // Picks count from 1, so a list of one word can give nothing but 1.
    for (int i = 0; i < 50; ++i)
        QCOMPARE(pickIndex(1), 1);
    // Six places let the picks 1 to 5 serve as indexes directly; place 0 stays unused.
    QVector<int> counts(6, 0);
    const int draws = 6000;
    for (int i = 0; i < draws; ++i) {
        const int k = pickIndex(5);
        // The range is checked before the pick is used as an index into counts.
        QVERIFY2(k >= 1 && k <= 5, qPrintable(QString::number(k)));
        ++counts[k];
    }
    // An even pick gives 6000 / 5 = 1200 draws a word. The margin of 200 is more than six standard
    // deviations (about 31), so a failure points to an uneven pick.
    for (int k = 1; k <= 5; ++k)
        QVERIFY2(counts[k] > 1000 && counts[k] < 1400, qPrintable(QString("word %1 came %2 times").arg(k).arg(counts[k])));
    // An empty list gives 0, which is no word's number.
    QCOMPARE(pickIndex(0), 0);
}

QV_TEST_MAIN(TestHangmanRules)
#include "tst_hangmanrules.moc"
