#pragma once
// The window manager's title bar of a window, as the X server holds it: openbox frames a window
// in windows of its own, the title bar one of them and the title's label a window inside that.
// A title is shown whole when its text, in the title font of openbox's configuration, fits the
// label with the small edge openbox leaves on either side of the text.
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QXmlStreamReader>

#include <cstdlib>
#include <memory>

namespace TitleBar
{
// The active window's title font from openbox's configuration (the user's, else the system's).
inline QFont font()
{
    QFont result(QStringLiteral("sans"));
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
                    result.setPointSize(value.toInt());
                else if (name == QLatin1String("weight"))
                    result.setBold(value == QLatin1String("bold"));
                else if (name == QLatin1String("slant"))
                    result.setItalic(value != QLatin1String("normal"));
            }
        }
        return result;
    }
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

// The title as the frame shows it.
inline QString shownTitle(const QWidget *window)
{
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
