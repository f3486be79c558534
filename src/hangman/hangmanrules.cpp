/*
 * Supplies the hangman game's decisions as plain functions that keep no state of their own: which
 * part a miss shows, how a word is masked and uncovered, how the score is averaged and what the
 * owl says. A game starts from shownWord, and a right guess feeds the current display back through
 * reveal, so the display string itself carries the progress. The used letters work the same way:
 * addToUsedList takes the old list and returns the new one.
 */
#include "hangman/hangmanrules.h"

#include <QFileInfo>
#include <QStringList>

#include "platform/ticks.h"

namespace HangmanRules
{

QString figurePartForMiss(int wrongCountBefore)
{
    // Indexed by the misses counted before this one, so the first miss (0) gives NooseLine and the
    // seventh (6) StickLegL.
    static const char *const parts[FigureParts] = {"NooseLine", "Stickhead", "Stickbody", "StickArmR",
                                                   "StickArmL", "StickLegR", "StickLegL"};
    if (wrongCountBefore < 0 || wrongCountBefore >= FigureParts)
        return {};
    return QString::fromLatin1(parts[wrongCountBefore]);
}

QString shownWord(const QString &word)
{
    QString shown;
    shown.reserve(word.size());
    for (const QChar c : word) {
        if (c == QLatin1Char(' '))
            shown += QLatin1Char(' ');
        else if (c == QLatin1Char('\'') || c == TypographicApostrophe)
            shown += QLatin1Char('\'');
        else if (c == QLatin1Char('.'))
            shown += QLatin1Char('.');
        else
            shown += QLatin1Char('-');
    }
    return shown;
}

QString reveal(const QString &word, const QString &shown, const QString &guess)
{
    const QString upper = guess.toUpper();
    QString result;
    result.reserve(word.size());
    for (int i = 0; i < word.size(); ++i) {
        // Whole strings are compared, so a guess of more than one character matches nothing. With
        // word banana, shown ------ and guess a, the result is -A-A-A.
        if (QString(word.at(i)).compare(upper, Qt::CaseInsensitive) == 0)
            result += upper;
        else if (i < shown.size())
            result += shown.at(i);
        else
            result += QLatin1Char('-'); // a display shorter than the word hides the rest
    }
    return result;
}

QString addToUsedList(const QString &used, const QString &letter)
{
    if (letter.isEmpty())
        return used.toUpper();
    if (used.isEmpty())
        return letter.toUpper();
    const QChar c = letter.at(0);
    QString result = used;
    int at = result.size();
    for (int i = 0; i < result.size(); ++i) {
        // Stops at the first greater code: D into ACF stops at F and gives ACDF, while a letter
        // above the rest keeps the end position. The letter is compared as passed, so callers hand
        // over a capital; a small letter's code lies behind the capitals.
        if (result.at(i).unicode() > c.unicode()) {
            at = i;
            break;
        }
    }
    result.insert(at, c);
    return result.toUpper();
}

int average(int wins, int losses)
{
    if (wins + losses == 0)
        return 0;
    // 2 wins and 1 loss give 66.67, cut to 66.
    return int(double(wins) * 100.0 / double(wins + losses));
}

int pickIndex(int n)
{
    if (n < 1)
        return 0;
    // The draw runs from 0 up to but not including 1: with n = 5 a draw of 0.99 gives 4 here and 5
    // after the shift to a 1-based index.
    const int i = int(Platform::random().generateDouble() * n);
    return qBound(1, i + 1, n);
}

bool isLetterKey(const QString &key)
{
    if (key.isEmpty())
        return false;
    const ushort code = key.at(0).unicode();
    return (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
}

QString testDisplayName(const QString &testFile)
{
    QString name = QFileInfo(testFile).fileName();
    if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString categorySentence(const QString &displayName, const QString &categoryLabel)
{
    static const struct {
        const char *name;
        const char *sentence;
    } known[] = {{"1 Basic Words", "The category is Basic words."},
                 {"2 Intermediate Words", "The category is Intermediate words."},
                 {"3 Tricky Words", "The category is Tricky words."},
                 {"4 Difficult Words", "The category is Difficult words."},
                 {"US States", "The category is U S states."}};
    for (const auto &k : known) {
        if (displayName.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(k.sentence);
    }
    return QStringLiteral("The category is ") + categoryLabel + QStringLiteral(".");
}

QString lengthSentence(const QString &word)
{
    if (word.contains(QLatin1Char(' ')))
        return QStringLiteral("Guess this double word.");
    int count = int(word.size());
    // The mark is not a letter to guess: don't has 5 characters and is announced as 4.
    if (word.contains(QLatin1Char('\'')) || word.contains(TypographicApostrophe) || word.contains(QLatin1Char('.')))
        count -= 1;
    return QStringLiteral("Guess this ") + QString::number(count) + QStringLiteral(" letter word.");
}

QString rightLetterSentence(const QString &guess)
{
    if (guess == QLatin1String("A"))
        return QStringLiteral("eh, is in this word.");
    return guess + QStringLiteral(", is in this word.");
}

QString wrongLetterSentence(const QString &guess)
{
    return QStringLiteral("Sorry, no-") + guess.toUpper() + QStringLiteral(".");
}

QString alreadyUsedSentence(const QString &letter)
{
    return QStringLiteral("You have already used the letter-") + letter.toUpper() + QStringLiteral(".");
}

QString pokeAnswer(int n)
{
    // The order matters: the window draws 0 to 4 and adds 5 while a game is in play, so the last
    // five entries are the answers for a running game.
    static const char *const answers[10] = {"Hey cut that out.",
                                            "Ouch Quit it.",
                                            "Hey watch where you point that thing.",
                                            "Stop poking me.",
                                            "How would you like it if I poked you?",
                                            "I do not give out clues.",
                                            "that's enough, get back to the game.",
                                            "You won't win the game by clicking me.",
                                            "If you need help, try closing your eyes and hitting any key.",
                                            "If you don't know the word, try guessing."};
    if (n < 0 || n > 9)
        return {};
    return QString::fromLatin1(answers[n]);
}

bool pokeHits(int x, int y)
{
    return x > 27 && x < 95 && y > 14 && y < 95;
}

int windowTop(int screenHeight)
{
    // The formula below would give 25 for this height. For 768 it gives 169.
    if (screenHeight == 480)
        return 42;
    return int(double(screenHeight - 430) / 2.0);
}

} // namespace HangmanRules
