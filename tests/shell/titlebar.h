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

// The label of the window's title bar, in the title bar's coordinates; empty while the window
// has no title bar (not framed yet, or framed without one).
inline QRect label(const QWidget *window)
{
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
                item.rect.width() > widest.width())
                widest = item.rect;
        }
        if (!widest.isEmpty())
            return widest;
    }
    return QRect();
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
inline QString cut(const QWidget *window, int timeoutMs = 5000)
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
} // namespace TitleBar
