#pragma once
// The window manager's title bar of a window, as the X server holds it: openbox frames a window
// in windows of its own, the title bar one of them and the title's label a window inside that.
// A title is shown whole when its text, in the title font of openbox's configuration, fits the
// label with the small edge openbox leaves on either side of the text. The other window managers
// draw the title into the frame window itself (xfwm4, metacity) or draw no title bar here at all
// (kwin_x11 without a decoration package): there is no label to measure, and the checks skip.
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace TitleBar
{
// Empty where the title's label can be measured (openbox); else why not, for QSKIP.
inline QString unmeasurable()
{
    const QString wm = TestEnv::windowManager();
    if (wm == QLatin1String("openbox"))
        return QString();
    if (wm == QLatin1String("kwin_x11"))
        return QStringLiteral("kwin_x11 draws no title bars here (no decoration package): no title to measure");
    return wm + QStringLiteral(" draws the title into its frame window: no label window to measure");
}

// The X server's resolution: Xft.dpi where the desktop sets it, else the screen's own size. The
// window manager draws its title font (sized in points) at it.
inline double serverDpi()
{
    xcb_connection_t *c = XView::connection();
    if (!c)
        return 96;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> resources(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0,
                                                1 << 16),
                               nullptr),
        &std::free);
    if (resources) {
        const QByteArray text(static_cast<const char *>(xcb_get_property_value(resources.get())),
                              xcb_get_property_value_length(resources.get()));
        for (const QByteArray &line : text.split('\n')) {
            if (line.startsWith("Xft.dpi:") && line.mid(8).trimmed().toDouble() > 0)
                return line.mid(8).trimmed().toDouble();
        }
    }
    return screen->height_in_millimeters ? screen->height_in_pixels * 25.4 / screen->height_in_millimeters : 96;
}

// The active window's title font from openbox's configuration (the user's, else the system's),
// in the pixels openbox draws it with at the server's resolution.
inline QFont font()
{
    QFont result(QStringLiteral("sans"));
    double points = 8;
    const QStringList files = {QDir::homePath() + QStringLiteral("/.config/openbox/rc.xml"),
                               QStringLiteral("/etc/xdg/openbox/rc.xml")};
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        bool inActive = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("font"))
                inActive = xml.attributes().value(QLatin1String("place")) == QLatin1String("ActiveWindow");
            else if (xml.isEndElement() && xml.name() == QLatin1String("font"))
                inActive = false;
            else if (inActive && xml.isStartElement()) {
                const QString name = xml.name().toString();
                const QString value = xml.readElementText().trimmed();
                if (name == QLatin1String("name"))
                    result.setFamily(value);
                else if (name == QLatin1String("size"))
                    points = value.toDouble();
                else if (name == QLatin1String("weight"))
                    result.setBold(value == QLatin1String("bold"));
                else if (name == QLatin1String("slant"))
                    result.setItalic(value != QLatin1String("normal"));
            }
        }
        break;
    }
    // Qt turns points into pixels at its own logical resolution.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double logical = screen ? screen->logicalDotsPerInchY() : 96.0;
    result.setPointSizeF(points * serverDpi() / logical);
    return result;
}

// The pixels the title's text takes in the window manager's font, with openbox's edges.
inline int textWidth(const QString &title)
{
    return QFontMetrics(font()).horizontalAdvance(title) + 4;
}

namespace detail
{
using Tree = std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)>;
inline Tree tree(xcb_connection_t *c, xcb_window_t w)
{
    return Tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr), &std::free);
}
struct Geometry {
    QRect rect;
    bool mapped = false;
};
inline Geometry geometry(xcb_connection_t *c, xcb_window_t w)
{
    Geometry out;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
    if (g)
        out.rect = QRect(g->x, g->y, g->width, g->height);
    out.mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    return out;
}
} // namespace detail

// The label of the window's title bar, in the title bar's coordinates, and its window; empty
// while the window has no title bar (not framed yet, or framed without one).
inline QRect label(const QWidget *window, xcb_window_t *labelWindow)
{
    *labelWindow = 0;
    xcb_connection_t *c = XView::connection();
    if (!c || !window->internalWinId())
        return QRect();
    const auto client = xcb_window_t(window->internalWinId());
    const detail::Tree up = detail::tree(c, client);
    if (!up || up->parent == up->root)
        return QRect();
    const xcb_window_t frame = up->parent;
    const detail::Geometry clientAt = detail::geometry(c, client);
    const detail::Tree parts = detail::tree(c, frame);
    if (!parts)
        return QRect();
    const xcb_window_t *children = xcb_query_tree_children(parts.get());
    for (int i = 0; i < xcb_query_tree_children_length(parts.get()); ++i) {
        // The title bar: as wide as the content, above it, with windows inside.
        const detail::Geometry bar = detail::geometry(c, children[i]);
        if (children[i] == client || !bar.mapped || bar.rect.width() != clientAt.rect.width() ||
            bar.rect.bottom() >= clientAt.rect.top() || bar.rect.height() < 8)
            continue;
        const detail::Tree inside = detail::tree(c, children[i]);
        if (!inside)
            continue;
        // The label: the widest of its windows lower than the bar (the grips at the ends are as
        // high as the bar; the icon and the buttons are small squares).
        QRect widest;
        const xcb_window_t *items = xcb_query_tree_children(inside.get());
        for (int j = 0; j < xcb_query_tree_children_length(inside.get()); ++j) {
            const detail::Geometry item = detail::geometry(c, items[j]);
            if (item.mapped && item.rect.height() < bar.rect.height() && item.rect.height() > 4 &&
                item.rect.width() > widest.width()) {
                widest = item.rect;
                *labelWindow = items[j];
            }
        }
        if (!widest.isEmpty())
            return widest;
    }
    return QRect();
}

inline QRect label(const QWidget *window)
{
    xcb_window_t unused = 0;
    return label(window, &unused);
}

// The width of the text openbox drew in the window's label: from the first to the last column
// with a pixel unlike the label's background (its leftmost column, which the text never
// reaches, row by row); 0 when nothing could be read.
inline int drawnTextWidth(const QWidget *window)
{
    xcb_connection_t *c = XView::connection();
    xcb_window_t labelWindow = 0;
    QRect at;
    if (!c || !TestEnv::waitFor([&] { return !(at = label(window, &labelWindow)).isEmpty(); },
                                TestEnv::WindowWaitMs))
        return 0;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, labelWindow, 0, 0, uint16_t(at.width()),
                                          uint16_t(at.height()), ~0u),
                            nullptr),
        &std::free);
    if (!image || image->depth < 24 || xcb_get_image_data_length(image.get()) < at.width() * at.height() * 4)
        return 0;
    const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image.get()));
    int first = -1, last = -1;
    for (int y = 0; y < at.height(); ++y) {
        const uint32_t *row = pixels + y * at.width();
        for (int x = 0; x < at.width(); ++x) {
            if ((row[x] & 0xffffff) != (row[0] & 0xffffff)) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The label's width and the text's width drawn in it (see drawnTextWidth()) once openbox has done
// drawing it: it draws the title bar anew when the window becomes the active one, when a loaded
// machine lets it. Both read again until they have held for a moment; zeros when no text came.
inline QPair<int, int> drawnAtRest(const QWidget *window)
{
    QPair<int, int> now{0, 0}, last{-1, -1};
    const bool rest = XView::holds(
        [&] {
            now = {label(window).width(), drawnTextWidth(window)};
            const bool same = now == last;
            last = now;
            return now.second > 0 && same;
        },
        TestEnv::WindowWaitMs);
    return rest ? now : QPair<int, int>{0, 0};
}

// Whether the window manager gives the window a title bar at all.
inline bool framedWithTitle(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet)
        return false;
    const Qt::WindowFlags flags = window->windowFlags();
    return !(flags & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint));
}

// The title as the window manager has it (_NET_WM_NAME on the window), which may be shorter
// than the program's windowTitle(); the program's title while the server has none.
inline QString shownTitle(const QWidget *window)
{
    xcb_connection_t *c = XView::connection();
    if (c && window->internalWinId()) {
        auto atom = [c](const char *name) {
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr), &std::free);
            return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        };
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, xcb_window_t(window->internalWinId()), atom("_NET_WM_NAME"),
                                                    atom("UTF8_STRING"), 0, 1 << 16),
                                   nullptr),
            &std::free);
        if (reply && reply->type != XCB_ATOM_NONE)
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
    }
    QString title = window->windowTitle();
    title.replace(QLatin1String("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
    return title;
}

// Empty when the window's title is shown whole (or it has none); else what is wrong.
inline QString cut(const QWidget *window, int timeoutMs = TestEnv::WindowWaitMs)
{
    const QString title = shownTitle(window);
    if (title.isEmpty() || !framedWithTitle(window))
        return QString();
    QRect shown;
    if (XView::connection())
        TestEnv::waitFor([&] { return !(shown = label(window)).isEmpty(); }, timeoutMs);
    if (shown.isEmpty())
        return QStringLiteral("\"%1\" (%2): no title bar found").arg(title, window->objectName());
    const int need = textWidth(title);
    if (shown.width() >= need)
        return QString();
    return QStringLiteral("\"%1\" (%2, %3 wide): its label is %4 wide, the text needs %5")
        .arg(title, window->objectName())
        .arg(window->width())
        .arg(shown.width())
        .arg(need);
}

// Empty when openbox drew the window's title whole; else what it drew. Measured from the
// pixels openbox drew: the text in the window's label against the same title in a window so
// much wider that it has room to spare, both as the window with the keyboard (openbox draws
// that one's title with a shadow). openbox shortens a title in its middle where the label is
// too narrow, and the text drawn is then narrower than the whole title.
inline QString drawnCut(QWidget *window)
{
    const QString title = shownTitle(window);
    if (title.isEmpty())
        return QString();
    window->activateWindow();
    if (!XView::keepsKeyboard(window, TestEnv::WindowWaitMs))
        return QStringLiteral("%1 did not take the keyboard").arg(window->objectName());
    const auto [label, drawn] = drawnAtRest(window); // as drawn for the active window

    QWidget wide(nullptr, Qt::Window);
    wide.setObjectName(QStringLiteral("wide"));
    wide.setWindowTitle(title);
    // Modal, so that a modal window measured does not keep it from the keyboard; low on the
    // screen, where its label is not covered.
    wide.setWindowModality(Qt::ApplicationModal);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QMargins frame = XView::frameExtents(window).value_or(QMargins(1, 20, 1, 1));
    const int most = screen.width() - frame.left() - frame.right();
    wide.setGeometry(screen.left() + frame.left(), screen.bottom() - 120, std::min(most, window->width() + 400), 60);
    wide.show();
    if (!TestEnv::waitFor([&wide] { return XView::hasKeyboard(&wide) && !TitleBar::label(&wide).isEmpty(); },
                          TestEnv::WindowWaitMs))
        return QStringLiteral("the wide window with \"%1\" did not come up").arg(title);
    const auto [wideLabel, whole] = drawnAtRest(&wide);
    if (whole <= 0 || drawn <= 0)
        return QStringLiteral("\"%1\": no text found in its label (%2 drawn, %3 in the wide window)")
            .arg(title)
            .arg(drawn)
            .arg(whole);
    // A window as wide as the screen has no wider one to compare with: its label against the
    // text's width in openbox's font.
    if (wideLabel <= label)
        return cut(window);
    if (drawn == whole)
        return QString();
    return QStringLiteral("\"%1\" (%2, %3 wide): openbox drew %4 px of text in its %5 px label, the whole title is "
                          "%6 px")
        .arg(title, window->objectName())
        .arg(window->width())
        .arg(drawn)
        .arg(label)
        .arg(whole);
}
} // namespace TitleBar
