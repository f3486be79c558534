#include "platform/windowstack.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace
{
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// Client windows bottom to top: the window manager's list when it keeps one, else the root's
// children (without a window manager they are the clients themselves).
QList<xcb_window_t> stackingBottomToTop(xcb_connection_t *c, xcb_window_t root)
{
    QList<xcb_window_t> order;
    static const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
    if (stacking != XCB_ATOM_NONE) {
        XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, stacking, XCB_ATOM_WINDOW, 0, 65536), nullptr),
            &std::free);
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_WINDOW) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
            const int n = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_window_t));
            for (int i = 0; i < n; ++i)
                order << ids[i];
            if (!order.isEmpty())
                return order;
        }
    }
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            order << children[i];
    }
    return order;
}
} // namespace

QList<QWidget *> Platform::windowsFrontToBack(const QList<QWidget *> &windows)
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t *c = x11->connection();
    QHash<xcb_window_t, QWidget *> ours;
    for (QWidget *w : windows) {
        if (w && w->isWindow() && w->isVisible() && w->internalWinId())
            ours.insert(xcb_window_t(w->internalWinId()), w);
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen || ours.isEmpty())
        return {};
    QList<QWidget *> front;
    const QList<xcb_window_t> order = stackingBottomToTop(c, screen->root);
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (QWidget *w = ours.value(*it))
            front << w;
    }
    return front;
}

void Platform::setTransientFor(QWidget *window, QWidget *parent)
{
    if (!window || !parent)
        return;
    window->winId();
    parent->winId();
    window->windowHandle()->setTransientParent(parent->windowHandle());
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window->isVisible())
        return;
    xcb_connection_t *c = x11->connection();
    const auto parentId = xcb_window_t(parent->internalWinId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->internalWinId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &parentId);
    xcb_flush(c);
}
