#pragma once
// The drawing controls of the hangman window: lines between two points, an oval and the sunken
// frames. Each is a child widget over its bounding box, so showing and hiding a part of the
// figure is showing and hiding its control.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>

class HangShape : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Line, Oval, Frame };

    // A line from a to b in parent coordinates.
    static HangShape *line(QWidget *parent, QPoint a, QPoint b, int penWidth, const QColor &color);
    // An oval in bounds with a border and a fill.
    static HangShape *oval(QWidget *parent, const QRect &bounds, int penWidth, const QColor &border,
                           const QColor &fill);
    // A filled rectangle whose top-left border and bottom-right border differ (a sunken frame).
    static HangShape *frame(QWidget *parent, const QRect &bounds, int penWidth, const QColor &fill,
                            const QColor &topLeft, const QColor &bottomRight);

    Kind kind() const { return m_kind; }
    int penWidth() const { return m_pen; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HangShape(QWidget *parent, Kind kind);

    Kind m_kind;
    int m_pen = 1;
    QColor m_color;    // line colour, or the border
    QColor m_fill;     // oval and frame
    QColor m_second;   // the frame's bottom-right border
    QPoint m_a, m_b;   // the line's ends, in this widget's coordinates
};
