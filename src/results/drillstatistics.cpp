/*
 * Turns the drill log into word totals and graph points, and a test's word list into a four-column
 * grid of mastered and unmastered words. Log fields are text, so they pass through leadingNumber,
 * whose limits keep the later integer sums in range. No state is kept between calls: each result
 * is built afresh from the arguments.
 */
#include "results/drillstatistics.h"

#include "shell/module1_testlist.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace DrillStatistics
{

namespace
{
constexpr int NumberLimit = 1000000;
// A damaged log may claim huge drills; each still gives at most this many points.
constexpr int MaxPointsPerDrill = 200;
constexpr int LogEntries = 200;
} // namespace

int leadingNumber(const QString &text)
{
    // The pattern has no end anchor, so trailing text is ignored: "12abc" gives 12, "1e3" gives
    // 1000 and ".5" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0;
    const double value = m.captured(1).toDouble();
    // An exponent too large for a double, as in "1e999", converts to infinity; its sign picks the
    // limit.
    if (!std::isfinite(value))
        return value > 0 ? NumberLimit : -NumberLimit;
    // Clamping comes before the cast, because casting a double outside the range of int is
    // undefined.
    return int(std::trunc(std::clamp(value, double(-NumberLimit), double(NumberLimit))));
}

int roundHalfUp(double value)
{
    // A half goes up for negative values too: 2.5 gives 3 and -2.5 gives -2.
    return int(std::floor(value + 0.5));
}

QString countPattern(int value)
{
    if (value == 0)
        return QString();
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

LogTotals logTotals(const StringGrid &history)
{
    LogTotals totals;
    // 64 bits are needed: 200 entries of 200 points at 1,000,000 each sum to 40,000,000,000.
    qint64 sum = 0;
    const int last = std::min(LogEntries, history.ubound(2));
    for (int r = 1; r <= last; ++r) {
        if (history(5, r).isEmpty())
            break;
        const int words = leadingNumber(history(2, r));
        const int score = leadingNumber(history(3, r));
        totals.Twords += words;
        // Whole fives only: 23 words give 4 points, and 4 words give none but still count in
        // Twords.
        const int points = std::min(words / 5, MaxPointsPerDrill);
        for (int k = 1; k <= points; ++k) {
            totals.Res.append(score);
            sum += score;
        }
    }
    // The mean is weighted by drill length: 50 words at 80 and 25 at 50 give 1050 / 15 = 70.
    if (totals.points() > 0)
        totals.average = int(sum / totals.points());
    return totals;
}

QStringList axisLabels(int Twords)
{
    return {QString::number(roundHalfUp(Twords / 4.0)), QString::number(roundHalfUp(Twords / 2.0)),
            QString::number(roundHalfUp(Twords * 0.75)), QString::number(Twords)};
}

MasteryGrid masteryGrid(const QStringList &word, const QStringList &masteredWords)
{
    MasteryGrid grid;
    // Only words a drill can present can be mastered.
    const QVector<int> counted = Module1::DrillableWords(word);
    const int n = int(counted.size());
    // The bars around each entry stop a word from matching inside a longer one, as "cat" would in
    // "catch".
    const QString key = QLatin1Char('|') + masteredWords.join(QLatin1Char('|')) + QLatin1Char('|');
    // Dividing by 4.0 and flooring matters for an empty test: (0 - 1) / 4.0 floors to -1 and
    // lastRow is 3, where integer division would give 4. Nine words give lastRow 6.
    const int lastRow = int(std::floor((n - 1) / 4.0)) + 4;
    grid.masteredCells = QVector<QVector<bool>>(lastRow + 1, QVector<bool>(4, false));
    grid.quota = n;
    for (int i = 1; i <= n; ++i) {
        const QString &w = word.at(counted.at(i - 1));
        const int row = (i - 1) / 4;
        const int column = (i - 1) % 4;
        // Column 0 opens the row that the other three columns append to; word 6 goes to row 1,
        // column 1.
        if (column == 0)
            grid.rows.append(QStringList(w));
        else
            grid.rows[row].append(w);
        if (key.contains(QLatin1Char('|') + w + QLatin1Char('|'), Qt::CaseSensitive)) {
            grid.masteredCells[row][column] = true;
            ++grid.progress;
        } else {
            grid.fullyMastered = false;
        }
    }
    return grid;
}

} // namespace DrillStatistics
