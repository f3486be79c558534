#include "shell/waitline.h"

#include "shell/formfont.h"
#include "shell/windowplace.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPolygonF>
#include <QProgressBar>
#include <QSet>
#include <QTabBar>
#include <QWindow>
#include <QtMath>

#include <algorithm>

namespace
{
QPointer<QLabel> g_line;
QString g_text; // whole, as the guard says it

constexpr int kEdge = 4; // from the window's edges
constexpr int kGap = 2;  // from anything drawn in the window
constexpr int kLargestPx = 12;
constexpr int kSmallestPx = 10;
constexpr int kBox = 1; // the box's width

bool isWork(QWidget *window, const QList<QPointer<QWidget>> &work)
{
    return std::any_of(work.cbegin(), work.cend(),
                       [window](const QPointer<QWidget> &w) { return w && w->window() == window; });
}

// The window that opened this one (its parent, or the window it stays in front of).
QWidget *ownerOf(QWidget *window)
{
    if (QWidget *parent = window->parentWidget())
        return parent->window();
    const QWindow *handle = window->windowHandle();
    const QWindow *transient = handle ? handle->transientParent() : nullptr;
    if (!transient)
        return nullptr;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops)
        if (top->windowHandle() == transient)
            return top;
    return nullptr;
}

// What the line must not cover: every control and every picture or text a window shows, that
// is, each visible widget that draws its own content (one with no visible widgets in it, or a
// control made of parts). Containers only hold them.
QList<QRect> drawnIn(QWidget *host)
{
    QList<QRect> rects;
    const QList<QWidget *> widgets = host->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w == g_line || w->window() != host || !w->isVisibleTo(host))
            continue; // a dialog it owns is a window of its own
        bool leaf = true;
        for (QObject *child : w->children()) {
            auto *cw = qobject_cast<QWidget *>(child);
            if (cw && !cw->isWindow() && cw != g_line && cw->isVisibleTo(host)) {
                leaf = false;
                break;
            }
        }
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractScrollArea *>(w) ||
                             qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                             qobject_cast<QAbstractSlider *>(w) || qobject_cast<QTabBar *>(w) ||
                             qobject_cast<QMenuBar *>(w) || qobject_cast<QLineEdit *>(w) ||
                             qobject_cast<QProgressBar *>(w);
        if (!leaf && !control)
            continue;
        const QRect r = QRect(w->mapTo(host, QPoint(0, 0)), w->size()).intersected(host->rect());
        if (!r.isEmpty())
            rects << r;
    }
    return rects;
}

// The widest strip of height h free of rects, up to wanted wide, nearest the window's foot.
QRect freeStrip(const QSize &window, const QList<QRect> &rects, int h, int wanted)
{
    QList<int> tops{window.height() - kEdge - h};
    for (const QRect &r : rects)
        tops << r.top() - kGap - h << r.bottom() + 1 + kGap;
    QRect best;
    int bestWidth = 0;
    for (const int y : std::as_const(tops)) {
        if (y < 0 || y + h > window.height())
            continue;
        QList<std::pair<int, int>> blocked;
        for (const QRect &r : rects)
            if (r.top() < y + h + kGap && r.bottom() + kGap >= y)
                blocked.append({r.left() - kGap, r.right() + 1 + kGap});
        std::sort(blocked.begin(), blocked.end());
        int from = kEdge;
        const int end = window.width() - kEdge;
        blocked.append({end, end});
        for (const auto &[left, right] : std::as_const(blocked)) {
            const int to = std::min(left, end);
            if (to > from) {
                const int width = std::min(to - from, wanted);
                if (width > bestWidth || (width == bestWidth && y > best.top()))
                    best = QRect(from + (to - from - width) / 2, y, width, h), bestWidth = width;
            }
            from = std::max(from, right);
        }
    }
    return best;
}

// The line's label. Its box is drawn on the whole screen pixels the label covers: at a scale
// such as 120 dpi's a side on a pixel the label covers only in part was cut off.
class LineLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event); // the background and the text
        QPainter p(this);
        const QTransform toScreen = p.deviceTransform();
        const QRectF covered = toScreen.mapRect(QRectF(rect()));
        const int left = qCeil(covered.left()), top = qCeil(covered.top());
        const int right = qFloor(covered.right()) - 1, bottom = qFloor(covered.bottom()) - 1;
        if (right <= left || bottom <= top)
            return;
        // Through the centres of those pixels, one screen pixel wide.
        const QTransform back = toScreen.inverted();
        const auto at = [&back](int x, int y) { return back.map(QPointF(x + 0.5, y + 0.5)); };
        p.setPen(QPen(palette().color(QPalette::WindowText), 0));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF{at(left, top), at(right, top), at(right, bottom), at(left, bottom)});
    }
};

QLabel *makeLine(QWidget *host)
{
    auto *line = new LineLabel(host);
    line->setObjectName(QStringLiteral("WaitLine"));
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setFocusPolicy(Qt::NoFocus);
    line->setAlignment(Qt::AlignCenter);
    line->setTextFormat(Qt::PlainText);
    // The box (one pixel, drawn by the label) and the room inside it.
    line->setFrameShape(QFrame::NoFrame);
    line->setContentsMargins(kBox + 6, kBox + 1, kBox + 6, kBox + 1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xf8, 0xd0));
    palette.setColor(QPalette::WindowText, Qt::black);
    line->setPalette(palette);
    return line;
}

// Places the line in host if a strip there takes at least a word of it: whole in the largest
// font that fits, down to the smallest, where it is cut at its end if it must be.
bool placeIn(QWidget *host, const QString &text)
{
    if (!g_line || g_line->parentWidget() != host) {
        delete g_line.data();
        g_line = makeLine(host);
    }
    const QList<QRect> drawn = drawnIn(host);
    const QMargins margins = g_line->contentsMargins(); // the box and the room inside it
    const int chrome = margins.left() + margins.right() + 2;
    QRect strip;
    for (int px = kLargestPx; px >= kSmallestPx; --px) {
        g_line->setFont(FormFont::font(FormFont::Face::System, px));
        const QFontMetrics metrics(g_line->font());
        const int height = metrics.height() + margins.top() + margins.bottom();
        const int wanted = metrics.horizontalAdvance(text) + chrome;
        strip = freeStrip(host->size(), drawn, height, wanted);
        if (strip.width() >= wanted)
            break;
    }
    const QFontMetrics metrics(g_line->font());
    const int least = metrics.horizontalAdvance(text.section(u' ', 0, 0) + u'\u2026') + chrome;
    if (strip.width() < least)
        return false;
    // The same measure as the strip's: the shortening measures more finely and could cut a line
    // that fits.
    const int room = strip.width() - chrome;
    g_line->setText(metrics.horizontalAdvance(text) <= room ? text
                                                            : metrics.elidedText(text, Qt::ElideRight, room));
    g_line->setGeometry(strip);
    g_line->raise();
    g_line->show();
    return true;
}
} // namespace

QWidget *WaitLine::hostFor(QWidget *front, const QList<QPointer<QWidget>> &work)
{
    QSet<QWidget *> seen;
    for (QWidget *w = front; w && !seen.contains(w); w = ownerOf(w)) {
        seen.insert(w);
        // A dialog is a notice or a question unless the waiting work keeps it open.
        if (w->isVisible() && !qobject_cast<QMenu *>(w) && (!qobject_cast<QDialog *>(w) || isWork(w, work)))
            return w;
    }
    for (qsizetype i = work.size() - 1; i >= 0; --i)
        if (work.at(i) && work.at(i)->window()->isVisible())
            return work.at(i)->window();
    QWidget *main = WindowPlace::mainWindow();
    return main && main->isVisible() ? main : nullptr;
}

void WaitLine::show(const QString &text, QWidget *front, const QList<QPointer<QWidget>> &work)
{
    g_text = text;
    QWidget *host = text.isEmpty() ? nullptr : hostFor(front, work);
    QSet<QWidget *> tried;
    while (host && !tried.contains(host)) {
        tried.insert(host);
        if (placeIn(host, text))
            return;
        // No room here: the window that owns it, then the work's own.
        QWidget *next = ownerOf(host);
        host = next ? hostFor(next, work) : hostFor(nullptr, work);
    }
    if (g_line)
        g_line->hide();
}

void WaitLine::remove()
{
    delete g_line.data();
    g_text.clear();
}

QString WaitLine::shownText()
{
    return g_line && g_line->isVisible() ? g_text : QString();
}

QLabel *WaitLine::label()
{
    return g_line;
}
