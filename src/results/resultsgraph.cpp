#include "results/resultsgraph.h"

#include <QFont>
#include <QPainter>

namespace ResultsGraph
{

namespace
{
// The framework's pens are rectangles whose top-left corner follows the line; a square-capped
// Qt pen of the same width centred one half-width further right and down covers the same pixels.
void penLine(QPainter &g, int x1, int y1, int x2, int y2, int size)
{
    const qreal half = size / 2.0;
    g.drawLine(QPointF(x1 + half, y1 + half), QPointF(x2 + half, y2 + half));
}
} // namespace

int pointX(int k, int points, int width)
{
    if (points <= 0)
        return 0;
    return int(double(qint64(k - 1) * width) / points);
}

void paint(QPainter &g, int width, const QVector<int> &res, int Twords)
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);

    // Guides at 0, 20, 40, 60, 80 and 100 percent: 1 wide, 4 high.
    for (int y : {299, 239, 179, 119, 59, 0})
        g.fillRect(QRect(0, y, width + 1, 4), Guide);

    const int points = int(res.size()) - 1;
    if (Twords > 0 && points >= 1) {
        QPen pen(Ink, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        g.setPen(pen);
        for (int k = 1; k < points; ++k)
            penLine(g, pointX(k, points, width), scoreY(res.at(k)), pointX(k + 1, points, width),
                    scoreY(res.at(k + 1)), 2);
        const int lastY = scoreY(res.at(points));
        penLine(g, pointX(points, points, width), lastY, width, lastY, 2);
    } else {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(24);
        g.setFont(font);
        g.setPen(Ink);
        g.drawText(QPoint(137, 157), QStringLiteral("No Data to show"));
    }
    g.restore();
}

} // namespace ResultsGraph
