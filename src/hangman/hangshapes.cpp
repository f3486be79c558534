/*
 * Builds and paints the hangman window's simple shapes. The three factories fill in the fields
 * their kind needs and place the widget over its box; paintEvent then switches on the kind and
 * draws from those fields in the widget's own coordinates. The parent given to a factory owns the
 * shape, as with other Qt child widgets.
 */
#include "hangman/hangshapes.h"

#include <QPainter>

HangShape::HangShape(QWidget *parent, Kind kind) : QWidget(parent), m_kind(kind)
{
    // A shape's box covers more than its drawing, so clicks pass through it to what lies behind.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

HangShape *HangShape::line(QWidget *parent, QPoint a, QPoint b, int penWidth, const QColor &color)
{
    auto *s = new HangShape(parent, Kind::Line);
    s->m_pen = penWidth;
    s->m_color = color;
    // The box holds the ends plus the pen on every side, so square caps are not clipped.
    const int margin = penWidth;
    // Normalizing allows the ends in either order. For (74,26) to (74,197) with pen 5 the box runs
    // from (69,21) to (79,202), and the ends become (5,5) and (5,176) inside it.
    const QRect box = QRect(a, b).normalized().adjusted(-margin, -margin, margin, margin);
    s->setGeometry(box);
    s->m_a = a - box.topLeft();
    s->m_b = b - box.topLeft();
    return s;
}

HangShape *HangShape::oval(QWidget *parent, const QRect &bounds, int penWidth, const QColor &border,
                           const QColor &fill)
{
    auto *s = new HangShape(parent, Kind::Oval);
    s->m_pen = penWidth;
    s->m_color = border;
    s->m_fill = fill;
    s->setGeometry(bounds);
    return s;
}

HangShape *HangShape::frame(QWidget *parent, const QRect &bounds, int penWidth, const QColor &fill,
                            const QColor &topLeft, const QColor &bottomRight)
{
    auto *s = new HangShape(parent, Kind::Frame);
    s->m_pen = penWidth;
    s->m_fill = fill;
    s->m_color = topLeft;
    s->m_second = bottomRight;
    s->setGeometry(bounds);
    return s;
}

void HangShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    switch (m_kind) {
    case Kind::Line:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_color, m_pen, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(m_a, m_b);
        break;
    case Kind::Oval: {
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so half its width (1.5 for pen 3) would otherwise
        // fall outside the widget and be cut off.
        const qreal inset = m_pen / 2.0;
        p.setPen(QPen(m_color, m_pen));
        p.setBrush(m_fill);
        p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
        break;
    }
    case Kind::Frame: {
        const QRect r = rect();
        p.fillRect(r, m_fill);
        for (int i = 0; i < m_pen; ++i) {
            // Top and left edges in the shadow colour, bottom and right in the light one.
            p.fillRect(QRect(r.left() + i, r.top() + i, r.width() - 2 * i, 1), m_color);
            p.fillRect(QRect(r.left() + i, r.top() + i, 1, r.height() - 2 * i), m_color);
            // Drawn after the top and left edges, so the two shared corners, bottom left and top
            // right, take the second colour.
            p.fillRect(QRect(r.left() + i, r.bottom() - i, r.width() - 2 * i, 1), m_second);
            p.fillRect(QRect(r.right() - i, r.top() + i, 1, r.height() - 2 * i), m_second);
        }
        break;
    }
    }
}

#include "moc_hangshapes.cpp"
