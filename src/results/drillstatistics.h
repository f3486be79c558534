#pragma once
// The sums the results window shows about a pupil: drill-log totals and graph points, and the
// mastery of the loaded test. Pure computations on copies of the shared records, so the
// window and the printed reports read the same figures.
#include <QString>
#include <QStringList>
#include <QVector>

#include "shell/qvarray.h"

namespace DrillStatistics
{

// The number a text field starts with (leading blanks skipped, a fraction dropped); 0 when it
// does not start with a number. Values are limited to +-1,000,000 so damaged files cannot
// overflow the sums.
int leadingNumber(const QString &text);
// Nearest whole number, a half upward.
int roundHalfUp(double value);
// A count with thousands grouped by the system's separator; the empty text for 0.
QString countPattern(int value);

struct LogTotals {
    int Twords = 0;       // words over the whole log
    QVector<int> Res{0};  // graph points at 1..P; element 0 holds no point
    int average = 0;      // mean of the points, truncated; 0 without points
    int points() const { return int(Res.size()) - 1; }
};

// Walks the drill log from entry 1 until the first entry without a time (entry 200 is the
// last one read): each drill adds its words, and one point at its score per five words.
LogTotals logTotals(const StringGrid &history);

// The four axis labels under the graph: a quarter, a half, three quarters and all of Twords.
QStringList axisLabels(int Twords);

struct MasteryGrid {
    int quota = 0;                          // the test's words with a spelling
    int progress = 0;                       // of them, mastered
    bool fullyMastered = true;              // no word unmastered (so also for no words)
    QVector<QStringList> rows;              // those words four to a row, in test order
    QVector<QVector<bool>> masteredCells;   // (row, column), rows 0..((n-1) div 4) + 4
};

// The loaded test's words (used from index 1) checked against the mastered words: a word is
// mastered when it equals a mastered entry exactly. A word without a spelling is left out, as
// the drill leaves it out (Module1::DrillableWords).
MasteryGrid masteryGrid(const QStringList &word, const QStringList &masteredWords);

} // namespace DrillStatistics
