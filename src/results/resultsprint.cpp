/*
 * Prints the results window's reports. A print run gets a printer from the dialog or its
 * replacement, wraps it in a page surface scaled to points and hands that to a drawing function;
 * when the surface goes out of scope the painter ends and the job is finished. The drawing
 * functions keep their own running baseline and start a new page when it passes 700. The surface's
 * colour, pen and font stay in force from one call to the next, so the order of the set and draw
 * calls decides what appears.
 */
#include "results/resultsprint.h"

#include <QFontMetricsF>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "platform/coopthread.h"
#include "results/drillstatistics.h"

namespace ResultsPrint
{

namespace
{
PrintDialog g_dialog;
const QChar CheckMark(0x221A);

// The convex hull of points (monotone chain); the area a rectangular pen sweeps along a line
// is the hull of the pen's corners at both ends.
QPolygonF hull(QVector<QPointF> p)
{
    // The chain needs the points by x and then by y. Below, a cross product of zero or less drops
    // wrong turns, points on a straight edge and repeated points, so that true corners remain.
    std::sort(p.begin(), p.end(), [](const QPointF &a, const QPointF &b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    auto cross = [](const QPointF &o, const QPointF &a, const QPointF &b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    QVector<QPointF> h(2 * p.size());
    int k = 0;
    for (int i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The way back over the points builds the other half; t keeps it from removing the first
    // half's corners. It ends on the starting point again, which the resize below cuts off.
    for (int i = int(p.size()) - 2, t = k + 1; i >= 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    h.resize(std::max(0, k - 1));
    return QPolygonF(h);
}

QString family(Page::Face face)
{
    switch (face) {
    case Page::Face::Times:
        return QStringLiteral("DejaVu Serif");
    case Page::Face::Geneva:
    case Page::Face::System:
        break;
    }
    return QStringLiteral("DejaVu Sans");
}
} // namespace

// ---- Page ----

Page::Page(QPrinter &printer) : m_printer(printer)
{
    if (!m_painter.begin(&printer))
        return;
    // One unit becomes 1/72 inch at the printer's resolution: at 600 dots per inch the factor is
    // 600 / 72, about 8.33, so 72 units span 600 dots.
    const qreal scale = printer.resolution() / 72.0;
    m_painter.scale(scale, scale);
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    setColor(Qt::black);
    setFont(Face::Geneva, 12);
}

Page::~Page()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool Page::isActive() const
{
    return m_painter.isActive();
}

void Page::setColor(const QColor &color)
{
    m_painter.setPen(color);
    m_painter.setBrush(color);
}

void Page::setPenSize(int width, int height)
{
    m_penWidth = std::max(0, width);
    m_penHeight = std::max(0, height);
}

void Page::setFont(Face face, int size, bool bold, bool italic)
{
    QFont f(family(face));
    // Sizes are points, and the surface is scaled to points.
    f.setPixelSize(std::max(1, size));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    // The narrow cut comes nearest to Times's widths, so the certificate's title fits its frame.
    if (face == Face::Times)
        f.setStretch(QFont::Condensed);
    m_painter.setFont(f);
}

void Page::text(int x, int y, const QString &text)
{
    m_painter.drawText(QPointF(x, y), text);
}

int Page::textWidth(const QString &text) const
{
    return int(QFontMetricsF(m_painter.font(), m_painter.device()).horizontalAdvance(text));
}

void Page::line(int x1, int y1, int x2, int y2)
{
    if (m_penWidth == 0 || m_penHeight == 0)
        return;
    // Four pen corners at both ends give eight points, and their hull is the swept area. With a
    // pen 1 wide and 3 high, a line from (50, 100) to (526, 100) fills x 50 to 527 and y 100 to
    // 103.
    const qreal w = m_penWidth, h = m_penHeight;
    QVector<QPointF> corners;
    for (const QPointF &p : {QPointF(x1, y1), QPointF(x2, y2)})
        corners << p << p + QPointF(w, 0) << p + QPointF(0, h) << p + QPointF(w, h);
    // The ink is read before the pen is switched off, as NoPen replaces the pen that carries the
    // colour.
    const QColor ink = m_painter.pen().color();
    m_painter.save();
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(ink);
    m_painter.drawPolygon(hull(corners));
    m_painter.restore();
}

void Page::frame(int x, int y, int width, int height)
{
    const QColor ink = m_painter.pen().color();
    // A pen larger than the rectangle is cut to it, so the bands stay inside. The graph's frame at
    // (50, 70), 476 by 301 with a pen of 1, has its bottom band at y 370 and its right one at x
    // 525.
    const int w = std::min(m_penWidth, width), h = std::min(m_penHeight, height);
    m_painter.fillRect(QRectF(x, y, width, h), ink);
    m_painter.fillRect(QRectF(x, y + height - h, width, h), ink);
    m_painter.fillRect(QRectF(x, y, w, height), ink);
    m_painter.fillRect(QRectF(x + width - w, y, w, height), ink);
}

void Page::newPage()
{
    // The painter stays open across the break and keeps its font and colour. The count rises only
    // if the printer really began a page.
    if (m_printer.newPage())
        ++m_pages;
}

// ---- Printing ----

void setPrintDialogForTests(PrintDialog dialog)
{
    g_dialog = std::move(dialog);
}

bool print(const std::function<void(Page &page)> &draw)
{
    QPrinter printer(QPrinter::HighResolution);
    bool accepted = false;
    if (g_dialog) {
        accepted = g_dialog(printer);
    } else {
        // The default page set-up, attached to no window.
        QPrintDialog dialog(&printer, nullptr);
        accepted = Fibers::execModal(&dialog) == QDialog::Accepted;
    }
    if (!accepted)
        return false;
    // Declared after the printer and so destroyed before it: the painter must end while its device
    // still exists.
    Page page(printer);
    if (!page.isActive())
        return false; // the print service reports its own failures
    draw(page);
    return true;
}

// ---- Printed last drill ----

int lastDrillDateRow(const StringGrid &history)
{
    const int last = std::min(200, history.ubound(2));
    // Starts at 2 because entry 1 is the answer when nothing follows it. With times in entries 1
    // to 3, r stops at 4 and 3 is returned.
    int r = 2;
    while (r <= last && !history(5, r).isEmpty())
        ++r;
    return r - 1;
}

namespace
{
void tick(Page &page, int x, int y)
{
    // Drawn as two strokes from the text's baseline, so the mark does not depend on the font
    // having the character.
    page.line(x, y - 3, x + 3, y);
    page.line(x + 3, y, x + 9, y - 7);
}

void lastDrillColumnHeads(Page &page)
{
    page.setFont(Page::Face::System, 12);
    page.text(50, 120, QStringLiteral("#    You spelled it:"));
    page.text(211, 120, QStringLiteral("First Try:"));
    page.text(284, 120, QStringLiteral("Correction:"));
    page.text(467, 120, QStringLiteral("Retry:"));
    page.line(50, 125, 515, 125);
}
} // namespace

void drawLastDrill(Page &page, const LastDrillReport &report)
{
    const QString name = QStringLiteral("Name: ") + report.pupil;
    const QString date = QStringLiteral("Date: ") + report.date;
    page.setFont(Page::Face::Geneva, 12);
    page.text(50, 30, QStringLiteral("Quorvel Last Drill"));
    page.setFont(Page::Face::Geneva, 18);
    // Right-aligned at x 515. The width is measured in the font in force, so setFont has to come
    // first.
    page.text(515 - page.textWidth(report.scoreText), 30, report.scoreText);
    page.setFont(Page::Face::Geneva, 14);
    page.text(50, 70, name);
    page.text(515 - page.textWidth(date), 70, date);
    lastDrillColumnHeads(page);

    int y = 140;
    const int last = std::min<int>(50, ubound(report.spellAtmpt));
    for (int n = 1; n <= last && !report.spellAtmpt.at(n).isEmpty(); ++n) {
        page.setFont(Page::Face::System, 12);
        page.text(50, y, QString::number(n) + QLatin1Char('.'));
        page.text(80, y, report.spellAtmpt.at(n));
        const QString first = n <= ubound(report.firstTry) ? report.firstTry.at(n) : QString();
        // The first try may hold a correction after the mark, separated by blanks, so the mark is
        // searched for; the retry has to be the mark alone.
        if (first.contains(CheckMark))
            tick(page, 232, y);
        else
            page.text(232, y, first);
        const QString second = n <= ubound(report.secondTry) ? report.secondTry.at(n) : QString();
        if (second == QString(CheckMark))
            tick(page, 482, y);
        else
            page.text(482, y, second);
        y += 18;
        // Rows start at 140 and step by 18, so the 32nd stands at 698 and the 33rd falls on the
        // next page.
        if (y > 700) {
            page.newPage();
            page.setFont(Page::Face::Geneva, 12);
            page.text(50, 30, QStringLiteral("Quorvel Last Drill - continued"));
            page.setFont(Page::Face::Geneva, 14);
            page.text(50, 70, name);
            page.text(350, 70, date);
            lastDrillColumnHeads(page);
            y = 140;
        }
    }
}

// ---- Printed troublers list ----

void drawTroublers(Page &page, const TroublersReport &report)
{
    auto heads = [&page](const QString &first) {
        page.text(50, 70, first);
        page.text(257, 70, QStringLiteral("Correct Spelling"));
        page.line(50, 75, 515, 75);
    };
    page.setFont(Page::Face::Geneva, 12);
    page.text(50, 30, QStringLiteral("Quorvel Troublers for ") + report.pupil);
    heads(QStringLiteral("Your Misspelling"));
    int y = 90;
    const int last = std::min<int>(50, ubound(report.fullWord));
    for (int i = 1; i <= last && !report.fullWord.at(i).isEmpty(); ++i) {
        page.text(50, y, i <= ubound(report.incorrect) ? report.incorrect.at(i) : QString());
        page.text(257, y, report.fullWord.at(i));
        y += 18;
        if (y > 700) {
            page.newPage();
            heads(QStringLiteral("Your Spelling"));
            y = 90;
        }
    }
}

// ---- Printed graph and drill log ----

int graphPointX(int k, int points)
{
    if (points <= 0)
        return 50;
    // Splits the plot's width of 475 into equal shares, truncated; k - 1 puts the first point at
    // the left edge. For four points the results are 50, 168, 287 and 406.
    return 50 + int(double(qint64(k - 1) * 475) / points);
}

namespace
{
const QColor Grey(200, 200, 200);
const QColor Blue(0, 0, 153);
// The blanks only approximate the columns, which drawGraphLog places by fixed x; a change of the
// log font or of those positions means recounting them.
const QString LogColumnHeads =
    QStringLiteral("Test Name") + QString(36, QLatin1Char(' ')) + QStringLiteral("Words") +
    QString(6, QLatin1Char(' ')) + QStringLiteral("% Correct") + QString(11, QLatin1Char(' ')) +
    QStringLiteral("Date") + QString(33, QLatin1Char(' ')) + QStringLiteral("Time");
} // namespace

void drawGraphLog(Page &page, const GraphLogReport &report)
{
    const QString heading = QStringLiteral("Quorvel Graph and Drill Log for ") + report.pupil;

    // Frame and grid.
    page.setColor(Grey);
    page.setPenSize(1, 1);
    page.frame(50, 70, 476, 301);
    page.setPenSize(1, 3);
    // A step of 30 is 10 percent on the scale 370 - 3 * score used by the curve: y 100 is 90
    // percent and y 340 is 10.
    for (int y = 100; y <= 340; y += 30)
        page.line(50, y, 526, y);

    // Left axis.
    page.setColor(Qt::black);
    page.setFont(Page::Face::Geneva, 12);
    const struct {
        const char *text;
        int x, y;
    } left[] = {{"100%", 8, 75},  {"80%", 15, 135}, {"60%", 15, 195},
                {"40%", 15, 255}, {"20%", 15, 315}, {"0%", 23, 375}};
    for (const auto &l : left)
        page.text(l.x, l.y, QString::fromLatin1(l.text));

    page.setFont(Page::Face::Geneva, 14);
    page.text(50, 35, heading);

    // Curve.
    const int points = int(report.res.size()) - 1;
    if (points >= 1) {
        page.setColor(Blue);
        page.setPenSize(2, 2);
        auto y = [&report](int k) { return 370 - 3 * report.res.at(k); };
        for (int k = 1; k < points; ++k)
            page.line(graphPointX(k, points), y(k), graphPointX(k + 1, points), y(k + 1));
        // The last score is drawn level to the right edge, so a single logged point still shows as
        // a horizontal line.
        page.line(graphPointX(points, points), y(points), 525, y(points));
    }

    // Bottom axis.
    page.setPenSize(1, 1);
    page.setColor(Grey);
    for (int x : {50, 167, 289, 408, 526})
        page.line(x, 372, x, 380);
    page.setColor(Qt::black);
    page.setFont(Page::Face::Geneva, 12);
    page.text(46, 392, QStringLiteral("0"));
    const QStringList axis = DrillStatistics::axisLabels(report.Twords);
    const int centres[] = {167, 289, 408, 526};
    for (int i = 0; i < 4; ++i)
        page.text(int(centres[i] - page.textWidth(axis.at(i)) / 2.0), 394, axis.at(i));

    // Totals.
    page.text(50, 430, report.totalWordsText);
    page.text(270, 430, report.averageText);

    // The log.
    page.setFont(Page::Face::Geneva, 9);
    page.text(50, 465, LogColumnHeads);
    page.line(50, 470, 500, 470);
    const StringGrid &h = report.history;
    const int entries = std::min(200, h.ubound(2));
    if (h.ubound(1) < 5 || entries < 1)
        return;
    int y = 484;
    // Entry 1 is printed without a test of its time; after it, the first empty time ends the list.
    // At 12 per row this page takes 19 entries and a continued one 51.
    for (int r = 1;;) {
        page.text(50, y, h(1, r));
        page.text(215, y, h(2, r));
        page.text(270, y, h(3, r));
        page.text(330, y, h(4, r));
        page.text(450, y, h(5, r));
        ++r;
        y += 12;
        if (y > 700) {
            page.newPage();
            page.setFont(Page::Face::Geneva, 12);
            page.text(50, 35, heading + QStringLiteral(" - continued"));
            page.setFont(Page::Face::Geneva, 9);
            page.text(50, 71, LogColumnHeads);
            page.line(50, 76, 500, 76);
            y = 90;
        }
        if (r > entries || h(5, r).isEmpty())
            break;
    }
}

} // namespace ResultsPrint
