#include "shell/windowplace.h"

#include "platform/titlebarfont.h"
#include "shell/windowmodel.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QRawFont>
#include <QTimer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
const char *const PlacerName = "qv_window_placer";

QRect mainScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// An owner that has a place: shown once, or put somewhere; a window never placed is no guide.
bool placed(const QWidget *owner)
{
    return owner && owner->isWindow() &&
           (owner->isVisible() || owner->testAttribute(Qt::WA_WState_ExplicitShowHide) || owner->testAttribute(Qt::WA_Moved));
}

// The window that stands for over when window is placed. A window centred over the main window
// whose place the window system would choose (byOwner) stands over the window it belongs to when
// that is another window on screen: the one whose command opened it (the class editor, Preferences)
// wherever it was moved. The main window while it is hidden is no guide, as a window that took its
// place (hangman, an editor, the history) is where the user is and owns what opens now. A window
// that itself takes the main window's place is placed where the main window was (see inPlaceOf).
QWidget *standIn(QWidget *over, const QWidget *window, bool byOwner = false)
{
    if (!over || over != WindowPlace::mainWindow() || window->property("qvInPlaceOf").toBool())
        return over;
    if (QWidget *owner = WindowModel::ownerOf(window);
        byOwner && owner && owner != over && owner != window && owner->isVisible())
        return owner;
    if (over->isVisible())
        return over;
    QWidget *front = WindowModel::mainOwner();
    if (!front || front == window || !front->isVisible() || WindowModel::owns(window, front))
        return over;
    return front;
}

// The frame around a shown window as Qt has it, when that can be right. Qt measures it from the
// window manager's frame window as it is at a move or resize of the window, and keeps it until the
// next one; kwin_x11 starts a frame as a 1x1 window and sizes it after, so a window measured
// before then keeps a frame narrower than itself, which would let a window grow past the screen.
std::optional<QMargins> knownFrame(const QWidget *w)
{
    if (!w || !w->isVisible())
        return std::nullopt;
    const QRect f = w->frameGeometry(), g = w->geometry();
    if (f == g || !f.contains(g))
        return std::nullopt;
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// Places a window at its next show (see ShowWatch), before the window system maps it.
class Placer : public QObject
{
public:
    Placer(QWidget *window, std::function<QPoint(const QSize &)> where)
        : QObject(window), m_window(window), m_where(std::move(where))
    {
        setObjectName(QLatin1String(PlacerName));
    }

    void apply()
    {
        QWidget *w = m_window;
        const QSize size = w->size();
        QPoint at = m_where(size);
        // The frame the window manager adds, as far as it is known: the window's own once it has
        // been framed, else that of the main window, else the one known when the place was asked
        // (a window that takes the main window's place is shown after the main window is hidden).
        std::optional<QMargins> known = knownFrame(w);
        if (!known)
            known = knownFrame(WindowPlace::mainWindow());
        if (known)
            m_frame = *known;
        const QMargins frame = m_frame;
        const QRect screen = mainScreen();
        const int maxLeft = screen.right() + 1 - frame.right() - size.width();
        at.setX(std::max(screen.left() + frame.left(), std::min(at.x(), maxLeft)));
        const int maxTop = screen.bottom() + 1 - frame.bottom() - size.height();
        at.setY(std::max(screen.top() + frame.top(), std::min(at.y(), maxTop)));
        // setGeometry, unlike move, gives the content's place (and asks the window manager to keep
        // the content there rather than the frame).
        w->setGeometry(QRect(at, size));
    }

private:
    QWidget *m_window;
    std::function<QPoint(const QSize &)> m_where;
    QMargins m_frame;
};

Placer *pendingPlacer(const QWidget *window)
{
    for (QObject *child : window->children()) {
        if (child->objectName() == QLatin1String(PlacerName))
            return static_cast<Placer *>(child);
    }
    return nullptr;
}

// Windows being shown that the program does not place: a dialog that Qt centres over its parent
// as its own show ends, or a window the window manager places. Keeping one inside the work area
// then would move it, and a moved dialog counts as placed, so Qt would leave it at the corner
// the keeping put it in.
QList<QPointer<QWidget>> &placedByOthers()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// Settles every window as it is shown: widened for its title, then placed. A window's own show
// handling may still size it (a message box fits itself to its text then), so until the event
// loop turns, each resize settles it again; all of it happens before the window is mapped.
class ShowWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Resize && type != QEvent::WindowTitleChange &&
             type != QEvent::ModifiedChange) ||
            !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!w->isWindow())
            return false;
        if (type == QEvent::Show && !event->spontaneous()) {
            m_settling.append(w);
            if (!pendingPlacer(w) && !w->testAttribute(Qt::WA_Moved))
                placedByOthers().append(w);
            settle(w);
            QPointer<QWidget> shown(w);
            QTimer::singleShot(0, this, [this, shown] {
                m_settling.removeAll(shown);
                m_settling.removeAll(nullptr);
                placedByOthers().removeAll(shown);
                placedByOthers().removeAll(nullptr);
                if (!shown)
                    return;
                if (Placer *placer = pendingPlacer(shown)) {
                    placer->setObjectName(QString());
                    placer->deleteLater();
                }
            });
        } else if (type == QEvent::Resize && !event->spontaneous() && !m_busy && m_settling.contains(w)) {
            // Only the program's own resizes: the window system's are late reports of sizes asked
            // for earlier in the show (a message box's before it fitted its text), and placing
            // for one of those would leave the box where its first size belonged.
            settle(w);
        } else if (type == QEvent::Resize && !event->spontaneous() && !m_busy && w->isVisible() &&
                   !m_settling.contains(w)) {
            // A window that fits itself again after its show (a message box does at its next
            // layout request) keeps the width its title needs.
            m_busy = true;
            WindowPlace::fitTitle(w);
            m_busy = false;
        } else if ((type == QEvent::WindowTitleChange || type == QEvent::ModifiedChange) && w->isVisible() &&
                   !m_busy) {
            WindowPlace::fitTitle(w);
        }
        return false;
    }

private:
    void settle(QWidget *w)
    {
        m_busy = true;
        WindowPlace::fitTitle(w);
        if (Placer *placer = pendingPlacer(w))
            placer->apply();
        m_busy = false;
    }

    QList<QPointer<QWidget>> m_settling;
    bool m_busy = false;
};

void watchShows()
{
    // A tool linking the application's library may run a plain core application: no windows.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->installEventFilter(new ShowWatch(app));
}
Q_COREAPP_STARTUP_FUNCTION(watchShows)

// The window manager's title font, at the screen's real resolution, and what its frame puts
// beside the title on either side: a centred title leaves as much room on its left as the window
// icon and the buttons take on its right.
const QFont &titleFont()
{
    static const QFont font = Platform::titleBarFont();
    return font;
}

// The pixels a title's text takes as the window manager lays it out. Window managers lay titles
// out at the font's exact size (8 points at 120 dpi are 13.33 pixels, where Qt rounds to 13) and
// round or kern glyphs their own way: the glyphs' own advances at the exact size, not kerned,
// are never narrower than what they draw (measured under openbox at 96 and 120 dpi). Letters
// the font lacks are drawn in another font: Qt's measure, with its fallbacks, where it is wider.
int titleTextWidth(const QString &title)
{
    static const QRawFont raw = [] {
        QFont font = titleFont();
        font.setHintingPreference(QFont::PreferNoHinting);
        QRawFont r = QRawFont::fromFont(font);
        if (r.isValid())
            r.setPixelSize(Platform::titleBarPixelSize());
        return r;
    }();
    double width = 0;
    if (raw.isValid()) {
        for (const QPointF &advance : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(title)))
            width += advance.x();
    }
    return int(std::ceil(std::max(width, QFontMetricsF(titleFont()).horizontalAdvance(title))));
}

// Measured under openbox: its icon, buttons and their spacing take 116 pixels beside the label at
// 96 and at 120 dpi alike; the label keeps 2 pixels blank on either side of the text, its shadow
// takes one more, and its layout may round a pixel up.
constexpr int TitleSideRoom = 58; // each side: half of the 116
constexpr int TitleTextRoom = 8;  // the label's own margins

// The frame the window manager puts around a window: its own once it is framed, else that of
// the main window, else as much as the thickest of the desktops' frames.
QMargins frameOf(const QWidget *w)
{
    return knownFrame(w).value_or(knownFrame(WindowPlace::mainWindow()).value_or(QMargins(6, 40, 6, 6)));
}

// The largest content a window may have: its frame inside the screen's work area.
QSize largestContent(const QWidget *w)
{
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QMargins frame = frameOf(w);
    return QSize(std::max(100, area.width() - frame.left() - frame.right()),
                 std::max(100, area.height() - frame.top() - frame.bottom()));
}

// The title as the frame shows it: "[*]" stands for the modified mark.
QString frameTitle(const QWidget *window)
{
    QString title = window->windowTitle();
    title.replace(QLatin1String("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
    return title;
}

// Keeps a window inside the work area: a layout wider or taller than it is cut down to it.
// Returns whether it was.
bool limitToScreen(QWidget *window)
{
    const QSize most = largestContent(window);
    const QSize now = window->size();
    if (now.width() <= most.width() && now.height() <= most.height())
        return false;
    const QSize wanted = now.boundedTo(most);
    window->setMinimumSize(window->minimumSize().boundedTo(wanted));
    window->setMaximumSize(window->maximumSize().boundedTo(most).expandedTo(wanted));
    window->resize(wanted);
    return true;
}

// A window on screen that grew stays inside the work area, frame and all, wherever the window
// manager (or a person) put it: it grows to the right and down from where it stands.
void keepInside(QWidget *window)
{
    if (!window->isVisible() || pendingPlacer(window) || placedByOthers().contains(window))
        return; // a window still being shown is placed with its new size
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QRect now = window->geometry();
    const int x = std::max(area.left() + frame.left(), std::min(now.x(), area.right() + 1 - frame.right() - now.width()));
    const int y = std::max(area.top() + frame.top(), std::min(now.y(), area.bottom() + 1 - frame.bottom() - now.height()));
    if (QPoint(x, y) != now.topLeft())
        window->setGeometry(QRect(QPoint(x, y), now.size()));
}
} // namespace

QWidget *WindowPlace::mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("MainWindow"))
            return w;
    }
    return nullptr;
}

void WindowPlace::place(QWidget *window, std::function<QPoint(const QSize &)> where)
{
    if (!window)
        return;
    // A later request replaces one still waiting.
    while (Placer *waiting = pendingPlacer(window)) {
        waiting->setObjectName(QString());
        waiting->deleteLater();
    }
    auto *placer = new Placer(window, std::move(where));
    // Placed now as well as can be told, so that the window reports its place before it is shown;
    // the show places it again with its owner's place and its own size as they are then.
    placer->apply();
    if (window->isVisible()) {
        placer->setObjectName(QString());
        placer->deleteLater();
    }
}

void WindowPlace::atTop(QWidget *window, int top, QWidget *owner)
{
    QPointer<QWidget> over(owner);
    place(window, [over, top, window](const QSize &size) {
        const QWidget *guide = standIn(over, window, true);
        const QRect across = placed(guide) ? guide->geometry() : mainScreen();
        return QPoint(across.left() + (across.width() - size.width()) / 2, top);
    });
}

void WindowPlace::centredOnScreen(QWidget *window, int top)
{
    atTop(window, top, nullptr);
}

void WindowPlace::besideOwner(QWidget *window, QWidget *owner, QPoint offset)
{
    QPointer<QWidget> from(owner);
    place(window, [from, offset, window](const QSize &) {
        const QWidget *guide = standIn(from, window);
        const QRect base = placed(guide) ? guide->geometry() : mainScreen();
        return base.topLeft() + offset;
    });
}

void WindowPlace::belowOwnerTop(QWidget *window, QWidget *owner, int dy)
{
    QPointer<QWidget> over(owner);
    place(window, [over, dy, window](const QSize &size) {
        const QWidget *guide = standIn(over, window);
        const QRect across = placed(guide) ? guide->geometry() : mainScreen();
        return QPoint(across.left() + (across.width() - size.width()) / 2, across.top() + dy);
    });
}

void WindowPlace::centredOver(QWidget *window, QWidget *owner)
{
    QPointer<QWidget> over(owner);
    place(window, [over, window](const QSize &size) {
        const QWidget *guide = standIn(over, window, true);
        const QRect across = placed(guide) ? guide->geometry() : mainScreen();
        return across.topLeft() + QPoint((across.width() - size.width()) / 2, (across.height() - size.height()) / 2);
    });
}

void WindowPlace::inPlaceOf(QWidget *window, QWidget *replaced)
{
    if (!window)
        return;
    window->setProperty("qvInPlaceOf", true);
    centredOver(window, replaced);
}

namespace
{
// Places a sheet over its owner again whenever the owner moves (see sheetOver).
class OwnerWatch : public QObject
{
public:
    OwnerWatch(QWidget *sheet, QWidget *owner) : QObject(sheet), m_sheet(sheet), m_owner(owner)
    {
        owner->installEventFilter(this);
    }
    ~OwnerWatch() override
    {
        if (m_owner)
            m_owner->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_owner && event->type() == QEvent::Move && m_sheet->isVisible())
            WindowPlace::centredOver(m_sheet, m_owner);
        return false;
    }

private:
    QWidget *m_sheet;
    QPointer<QWidget> m_owner;
};
} // namespace

void WindowPlace::sheetOver(QWidget *window, QWidget *owner)
{
    if (!window || !owner)
        return;
    centredOver(window, owner);
    new OwnerWatch(window, owner);
}

int WindowPlace::titleWidth(const QString &title)
{
    return titleTextWidth(title) + 2 * TitleSideRoom + TitleTextRoom;
}

QString WindowPlace::titleFor(const QString &title, int contentWidth)
{
    if (titleWidth(title) <= contentWidth)
        return title;
    // The longest beginning that fits with the ellipsis after it.
    const QString ellipsis(QChar(0x2026));
    int fits = 0, over = int(title.size());
    while (over - fits > 1) {
        const int mid = (fits + over) / 2;
        if (titleWidth(title.left(mid) + ellipsis) <= contentWidth)
            fits = mid;
        else
            over = mid;
    }
    if (fits > 0 && title.at(fits - 1).isHighSurrogate())
        --fits;
    return title.left(fits) + ellipsis;
}

bool WindowPlace::fitTitle(QWidget *window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    if ((type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet) ||
        window->windowFlags().testAnyFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint))
        return false;
    const QString title = frameTitle(window);
    if (title.isEmpty()) {
        if (limitToScreen(window))
            keepInside(window);
        return false;
    }
    // Never wider than the work area: a title that needs more is shown shortened at its end (on
    // the window system's window only; the program goes on knowing the window by its title).
    const int most = largestContent(window).width();
    const int need = std::min(titleWidth(title), most);
    if (QWindow *handle = window->windowHandle()) {
        const QString shown = titleFor(title, std::min(std::max(need, window->width()), most));
        if (handle->title() != shown)
            handle->setTitle(shown);
    }
    bool widened = false;
    if (window->width() < need) {
        if (window->minimumWidth() == window->maximumWidth()) {
            window->setFixedWidth(need);
        } else {
            window->setMaximumWidth(std::max(window->maximumWidth(), need));
            window->setMinimumWidth(need);
            window->resize(need, window->height());
        }
        widened = true;
    }
    if (limitToScreen(window) || widened)
        keepInside(window);
    return widened;
}
