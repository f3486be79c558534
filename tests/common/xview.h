#pragma once
// The X server's own view of the program's windows, for tests on a real display: where a
// window's content stands on the root window, and which window the window manager stacks on top.
// Qt's pos() and geometry() say what Qt asked for or believes; these ask the server.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include "closerequest.h"
#include "testenv.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace XView
{
inline xcb_connection_t *connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t root()
{
    xcb_connection_t *c = connection();
    return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : 0;
}

// The top-left corner of the window's content (its client window) in root coordinates, or
// (-10000, -10000) when the server does not know the window.
inline QPoint contentOrigin(const QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window->internalWinId())
        return {-10000, -10000};
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, xcb_window_t(window->internalWinId()), root(), 0, 0), nullptr),
        &std::free);
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-10000, -10000);
}

// The middle of a control where the X server has its window, for a person's click (Qt's own idea
// of a window's place can lag behind the window manager's).
inline QPoint centreOnScreen(const QWidget *control)
{
    return contentOrigin(control->window()) + control->mapTo(control->window(), control->rect().center());
}

// The content's rectangle on the root window.
inline QRect contentRect(const QWidget *window)
{
    xcb_connection_t *c = connection();
    QSize size;
    if (c && window->internalWinId()) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window->internalWinId())), nullptr),
            &std::free);
        if (g)
            size = QSize(g->width, g->height);
    }
    return QRect(contentOrigin(window), size);
}

namespace detail
{
inline QList<uint32_t> cardinals(xcb_window_t window, const char *name)
{
    QList<uint32_t> values;
    xcb_connection_t *c = connection();
    if (!c || !window)
        return values;
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    if (!atom || !atom->atom)
        return values;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return values;
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        values << v[i];
    return values;
}
} // namespace detail

// The part of the screen the window manager leaves to windows (_NET_WORKAREA of the current
// desktop; the whole root window where it sets none).
inline QRect workArea()
{
    xcb_connection_t *c = connection();
    if (!c)
        return QRect();
    QList<uint32_t> area = detail::cardinals(root(), "_NET_WORKAREA");
    const QList<uint32_t> desktop = detail::cardinals(root(), "_NET_CURRENT_DESKTOP");
    const qsizetype at = 4 * (desktop.isEmpty() ? 0 : desktop.first());
    if (area.size() >= at + 4)
        return QRect(int(area[at]), int(area[at + 1]), int(area[at + 2]), int(area[at + 3]));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

// The frame the window manager drew around the window (_NET_FRAME_EXTENTS: left, right, top,
// bottom), or nothing while it has told none.
inline std::optional<QMargins> frameExtents(const QWidget *window)
{
    const QList<uint32_t> e = detail::cardinals(xcb_window_t(window->internalWinId()), "_NET_FRAME_EXTENTS");
    if (e.size() < 4)
        return std::nullopt;
    return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
}

// A rectangle for messages: "left,top widthxheight".
inline QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

namespace detail
{
inline QList<xcb_window_t> windows(xcb_window_t window, const char *name)
{
    QList<xcb_window_t> ids;
    xcb_connection_t *c = connection();
    if (!c || !window)
        return ids;
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    if (!atom || !atom->atom)
        return ids;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_WINDOW, 0, 65536), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return ids;
    const auto *v = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_window_t));
    for (int i = 0; i < n; ++i)
        ids << v[i];
    return ids;
}
} // namespace detail

// The window manager's stacking list (_NET_CLIENT_LIST_STACKING), bottom to top. xfwm4 writes it
// only when it restacks, which it never does while it manages a single window: a lone client
// (_NET_CLIENT_LIST) missing from it is the whole stacking.
inline QList<xcb_window_t> stacking()
{
    QList<xcb_window_t> order = detail::windows(root(), "_NET_CLIENT_LIST_STACKING");
    const QList<xcb_window_t> clients = detail::windows(root(), "_NET_CLIENT_LIST");
    if (clients.size() == 1 && !order.contains(clients.first()))
        order = clients;
    return order;
}

// Where the window stands in the stacking list (higher is nearer the front); -1 when not listed.
inline qsizetype stackIndex(const QWidget *window)
{
    return window->internalWinId() ? stacking().indexOf(xcb_window_t(window->internalWinId())) : -1;
}

// Whether a is stacked above b.
inline bool above(const QWidget *a, const QWidget *b)
{
    const QList<xcb_window_t> order = stacking();
    const qsizetype ia = a->internalWinId() ? order.indexOf(xcb_window_t(a->internalWinId())) : -1;
    const qsizetype ib = b->internalWinId() ? order.indexOf(xcb_window_t(b->internalWinId())) : -1;
    return ia >= 0 && ib >= 0 && ia > ib;
}

// The window's map state as the server says: 0 unmapped, 1 mapped under an unmapped parent
// (a hidden frame), 2 viewable; -1 when the server does not know the window.
inline int mapState(const QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window || !window->internalWinId())
        return -1;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window->internalWinId())),
                                        nullptr),
        &std::free);
    return attributes ? attributes->map_state : -1;
}

// How long what a test reads of the window manager's work must stay as it is before the test takes
// it: a window manager grants a program's requests one at a time, and on a busy machine (two cores
// shared by several tests, each with a window manager and the sanitizers) the next may come a few
// hundred milliseconds after the last.
constexpr int HoldMs = 500;

// Waits until cond is true and has stayed true for HoldMs: the keyboard or the stacking as the
// window manager leaves them, not as they pass by.
inline bool holds(const std::function<bool()> &cond, int timeoutMs = TestEnv::WindowWaitMs)
{
    QElapsedTimer since;
    return TestEnv::waitFor(
        [&] {
            if (!cond()) {
                since.invalidate();
                return false;
            }
            if (!since.isValid())
                since.start();
            return since.elapsed() >= HoldMs;
        },
        timeoutMs);
}

// A window as the window manager shows it once it is done with it: the content's rectangle on
// the root window and the frame around it.
struct Settled {
    QRect content;
    QMargins frame;
    bool held = false; // false: it never came to rest in time (content and frame as last read)
    QRect framed() const { return content.marginsAdded(frame); }
};

// The one wait every window test makes before it reads a window's place, size or frame, as a person
// waits to see where a window stays: the server shows the window (viewable), the window manager
// lists it and has framed it (_NET_FRAME_EXTENTS), and its rectangle and frame have held for
// HoldMs. Before that the server's answer is only a step of the window manager's work: kwin_x11
// reparents a new window into a frame at 0,0 and places it after; xfwm4 grants a program's
// resizes of a window being shown one by one, the window not yet mapped meanwhile.
inline Settled settle(const QWidget *window, int timeoutMs = TestEnv::WindowWaitMs)
{
    const QPointer<const QWidget> w(window);
    Settled s;
    QElapsedTimer still;
    bool gone = false;
    TestEnv::waitFor(
        [&] {
            if (!w || !w->isVisible()) // closed or hidden meanwhile: nothing to wait for
                return gone = true;
            const QRect now = contentRect(w);
            const std::optional<QMargins> frame = frameExtents(w);
            const bool shown = now.left() > -10000 && mapState(w) == 2 && stackIndex(w) >= 0 && frame.has_value();
            if (!shown || !still.isValid() || now != s.content || frame != std::optional<QMargins>(s.frame)) {
                s.content = now;
                s.frame = frame.value_or(QMargins());
                if (shown)
                    still.start();
                else
                    still.invalidate();
                QTest::qWait(50);
                return false;
            }
            if (still.elapsed() < HoldMs) {
                QTest::qWait(50);
                return false;
            }
            return s.held = true;
        },
        timeoutMs);
    if (!s.held && !gone)
        qWarning("%s did not settle in %d ms: last seen at %d,%d %dx%d, map state %d, stacking index %lld",
                 qPrintable(w ? w->objectName() : QStringLiteral("a closed window")), timeoutMs,
                 s.content.x(), s.content.y(), s.content.width(), s.content.height(), w ? mapState(w) : -1,
                 qint64(w ? stackIndex(w) : -1));
    return s;
}

// The content's rectangle once settled (see settle()).
inline QRect settledContent(const QWidget *window)
{
    return settle(window).content;
}

// The same, for a click: a person clicks a window once it stands where it stays.
inline QRect inPlace(const QWidget *window)
{
    return settle(window).content;
}

// The window with its frame on the root window, once settled.
inline QRect framedRect(const QWidget *window)
{
    return settle(window).framed();
}

// Whether window has the keyboard as the server says, and keeps it (see holds()).
inline bool keepsKeyboard(const QWidget *window, int timeoutMs = TestEnv::WindowWaitMs);

// Whether a stays stacked above b (see holds()).
inline bool staysAbove(const QWidget *a, const QWidget *b, int timeoutMs = TestEnv::WindowWaitMs)
{
    const QPointer<const QWidget> pa(a), pb(b);
    return holds([&] { return pa && pb && above(pa, pb); }, timeoutMs);
}

// The window that has the keyboard, as the server says.
inline xcb_window_t inputFocus()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return reply ? reply->focus : 0;
}

inline bool hasKeyboard(const QWidget *window)
{
    return window->internalWinId() && inputFocus() == xcb_window_t(window->internalWinId());
}

inline bool keepsKeyboard(const QWidget *window, int timeoutMs)
{
    const QPointer<const QWidget> w(window);
    return holds([&] { return w && w->isVisible() && hasKeyboard(w); }, timeoutMs);
}

// A point of the main window where a click hits no control (left of the donation line at the
// bottom), from the content's rectangle on the root window.
inline QPoint blankOfMainWindow(const QRect &mainContent)
{
    return mainContent.bottomLeft() + QPoint(8, -12);
}

// The program's window that has the keyboard, as the server says (for messages), or "none".
inline QString keyboardOwner()
{
    const xcb_window_t focus = inputFocus();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() && xcb_window_t(w->internalWinId()) == focus)
            return w->objectName();
    }
    return QStringLiteral("none of the program's windows");
}

// Whether a person's key now reaches window: the server gives it the keyboard and the program has
// taken it over (Qt's active window and focus window). The server shows the keyboard moved before
// the program has handled the move, and until then the program may still be handing the keyboard
// on itself (to what waits, once a window has closed): a key typed in between can be lost.
inline bool takesKeys(const QWidget *window)
{
    return window && window->isVisible() && hasKeyboard(window) && QApplication::activeWindow() == window
           && window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle();
}

// Waits as a person waits before typing: until window takes keys, and still does a moment later
// (see holds()).
inline bool waitTakesKeys(const QWidget *window, int timeoutMs = TestEnv::WindowWaitMs)
{
    const QPointer<const QWidget> w(window);
    return holds([&w] { return takesKeys(w); }, timeoutMs);
}

// Waits until keyboard (none: any window) has the keyboard and each pair's first window stands
// above its second, and all of it has held (see holds()): where a step leaves the keyboard and the
// stacking once the window manager is done, however late a loaded machine lets it finish. Bounded
// only to report a hang. Empty once so; else what was last amiss, for messages.
inline QString standsSo(const QWidget *keyboard, const QList<QPair<QWidget *, QWidget *>> &inFront,
                        int timeoutMs = TestEnv::WindowWaitMs)
{
    const QPointer<const QWidget> k(keyboard);
    QList<QPair<QPointer<QWidget>, QPointer<QWidget>>> pairs;
    for (const auto &[front, back] : inFront)
        pairs << qMakePair(QPointer<QWidget>(front), QPointer<QWidget>(back));
    const auto amiss = [&]() -> QString {
        for (const auto &[front, back] : pairs) {
            if (!front || !back)
                return QStringLiteral("a window of the step was closed");
            if (!above(front, back))
                return front->objectName() + QStringLiteral(" is not in front of ") + back->objectName();
        }
        if (keyboard && (!k || !k->isVisible() || !hasKeyboard(k)))
            return QStringLiteral("the keyboard is not at ") +
                   (k ? k->objectName() : QStringLiteral("a closed window"));
        return {};
    };
    return holds([&] { return amiss().isEmpty(); }, timeoutMs) ? QString() : amiss();
}

// Whether the window manager shows window as the active one (_NET_ACTIVE_WINDOW on the root): it
// has taken in that the window has the keyboard, and draws it so. The program may have handed the
// keyboard over itself before then; until the window manager catches up, metacity keeps its
// click-to-focus grab on the window, and a click there waits for it while keys typed after the
// click reach the window first.
inline bool shownActive(const QWidget *window)
{
    if (!window || !window->internalWinId())
        return false;
    const QList<xcb_window_t> active = detail::windows(root(), "_NET_ACTIVE_WINDOW");
    return !active.isEmpty() && active.first() == xcb_window_t(window->internalWinId());
}

// Waits as a person waits before clicking in a window and typing on: the window takes keys and the
// window manager shows it active, and both still hold a moment later (see holds()).
inline bool waitTakesInput(const QWidget *window, int timeoutMs = TestEnv::WindowWaitMs)
{
    const QPointer<const QWidget> w(window);
    return holds([&w] { return takesKeys(w) && shownActive(w); }, timeoutMs);
}

// Where the keyboard is for the server and for the program, for messages.
inline QString keyboardBothWays()
{
    const QWidget *active = QApplication::activeWindow();
    return QStringLiteral("at ") + keyboardOwner() + QStringLiteral(" as the X server says, at ")
           + (active ? active->objectName() : QStringLiteral("no window")) + QStringLiteral(" as the program says");
}

// The program's shown windows that the window manager lists, front first.
inline QList<QWidget *> shownFrontToBack()
{
    QList<QWidget *> windows;
    const QList<xcb_window_t> order = stacking();
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->internalWinId() && xcb_window_t(w->internalWinId()) == *it)
                windows << w;
        }
    }
    return windows;
}

// The stacking of the program's shown windows for messages: object names, front first.
inline QString stackingText()
{
    QStringList names;
    for (QWidget *w : shownFrontToBack())
        names << w->objectName();
    return names.join(QStringLiteral(" > "));
}

// Where the keyboard is and the stacking, for messages: " (keyboard at ...; stacking ...)".
inline QString keyboardAndStacking()
{
    return QStringLiteral(" (keyboard at ") + keyboardOwner() + QStringLiteral("; stacking ") + stackingText() + u')';
}

// A person's click on the screen at p (through the server, so the window manager sees it), with
// the key withKey held down (an xdotool key name, e.g. "ctrl"; empty: none).
inline bool clickAt(const QPoint &p, const QString &withKey = QString())
{
    QStringList args{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
    if (!withKey.isEmpty())
        args << QStringLiteral("keydown") << withKey;
    args << QStringLiteral("click") << QStringLiteral("1");
    if (!withKey.isEmpty())
        args << QStringLiteral("keyup") << withKey;
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The program's window whose frame is the top window of the screen at p, as the server stacks
// them (for messages): its object name, else "the desktop or another program".
inline QString windowAt(const QPoint &p)
{
    xcb_connection_t *c = connection();
    if (!c)
        return QString();
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> hit(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root(), root(), int16_t(p.x()), int16_t(p.y())),
                                        nullptr),
        &std::free);
    if (hit && hit->child) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !w->internalWinId())
                continue;
            // Up from the window to the root's child that holds it: the window manager's frame.
            xcb_window_t at = xcb_window_t(w->internalWinId());
            for (int depth = 0; at && at != hit->child && depth < 8; ++depth) {
                std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                    xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr), &std::free);
                at = tree && tree->parent != tree->root ? tree->parent : 0;
            }
            if (at == hit->child)
                return w->objectName();
        }
    }
    return QStringLiteral("the desktop or another program");
}

// A person's click on control (withKey held, as clickAt), once its window has settled (see settle())
// and is what the screen shows there: another window
// may still stand over it (a window manager can keep the focused window over a new one), and it
// would take the click. The button's place is read anew each time: the window may still be moved
// (a window manager placing it late on a busy machine). False when the window never came to front
// there (where says what was there, and where the window stood) or xdotool failed.
inline bool clickSeen(const QWidget *control, QString *where = nullptr, int timeoutMs = TestEnv::WindowWaitMs,
                      const QString &withKey = QString())
{
    if (!control)
        return false;
    // Held weakly: a box may be closed by the program while the click waits for it.
    const QPointer<const QWidget> button(control);
    const QPointer<const QWidget> own(control->window());
    const QString window = own->objectName();
    const QString name = control->objectName();
    settle(own, timeoutMs);
    QPoint p = button ? centreOnScreen(button) : QPoint();
    const QPoint firstPoint = p;
    const QString first = windowAt(p);
    QElapsedTimer waited;
    waited.start();
    if (!TestEnv::waitFor(
            [&] {
                if (!button)
                    return true;
                p = centreOnScreen(button);
                return windowAt(p) == window;
            },
            timeoutMs) ||
        !button) {
        if (where)
            *where = !button ? QStringLiteral("nothing: %1 was closed while the click waited").arg(window)
                             : QStringLiteral("%1 (at %2,%3; %4 at %5)")
                                   .arg(windowAt(p))
                                   .arg(p.x())
                                   .arg(p.y())
                                   .arg(window, describe(contentRect(own)));
        return false;
    }
    if (first != window || p != firstPoint) // said, so that runs show how often a click had to wait
        qWarning("click on %s waited %lld ms for %s to come to front there (%s was at %d,%d; clicked at %d,%d)",
                 qPrintable(name), qint64(waited.elapsed()), qPrintable(window), qPrintable(first),
                 firstPoint.x(), firstPoint.y(), p.x(), p.y());
    return clickAt(p, withKey);
}

// The first of candidates that none of cover holds, or (-1, -1).
inline QPoint firstUncovered(const QList<QPoint> &candidates, const QList<QRect> &cover)
{
    for (const QPoint &p : candidates) {
        if (std::none_of(cover.cbegin(), cover.cend(), [&p](const QRect &r) { return r.contains(p); }))
            return p;
    }
    return {-1, -1};
}

// A person's click at p, a point the caller found bare (x below 0 where it found none: noPoint
// says so), for a step of a test: what went wrong, or nothing once the window manager and the
// program have done what they do on a click.
inline QString clickStep(const QPoint &p, const QString &noPoint)
{
    if (p.x() < 0)
        return noPoint;
    if (!clickAt(p))
        return QStringLiteral("xdotool failed");
    QTest::qWait(400);
    return {};
}

// The pointer moved to p as a person moves the mouse, without a click.
inline bool movePointerTo(const QPoint &p)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}) == 0;
}

// The desktop's close request, as a click on the window's close box sends it.
inline bool closeRequest(const QWidget *window)
{
    return CloseRequest::send(uint32_t(window->winId()));
}

// A person's key press (xdotool key names, e.g. "Return"), sent to the window with the keyboard.
inline bool pressKey(const QString &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}
} // namespace XView
