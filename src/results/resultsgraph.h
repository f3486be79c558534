#pragma once
// The score graph: one point per five words of every logged drill, oldest at the left, 0% at
// y 300 and 100% at y 0, drawn over six white guide lines. Used by the Graph tab's canvas.
#include <QColor>
#include <QVector>

class QPainter;

namespace ResultsGraph
{
inline const QColor Ink(0x00, 0x00, 0x99);
inline const QColor Guide(0xFF, 0xFF, 0xFF);

// y of a score in percent.
inline int scoreY(int score) { return 300 - 3 * score; }
// x of point k (1..P) on a canvas width wide: ((k - 1) * width) / P, truncated.
int pointX(int k, int points, int width);

// Draws the guides, then the curve of res (points at 1..P) or, when there are no words or no
// points, the text "No Data to show". width is the canvas's width at paint time.
void paint(QPainter &g, int width, const QVector<int> &res, int Twords);
} // namespace ResultsGraph
