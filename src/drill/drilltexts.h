#pragma once
// The drill's fixed texts and small rules: praise and reproach phrases, the spoken names of
// letters, score arithmetic and the verdict bands. Pure functions, shared by the drill and
// repeat threads and their tests.
#include <QString>
#include <QStringList>

namespace DrillTexts
{
// The first-try and retry check mark.
QString checkMark();

// Praise: 14 entries, "Terrific!" and "right" twice each.
constexpr int PraiseCount = 14;
QString praise(int n);
// Reproach: 5 entries, spoken exactly as written (trailing commas and blanks included).
constexpr int ReproachCount = 5;
QString reproach(int n);
// A uniform pick of 0 .. count-1 from the program's random source.
int pick(int count);

// What the owl says for one character of a word being spelled out.
QString letterName(QChar c);

// Whole percent, fraction dropped: (correct + retriedCorrect / 2) * 100 / counter.
int scorePercent(int correct, int retriedCorrect, int counter);

// Verdict band 1..5 for a final score.
int verdictBand(int percent);
QString verdictPhrase(int band);
} // namespace DrillTexts

namespace DrillRules
{
// The text with every typographic apostrophe (’ and ‘) made a plain one (').
QString foldApostrophes(QString text);
// True when the attempt spells the target: the three apostrophes count as one character; with
// caseSensitive every character must match exactly, otherwise letter case is ignored.
bool spellingMatches(QString attempt, QString target, bool caseSensitive);
// Appends word to list unless it is empty or already there with letter case ignored.
// Returns true when it was added.
bool addMastered(QStringList &list, const QString &word);
} // namespace DrillRules
