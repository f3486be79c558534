/*
 * Supplies the drill's wording, its scoring and its comparison rules, keeping no state of its own;
 * only pick() draws on the program's random source. An index from pick() selects a praise or
 * reproach phrase. A score goes from scorePercent() through verdictBand() to verdictPhrase().
 * Spellings are compared after both sides have had their apostrophes folded.
 */
#include "drill/drilltexts.h"

#include "platform/ticks.h"

#include <array>

namespace
{
const std::array<const char *, DrillTexts::PraiseCount> praiseTable = {
    "Terrific!",   "Terrific!",       "Great!",   "Good going!",  "Splendid!",
    "you got it!", "That's correct!", "Fabulous", "sensational!", "that's right",
    "correct",     "that's correct",  "right",    "right"};

const std::array<const char *, DrillTexts::ReproachCount> reproachTable = {
    "not quite.", "sorry!", "That's not quite right.", "Good try, but, ", "no, "};

} // namespace

QString DrillTexts::checkMark()
{
    return QString(QChar(0x221A));
}

QString DrillTexts::praise(int n)
{
    // An index out of range is clamped, not refused: -1 gives the first phrase and 14 gives the
    // last, at index 13.
    return QString::fromUtf8(praiseTable.at(size_t(qBound(0, n, PraiseCount - 1))));
}

QString DrillTexts::reproach(int n)
{
    return QString::fromUtf8(reproachTable.at(size_t(qBound(0, n, ReproachCount - 1))));
}

int DrillTexts::pick(int count)
{
    if (count <= 0)
        return 0;
    // generateDouble() stays below 1, so with count 5 a draw of 0.99 gives 4.95 and then index 4;
    // qMin keeps the result within range regardless.
    return qMin(count - 1, int(Platform::random().generateDouble() * count));
}

QString DrillTexts::letterName(QChar c)
{
    if (c == QLatin1Char(' '))
        return QStringLiteral("space");
    if (c == QLatin1Char('-'))
        return QStringLiteral("dash");
    if (c == QLatin1Char('\''))
        return QStringLiteral("apostrophe");
    const ushort code = c.unicode();
    // The letter A is tested before the capital range, which therefore starts at 66. B gives
    // "capital B", while lower-case letters other than a, digits and accented letters come back
    // unchanged.
    if (code == 65)
        return QStringLiteral("capital eh");
    if (code == 97)
        return QStringLiteral("eh");
    if (code >= 66 && code <= 90)
        return QStringLiteral("capital ") + c;
    return QString(c);
}

int DrillTexts::scorePercent(int correct, int retriedCorrect, int counter)
{
    if (counter <= 0)
        return 0;
    // Worked in doubles so that the half point survives: 7 correct, 1 retried and a counter of 9
    // give 7.5 * 100 / 9 = 83.3, returned as 83.
    const double score = (double(correct) + double(retriedCorrect) / 2.0) * 100.0 / double(counter);
    return int(score); // truncated toward zero, never rounded
}

// The bands are 100, 95 to 99, 85 to 94, 70 to 84, and the rest. As the score has lost its
// fraction, 99.75 arrives as 99 and gets band 2, not band 1.
int DrillTexts::verdictBand(int percent)
{
    if (percent == 100)
        return 1;
    if (percent > 94)
        return 2;
    if (percent > 84 && percent < 95)
        return 3;
    if (percent > 69 && percent < 85)
        return 4;
    return 5;
}

QString DrillTexts::verdictPhrase(int band)
{
    switch (band) {
    case 1:
        return QStringLiteral("Excellent! You aced the drill!");
    case 2:
        return QStringLiteral("Great jawb! You are achieving mastery.");
    case 3:
        return QStringLiteral("Good jawb! You are well on your way.");
    case 4:
        return QStringLiteral("Pretty good. Keep working on it.");
    default:
        return QStringLiteral("We'll need to do that again so you can get better at this.");
    }
}

QString DrillRules::foldApostrophes(QString text)
{
    // Keyboards (and the on-screen one) give the plain apostrophe only.
    for (QChar &c : text)
        if (c == QChar(0x2019) || c == QChar(0x2018))
            c = QLatin1Char('\'');
    return text;
}

bool DrillRules::spellingMatches(QString attempt, QString target, bool caseSensitive)
{
    attempt = foldApostrophes(attempt);
    target = foldApostrophes(target);
    if (caseSensitive) {
        // Equal length is settled first, so that target.at(i) stays in range in the loop below.
        if (attempt.size() != target.size())
            return false;
        bool same = true;
        for (qsizetype i = 0; i < attempt.size(); ++i) {
            if (attempt.at(i).unicode() != target.at(i).unicode())
                same = false;
        }
        return same;
    }
    return attempt.compare(target, Qt::CaseInsensitive) == 0;
}

bool DrillRules::addMastered(QStringList &list, const QString &word)
{
    // The first spelling stored wins: with "cat" in the list, "Cat" is refused and the entry keeps
    // its lower case.
    for (const QString &entry : list) {
        if (entry.compare(word, Qt::CaseInsensitive) == 0)
            return false;
    }
    if (word.isEmpty())
        return false;
    list.append(word);
    return true;
}
