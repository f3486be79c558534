#pragma once
// What the X server is told about a window's owner and whether it waits: its WM_TRANSIENT_FOR and
// _NET_WM_STATE_MODAL, and whether it stands centred over another window once both are settled.
#include "xview.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace OwnerView
{
// The window the window manager is told window belongs to (its WM_TRANSIENT_FOR), or 0.
inline xcb_window_t transientFor(const QWidget *window)
{
    xcb_connection_t *c = XView::connection();
    if (!c || !window->internalWinId())
        return 0;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, xcb_window_t(window->internalWinId()),
                                                XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

// The program's window with that X window, by name, for messages.
inline QString nameOf(xcb_window_t id)
{
    if (!id)
        return QStringLiteral("none");
    if (id == XView::root())
        return QStringLiteral("the whole program");
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() && xcb_window_t(w->internalWinId()) == id)
            return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }
    return QStringLiteral("a window not the program's");
}

// Whether the window manager is told that window must be answered first (_NET_WM_STATE_MODAL).
inline bool toldModal(const QWidget *window)
{
    xcb_connection_t *c = XView::connection();
    if (!c || !window->internalWinId())
        return false;
    const auto atom = [c](const char *name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> a(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return a ? a->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t state = atom("_NET_WM_STATE"), modal = atom("_NET_WM_STATE_MODAL");
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window->internalWinId()), state, XCB_ATOM_ATOM, 0, 64), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + n, modal) != atoms + n;
}

// Empty when window, once the window manager has framed it and left it in place, stands centred
// across over owner's content (and up and down too when both), in front of owner; when
// transient, the window manager is also told it belongs to owner. Else what the server shows.
inline QString centredOver(QWidget *window, QWidget *owner, bool both, bool transient)
{
    XView::framedRect(window); // framed, and its place holds
    QString seen;
    const bool there = TestEnv::waitFor(
        [&] {
            const QRect mine = XView::inPlace(window), over = XView::inPlace(owner);
            // Twice the distance between the centres: centring allows the half pixel.
            const int dx = 2 * mine.left() + mine.width() - 2 * over.left() - over.width();
            const int dy = 2 * mine.top() + mine.height() - 2 * over.top() - over.height();
            const xcb_window_t belongsTo = transientFor(window);
            const bool owned = !transient || belongsTo == xcb_window_t(owner->internalWinId());
            const bool inFront = XView::above(window, owner);
            seen = QStringLiteral("content at %1, %2's at %3 (centre off by %4, %5 px), told it belongs to %6%7")
                       .arg(XView::describe(mine), owner->objectName(), XView::describe(over))
                       .arg(dx / 2.0)
                       .arg(dy / 2.0)
                       .arg(nameOf(belongsTo), inFront ? QString() : QStringLiteral(", behind it"));
            return qAbs(dx) <= 2 && (!both || qAbs(dy) <= 2) && owned && inFront;
        },
        5000);
    return there ? QString() : seen;
}

// Calls act(window) once find() gives a shown window, from a timer, so the test may sit in a
// modal wait meanwhile; when none comes within timeoutMs, every modal window is closed and
// *timedOut set.
inline void whenFound(std::function<QWidget *()> find, std::function<void(QWidget *)> act, bool *timedOut,
                      int timeoutMs = TestEnv::WindowWaitMs)
{
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=]() {
        if (QWidget *w = find(); w && w->isVisible()) {
            act(w);
            *poll = nullptr;
            return;
        }
        if (deadline->hasExpired()) {
            *timedOut = true;
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            *poll = nullptr;
            return;
        }
        auto again = *poll;
        QTimer::singleShot(20, [again] { again(); });
    };
    auto first = *poll;
    QTimer::singleShot(0, [first] { first(); });
}

// The shown top-level window with that object name, or of class T when the name is empty.
template <typename T = QWidget> QWidget *shown(const QString &objectName = QString())
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<T *>(w) && (objectName.isEmpty() || w->objectName() == objectName))
            return w;
    }
    return nullptr;
}
} // namespace OwnerView
