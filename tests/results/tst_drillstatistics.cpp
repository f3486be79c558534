// The sums behind the results window (drill-log totals, graph points, axis labels, mastery
// grid) and the graph's picture, checked pixel by pixel.
#include "testenv.h"

#include "results/drillstatistics.h"
#include "results/resultsgraph.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace DrillStatistics;

namespace
{
// Words, score and time stay text, as in the log itself, so a table row can hold damaged entries
// such as "x" or "lots" as well as numbers.
struct Drill {
    QString words, score, time;
};

// Builds a log of five fields by 200 entries, addressed as (field, entry) from 1: name, words,
// score, date, time. Entries past the last drill keep an empty time, and that is what ends the
// walk in logTotals(). More than 200 drills would run past the grid.
StringGrid logOf(const QList<Drill> &drills)
{
    StringGrid history(5, 200);
    int r = 0;
    for (const Drill &d : drills) {
        // Counted up before the first store, so the first drill lands in entry 1.
        ++r;
        history(1, r) = QStringLiteral("Test %1").arg(r);
        history(2, r) = d.words;
        history(3, r) = d.score;
        history(4, r) = QStringLiteral("Dec %1, 2026").arg(r);
        history(5, r) = d.time;
    }
    return history;
}

const QRgb Navy = qRgb(0x00, 0x00, 0x99);
const QRgb White = qRgb(0xFF, 0xFF, 0xFF);
const QRgb Pane = qRgb(0x80, 0x80, 0x80); // a backdrop unlike any colour the graph draws

// Paints into a fresh image filled with the backdrop, so a pixel still holding Pane is one the
// graph left alone. The height of 303 just takes in the lowest white line, at y 299 to 302. RGB32
// keeps pixel values opaque, so they compare directly with the qRgb() constants.
QImage graphOf(const QVector<int> &res, int Twords, int width = 545)
{
    QImage image(width, 303, QImage::Format_RGB32);
    image.fill(Pane);
    QPainter g(&image);
    ResultsGraph::paint(g, width, res, Twords);
    return image;
}

// Counts exact matches only, so the blended edge pixels of smoothed text are left out. The area
// must lie inside the image, as pixel() needs valid coordinates.
int navyPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence the <=.
    // QRect(0, 0, 136, 303) covers x 0 to 135.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == Navy)
                ++count;
    return count;
}
// The grid's mastered cells as "row:column", blank-separated, row by row.
QString greenCells(const MasteryGrid &grid)
{
    // Both numbers count from 0 and a row has four columns, so the fifth word's cell reads "1:0".
    QStringList green;
    for (int r = 0; r < grid.masteredCells.size(); ++r)
        for (int c = 0; c < 4; ++c)
            if (grid.masteredCells.at(r).at(c))
                green << QStringLiteral("%1:%2").arg(r).arg(c);
    return green.join(' ');
}
} // namespace

// QTest columns need their type known to Qt's meta-type system. The macro specialises a Qt
// template, so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Drill>)

class TestDrillStatistics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Reading starts at the front and stops at the first character that does not fit: "12.9" gives
    // 12 and "15 words" gives 15. Text that does not begin with a number gives 0.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("digits") << "80" << 80;
        QTest::newRow("fraction dropped") << "12.9" << 12;
        QTest::newRow("trailing text") << "15 words" << 15;
        QTest::newRow("leading blanks") << "  20" << 20;
        QTest::newRow("no number") << "ten" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("negative") << "-7" << -7;
        // Twenty digits are too many for an int; the result is held at 1000000 instead of
        // wrapping.
        QTest::newRow("huge is limited") << "99999999999999999999" << 1000000;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(leadingNumber(text), number);
    }

    // Zero gives empty text, not "0". The expected separators come from the default locale, so the
    // case also holds where thousands are not split by commas.
    void countPatternAndRounding()
    {
        QCOMPARE(countPattern(0), QString());
        QCOMPARE(countPattern(7), QStringLiteral("7"));
        const QString sep = QLocale().groupSeparator();
        QCOMPARE(countPattern(1234567), "1" + sep + "234" + sep + "567");
        // Rounding halves to the even neighbour would turn 2.5 into 2 and 22.5 into 22, so these
        // values tell the two rules apart. 8.25 shows that less than a half is dropped.
        QCOMPARE(roundHalfUp(2.5), 3);
        QCOMPARE(roundHalfUp(7.5), 8);
        QCOMPARE(roundHalfUp(22.5), 23);
        QCOMPARE(roundHalfUp(8.25), 8);
    }

    // Five whole words of a drill make one graph point holding its score, and the average is taken
    // over the points. The axis labels are the quarters of the word total, rounded half up: 30
    // words give 7.5, 15, 22.5 and 30, shown as 8, 15, 23 and 30.
    void logTotals_data()
    {
        QTest::addColumn<QList<Drill>>("drills");
        QTest::addColumn<int>("twords");
        QTest::addColumn<QVector<int>>("points");
        QTest::addColumn<int>("average");
        QTest::addColumn<QStringList>("axis");
        QTest::newRow("empty log") << QList<Drill>{} << 0 << QVector<int>{} << 0
                                   << QStringList{"0", "0", "0", "0"};
        // Two points of 80 and four of 50 average (160 + 200) / 6 = 60.
        QTest::newRow("10 at 80, 20 at 50")
            << QList<Drill>{{"10", "80", "9:00"}, {"20", "50", "9:30"}} << 30
            << QVector<int>{80, 80, 50, 50, 50, 50} << 60 << QStringList{"8", "15", "23", "30"};
        // Leftover words are not carried to the next drill: 3 and 3 make 6 words but no point.
        // Without points the average is 0, though the words still count in the total.
        QTest::newRow("drills under five words give no points")
            << QList<Drill>{{"3", "90", "9:00"}, {"3", "70", "9:30"}} << 6 << QVector<int>{} << 0
            << QStringList{"2", "3", "5", "6"};
        // The average is (2 * 75 + 10 * 100) / 12 = 95.8, cut to 95.
        QTest::newRow("12 words give 2 points, 50 give 10")
            << QList<Drill>{{"12", "75", "9:00"}, {"50", "100", "9:30"}} << 62
            << (QVector<int>{75, 75} + QVector<int>(10, 100)) << 95 << QStringList{"16", "31", "47", "62"};
        QTest::newRow("average truncated")
            << QList<Drill>{{"5", "33", "9:00"}, {"5", "34", "9:30"}} << 10 << QVector<int>{33, 34} << 33
            << QStringList{"3", "5", "8", "10"};
        // An unreadable word count adds neither words nor points. An unreadable score keeps its 10
        // words and gives two points of 0.
        QTest::newRow("damaged fields count 0")
            << QList<Drill>{{"x", "80", "9:00"}, {"10", "lots", "9:30"}} << 10 << QVector<int>{0, 0} << 0
            << QStringList{"3", "5", "8", "10"};
        // The fourth drill has a time but lies behind the gap, so neither it nor the third adds
        // anything.
        QTest::newRow("the walk ends at a row without time")
            << QList<Drill>{{"10", "80", "9:00"}, {"10", "60", "9:30"}, {"10", "40", ""}, {"10", "20", "10:00"}}
            << 20 << QVector<int>{80, 80, 60, 60} << 70 << QStringList{"5", "10", "15", "20"};
    }
    void logTotals()
    {
        QFETCH(QList<Drill>, drills);
        QFETCH(int, twords);
        QFETCH(QVector<int>, points);
        QFETCH(int, average);
        QFETCH(QStringList, axis);
        // The full name is needed here: the slot of the same name hides the function.
        const LogTotals totals = DrillStatistics::logTotals(logOf(drills));
        QCOMPARE(totals.Twords, twords);
        // Index 0 of Res is a filler and the points start at 1. value(0) also gives 0 for an empty
        // vector, so this line accepts either.
        QCOMPARE(totals.Res.value(0), 0);
        QCOMPARE(totals.Res.mid(1), points);
        QCOMPARE(totals.points(), int(points.size()));
        QCOMPARE(totals.average, average);
        QCOMPARE(axisLabels(totals.Twords), axis);
    }

    // With all 200 entries filled, no empty time ends the walk, so it has to stop at the end of
    // the grid. Entry i gives points 2i - 1 and 2i; the last score, 200 % 101 = 99, must therefore
    // stand at 399 and 400.
    void fullLogCountsEveryEntry()
    {
        QList<Drill> drills;
        for (int i = 1; i <= 200; ++i)
            drills.append({"10", QString::number(i % 101), "9:00"});
        const LogTotals totals = DrillStatistics::logTotals(logOf(drills));
        QCOMPARE(totals.Twords, 2000);
        QCOMPARE(totals.points(), 400);
        QCOMPARE(totals.Res.at(399), 200 % 101);
        QCOMPARE(totals.Res.at(400), 200 % 101);
    }

    // The first element of words is a filler. A word is mastered when the mastered list holds
    // exactly the same text, case included; the order of that list and its entries that match no
    // word play no part.
    void masteryGrid_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("mastered");
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("masteredCells"); // row:column of the green cells
        QTest::newRow("exact comparison") << QStringList{"", "Cat", "cat", "dog"} << QStringList{"cat", "cats"}
                                          << 1 << false << "0:1";
        QTest::newRow("whole entries only") << QStringList{"", "cat"} << QStringList{"cats", "scat"} << 0
                                            << false << "";
        QTest::newRow("all mastered") << QStringList{"", "a", "b", "c", "d", "e"}
                                      << QStringList{"e", "d", "c", "b", "a", "zz"} << 5 << true
                                      << "0:0 0:1 0:2 0:3 1:0";
        // Progress and quota are both 0, and that counts as fully mastered.
        QTest::newRow("no words") << QStringList{""} << QStringList{"cat"} << 0 << true << "";
        QTest::newRow("nothing mastered yet") << QStringList{"", "sun"} << QStringList{} << 0 << false << "";
    }
    void masteryGrid()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, mastered);
        QFETCH(int, progress);
        QFETCH(bool, full);
        QFETCH(QString, masteredCells);
        const MasteryGrid grid = DrillStatistics::masteryGrid(words, mastered);
        // One less for the filler. This holds only because no row of this table has an emptied
        // word.
        QCOMPARE(grid.quota, int(words.size()) - 1);
        QCOMPARE(grid.progress, progress);
        QCOMPARE(grid.fullyMastered, full);
        QCOMPARE(greenCells(grid), masteredCells);
    }

    // A word whose spelling was emptied is kept in the test but is no word to master: the grid
    // closes up over it and the counts leave it out.
    void emptiedWordsDoNotCount_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("mastered");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("quota");
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("gridRows");
        QTest::addColumn<QString>("masteredCells");
        // "dog" is at index 3 of the words but takes the second cell, 0:1, because the emptied
        // word leaves no hole.
        QTest::newRow("emptied word between mastered ones")
            << QStringList{"", "cat", "", "dog", "sun"} << QStringList{"cat", "dog", "sun"}
            << QList<QStringList>{{"cat", "dog", "sun"}} << 3 << 3 << true << 5 << "0:0 0:1 0:2";
        QTest::newRow("emptied first word, one word to go")
            << QStringList{"", "", "cat", "dog"} << QStringList{"cat"} << QList<QStringList>{{"cat", "dog"}} << 2
            << 1 << false << 5 << "0:0";
        // The blanks are dropped like an empty spelling, so five words remain and "e" wraps to
        // 1:0. Two rows of words give six rows of cells.
        QTest::newRow("spelling of blanks only")
            << QStringList{"", "a", "   ", "b", "c", "d", "e"} << QStringList{"a", "b", "c", "d", "e"}
            << QList<QStringList>{{"a", "b", "c", "d"}, {"e"}} << 5 << 5 << true << 6 << "0:0 0:1 0:2 0:3 1:0";
        // If the empty entry matched the emptied word, progress would be 2 and the test would
        // wrongly read as fully mastered.
        QTest::newRow("mastered list holding an empty entry")
            << QStringList{"", "", "cat", "dog"} << QStringList{"", "cat"} << QList<QStringList>{{"cat", "dog"}}
            << 2 << 1 << false << 5 << "0:0";
        QTest::newRow("every word emptied") << QStringList{"", "", ""} << QStringList{} << QList<QStringList>{}
                                            << 0 << 0 << true << 4 << "";
    }
    void emptiedWordsDoNotCount()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, mastered);
        QFETCH(int, quota);
        QFETCH(int, progress);
        QFETCH(bool, full);
        QFETCH(QString, masteredCells);
        const MasteryGrid grid = DrillStatistics::masteryGrid(words, mastered);
        QTEST(grid.rows, "rows");
        QCOMPARE(grid.quota, quota);
        QCOMPARE(grid.progress, progress);
        QCOMPARE(grid.fullyMastered, full);
        // The cast makes the type match the int column, which QTEST compares by name.
        QTEST(int(grid.masteredCells.size()), "gridRows");
        QCOMPARE(greenCells(grid), masteredCells);
    }

    // Nine words fill rows of four, four and one, and the short last row is not padded.
    // masteredCells has four rows more than there are rows of words, so it has four even when
    // there are no words.
    void gridShape()
    {
        QStringList words{""};
        for (int i = 1; i <= 9; ++i)
            words << QStringLiteral("w%1").arg(i);
        const MasteryGrid nine = DrillStatistics::masteryGrid(words, {});
        QCOMPARE(nine.rows.size(), 3);
        QCOMPARE(nine.rows.at(0), (QStringList{"w1", "w2", "w3", "w4"}));
        QCOMPARE(nine.rows.at(2), QStringList{"w9"});
        QCOMPARE(nine.masteredCells.size(), 7); // rows 0 to 6
        QCOMPARE(DrillStatistics::masteryGrid(QStringList{""}, {}).masteredCells.size(), 4);
        QCOMPARE(DrillStatistics::masteryGrid(QStringList{""}, {}).rows.size(), 0);
    }

    // The graph's picture.
    void emptyGraph_data()
    {
        QTest::addColumn<int>("twords");
        QTest::addColumn<QVector<int>>("res");
        QTest::newRow("empty log") << 0 << QVector<int>{0};
        QTest::newRow("words but no points") << 6 << QVector<int>{0};
        QTest::newRow("points left after clearing") << 0 << QVector<int>{0, 80, 80};
    }
    // Either no words or no points is enough for the no-data picture; the third row has points but
    // a word count of 0.
    void emptyGraph()
    {
        QFETCH(int, twords);
        QFETCH(QVector<int>, res);
        const QImage image = graphOf(res, twords);
        // The white lines are four pixels high and 60 apart, from 299 up to 59. The next step
        // would give -1, so the top line starts at 0.
        for (int y : {299, 239, 179, 119, 59, 0})
            for (int dy = 0; dy < 4; ++dy) {
                QCOMPARE(image.pixel(0, y + dy), White);
                QCOMPARE(image.pixel(544, y + dy), White);
            }
        QCOMPARE(image.pixel(10, 100), Pane);
        // The text sits with its baseline at 157 from x 137 and nowhere else.
        QVERIFY(navyPixels(image, QRect(137, 130, 230, 28)) > 200);
        QCOMPARE(navyPixels(image, QRect(0, 0, 136, 303)), 0);
        // Rows 158 to 161 are left out of both checks, since letters may reach below the baseline.
        QCOMPARE(navyPixels(image, QRect(0, 162, 545, 141)), 0);
    }

    // A score s lies at y 300 - 3s, so 70 is at 90 and 100 at 0. The line also covers the row
    // below, and from the last point it runs flat to the right edge.
    void curve_data()
    {
        QTest::addColumn<QVector<int>>("res");
        QTest::addColumn<QList<QPoint>>("onCurve");
        QTest::addColumn<QList<QPoint>>("offCurve");
        QTest::newRow("one point of 70: a flat line at y 90")
            << QVector<int>{0, 70} << QList<QPoint>{{0, 90}, {272, 90}, {544, 91}}
            << QList<QPoint>{{272, 88}, {272, 92}, {10, 150}};
        QTest::newRow("50 then 100") << QVector<int>{0, 50, 100}
                                     << QList<QPoint>{{0, 150}, {136, 76}, {272, 0}, {544, 0}}
                                     << QList<QPoint>{{0, 140}, {136, 150}, {544, 150}};
        QTest::newRow("three points at 0, 181 and 363")
            << QVector<int>{0, 0, 100, 0} << QList<QPoint>{{0, 300}, {181, 0}, {182, 1}, {363, 300}, {544, 300}}
            << QList<QPoint>{{180, 0}, {364, 1}, {90, 299 - 160}};
    }
    void curve()
    {
        QFETCH(QVector<int>, res);
        QFETCH(QList<QPoint>, onCurve);
        QFETCH(QList<QPoint>, offCurve);
        // The curve needs a word count other than 0; with 0 the no-data picture would be drawn.
        const QImage image = graphOf(res, 10);
        for (const QPoint &p : onCurve)
            QVERIFY2(image.pixel(p) == Navy, qPrintable(QStringLiteral("no curve at %1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint &p : offCurve)
            QVERIFY2(image.pixel(p) != Navy, qPrintable(QStringLiteral("curve at %1,%2").arg(p.x()).arg(p.y())));
    }

    // Point i of n lies at (i - 1) * width / n, cut to a whole pixel: 2 * 545 / 3 = 363.3 gives
    // 363. The last point therefore stays short of the right edge, as 399 * 545 / 400 gives 543.
    void pointPositionsFollowTheWidth()
    {
        QCOMPARE(ResultsGraph::pointX(1, 3, 545), 0);
        QCOMPARE(ResultsGraph::pointX(2, 3, 545), 181);
        QCOMPARE(ResultsGraph::pointX(3, 3, 545), 363);
        QCOMPARE(ResultsGraph::pointX(2, 2, 545), 272);
        QCOMPARE(ResultsGraph::pointX(400, 400, 545), 543);
    }
};

QV_TEST_MAIN(TestDrillStatistics)
#include "tst_drillstatistics.moc"
