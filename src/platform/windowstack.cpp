#include "platform/windowstack.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <deque>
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

// Made if missing: a name a window manager started later will use.
xcb_atom_t madeAtom(xcb_connection_t *c, const char *name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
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

QWidget *programWindow(xcb_window_t id)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() && xcb_window_t(w->internalWinId()) == id)
            return w;
    }
    return nullptr;
}

xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

class PressAndFocusWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    PressAndFocusWatch(QObject *context, std::function<void(QWidget *, bool)> pressed)
        : QObject(context), m_pressed(std::move(pressed))
    {
        qApp->installNativeEventFilter(this);
        if (xcb_connection_t *c = x11Connection()) {
            const char name[] = "XInputExtension";
            XcbReply<xcb_query_extension_reply_t> input(
                xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr), &std::free);
            if (input && input->present)
                m_inputOpcode = input->major_opcode;
        }
    }
    ~PressAndFocusWatch() override
    {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t id = XCB_NONE;
        bool press = false;
        switch (event->response_type & ~0x80) {
        case XCB_BUTTON_PRESS:
            id = reinterpret_cast<const xcb_button_press_event_t *>(event)->event;
            press = true;
            break;
        case XCB_FOCUS_IN: {
            const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
            // Not the window manager's keyboard grabs, nor the pointer's passing focus.
            if (focus->mode == XCB_NOTIFY_MODE_NORMAL || focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED) {
                if (focus->detail != XCB_NOTIFY_DETAIL_POINTER)
                    id = focus->event;
            }
            break;
        }
        case XCB_GE_GENERIC: {
            // With the input extension (as Qt uses it) a press comes as its device event.
            struct DeviceEvent {
                uint8_t responseType, extension;
                uint16_t sequence;
                uint32_t length;
                uint16_t eventType, deviceId;
                uint32_t time, detail, root, event;
            };
            const auto *device = reinterpret_cast<const DeviceEvent *>(event);
            if (m_inputOpcode && device->extension == m_inputOpcode && device->eventType == 4 /* XI_ButtonPress */) {
                id = device->event;
                press = true;
            }
            break;
        }
        default:
            break;
        }
        // A press may land in a native child (a video, say): the window it belongs to counts.
        if (QWidget *w = id != XCB_NONE ? QWidget::find(WId(id)) : nullptr)
            m_pressed(w->window(), press);
        return false; // Qt handles the event as ever
    }

private:
    std::function<void(QWidget *, bool)> m_pressed;
    uint8_t m_inputOpcode = 0;
};

// The calls waiting for the program to have handled what the X server sent before them: each
// asks for a property change on an unmapped window of the program's own, and the server's notice
// of it comes behind every event sent before.
class CatchUp : public QObject, public QAbstractNativeEventFilter
{
public:
    static CatchUp *instance(xcb_connection_t *c)
    {
        static QPointer<CatchUp> one;
        if (!one)
            one = new CatchUp(c);
        return one->m_window != XCB_NONE ? one.data() : nullptr;
    }
    ~CatchUp() override
    {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    void add(QObject *context, std::function<void()> then)
    {
        m_waiting.push_back({context, std::move(then)});
        const uint32_t n = ++m_asked;
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_atom, XCB_ATOM_CARDINAL, 32, 1, &n);
        xcb_flush(m_c);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window != m_window || notify->atom != m_atom || m_waiting.empty())
            return false;
        // One notice per change, in the order asked.
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (next.context)
            QMetaObject::invokeMethod(next.context, std::move(next.then), Qt::QueuedConnection);
        return true;
    }

private:
    explicit CatchUp(xcb_connection_t *c) : QObject(qApp), m_c(c)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // Made if missing: a name of our own, which no other client has asked for before.
        const char name[] = "_QUORVEL_CAUGHT_UP";
        XcbReply<xcb_intern_atom_reply_t> made(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
        m_atom = made ? made->atom : XCB_ATOM_NONE;
        if (!screen || m_atom == XCB_ATOM_NONE)
            return;
        m_window = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        qApp->installNativeEventFilter(this);
    }

    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> then;
    };
    xcb_connection_t *m_c;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    uint32_t m_asked = 0;
    std::deque<Waiting> m_waiting;
};

// Watches the root window for a window manager's start: it names its own window anew there.
class WindowManagerWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    WindowManagerWatch(QObject *context, xcb_connection_t *c)
        : QObject(context), m_c(c), m_check(madeAtom(c, "_NET_SUPPORTING_WM_CHECK")), m_state(madeAtom(c, "WM_STATE"))
    {
        qApp->installNativeEventFilter(this);
    }
    ~WindowManagerWatch() override
    {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (m_check == XCB_ATOM_NONE || notify->atom != m_check || notify->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        if (!screen || notify->window != screen->root)
            return false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !w->testAttribute(Qt::WA_DontShowOnScreen) && w->internalWinId()
                && neverShown(xcb_window_t(w->internalWinId())))
                xcb_map_window(m_c, xcb_window_t(w->internalWinId()));
        }
        xcb_flush(m_c);
        return false;
    }

private:
    // Unmapped, and without the state a window manager gives every window it manages (a
    // minimised window has one and stays as it is).
    bool neverShown(xcb_window_t id) const
    {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, id), nullptr), &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_UNMAPPED || attributes->override_redirect)
            return false;
        XcbReply<xcb_get_property_reply_t> state(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, id, m_state, m_state, 0, 2), nullptr), &std::free);
        return state && state->type == XCB_ATOM_NONE;
    }

    xcb_connection_t *m_c;
    xcb_atom_t m_check;
    xcb_atom_t m_state;
};
} // namespace

// Reports the program's windows mapped, unmapped or given a window manager's state (Qt asks the
// server for both kinds of event on its windows).
class TakesWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    TakesWatch(QObject *context, xcb_connection_t *c, std::function<void()> changed)
        : QObject(context), m_state(madeAtom(c, "WM_STATE")), m_changed(std::move(changed))
    {
        qApp->installNativeEventFilter(this);
    }
    ~TakesWatch() override
    {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t id = XCB_NONE;
        switch (event->response_type & ~0x80) {
        case XCB_MAP_NOTIFY:
            id = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
            break;
        case XCB_UNMAP_NOTIFY:
            id = reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (m_state != XCB_ATOM_NONE && notify->atom == m_state)
                id = notify->window;
            break;
        }
        default:
            break;
        }
        if (id != XCB_NONE && programWindow(id))
            QMetaObject::invokeMethod(this, m_changed, Qt::QueuedConnection);
        return false;
    }

private:
    xcb_atom_t m_state;
    std::function<void()> m_changed;
};

bool Platform::takenByWindowManager(const QWidget *window)
{
    if (!window)
        return false;
    xcb_connection_t *c = x11Connection();
    if (!c || !window->internalWinId())
        return window->windowHandle() && window->windowHandle()->isExposed();
    const auto id = xcb_window_t(window->internalWinId());
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    if (!attributes)
        return false;
    if (attributes->map_state != XCB_MAP_STATE_UNMAPPED)
        return true; // viewable, or mapped in a frame the window manager keeps off the screen
    // Unmapped by the window manager itself: minimised, or on a workspace not shown (iconic).
    return keptOffScreen(window);
}

bool Platform::keptOffScreen(const QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!window || !c || !window->internalWinId())
        return false;
    const auto id = xcb_window_t(window->internalWinId());
    static const xcb_atom_t stateAtom = madeAtom(c, "WM_STATE");
    if (stateAtom == XCB_ATOM_NONE)
        return false;
    XcbReply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, stateAtom, stateAtom, 0, 2), nullptr), &std::free);
    constexpr uint32_t iconic = 3;
    return state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4
           && *static_cast<const uint32_t *>(xcb_get_property_value(state.get())) == iconic;
}

void Platform::watchWindowManagerTakes(QObject *context, std::function<void()> changed)
{
    if (xcb_connection_t *c = context ? x11Connection() : nullptr)
        new TakesWatch(context, c, std::move(changed));
}

void Platform::showAgainToNewWindowManager(QObject *context)
{
    if (xcb_connection_t *c = context ? x11Connection() : nullptr)
        new WindowManagerWatch(context, c);
}

void Platform::afterPendingInput(QObject *context, std::function<void()> then)
{
    if (!context)
        return;
    xcb_connection_t *c = x11Connection();
    if (CatchUp *catchUp = c ? CatchUp::instance(c) : nullptr)
        catchUp->add(context, std::move(then));
    else
        QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
}

namespace
{
// The calls waiting for the window manager to have handled the program's requests. Each asks it
// for a new width of an unmapped window of the program's own: the window manager receives the
// request behind everything the program sent before and (every one measured: openbox, xfwm4,
// metacity, kwin_x11) grants it as asked, since it does not manage the window; the server's notice
// of that width comes back once it has. Without a window manager the server grants it at once.
// A window manager that ends with requests unanswered (its own window goes) is asked no more:
// they are asked again, of its successor or the server.
class WindowManagerAnswer : public QObject, public QAbstractNativeEventFilter
{
public:
    static WindowManagerAnswer *instance(xcb_connection_t *c)
    {
        static QPointer<WindowManagerAnswer> one;
        if (!one)
            one = new WindowManagerAnswer(c);
        return one->m_window != XCB_NONE ? one.data() : nullptr;
    }
    ~WindowManagerAnswer() override
    {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    void add(QObject *context, std::function<void()> then)
    {
        watchWindowManager();
        m_waiting.push_back({ask(), context, std::move(then)});
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_CONFIGURE_NOTIFY && !m_waiting.empty()) {
            const auto *notify = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (notify->window != m_window)
                return false;
            // Granted in the order asked: this answer and any before it (a width granted twice
            // over, by a window manager that went and then the server) are in.
            auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                   [notify](const Waiting &w) { return w.width == notify->width; });
            if (it == m_waiting.end())
                return true;
            ++it;
            std::deque<Waiting> done(std::make_move_iterator(m_waiting.begin()), std::make_move_iterator(it));
            m_waiting.erase(m_waiting.begin(), it);
            for (Waiting &w : done) {
                if (w.context)
                    Platform::afterPendingInput(w.context, std::move(w.then));
            }
            return true;
        }
        if (type == XCB_DESTROY_NOTIFY && m_manager != XCB_NONE
            && reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == m_manager) {
            // Watched anew when next asked, or now for what still waits.
            m_manager = XCB_NONE;
            if (!m_waiting.empty())
                watchWindowManager();
            for (Waiting &w : m_waiting)
                w.width = ask();
        }
        return false;
    }

private:
    explicit WindowManagerAnswer(xcb_connection_t *c)
        : QObject(qApp), m_c(c), m_selection(madeAtom(c, "WM_S0"))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (!screen)
            return;
        m_window = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        qApp->installNativeEventFilter(this);
    }

    // The window the window manager owns its selection with goes when it ends.
    void watchWindowManager()
    {
        if (m_manager != XCB_NONE || m_selection == XCB_ATOM_NONE)
            return;
        XcbReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selection), nullptr), &std::free);
        if (!owner || owner->owner == XCB_NONE)
            return;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, owner->owner, XCB_CW_EVENT_MASK, &mask);
        m_manager = owner->owner;
    }

    uint16_t ask()
    {
        // Never the width it has: every request changes it, so every one is answered.
        m_lastWidth = m_lastWidth >= 30000 ? 2 : uint16_t(m_lastWidth + 1);
        const uint32_t width = m_lastWidth;
        xcb_configure_window(m_c, m_window, XCB_CONFIG_WINDOW_WIDTH, &width);
        xcb_flush(m_c);
        return m_lastWidth;
    }

    struct Waiting {
        uint16_t width; // the width asked for: its notice is the answer
        QPointer<QObject> context;
        std::function<void()> then;
    };
    xcb_connection_t *m_c;
    xcb_atom_t m_selection;
    xcb_window_t m_window = XCB_NONE;
    xcb_window_t m_manager = XCB_NONE; // the window manager's selection window, watched
    uint16_t m_lastWidth = 1;
    std::deque<Waiting> m_waiting;
};
} // namespace

void Platform::afterWindowManager(QObject *context, std::function<void()> then)
{
    if (!context)
        return;
    xcb_connection_t *c = x11Connection();
    if (WindowManagerAnswer *answer = c ? WindowManagerAnswer::instance(c) : nullptr)
        answer->add(context, std::move(then));
    else
        QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
}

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

namespace
{
// Whether the keyboard is the program's to hand on: one of its windows has it, or nobody has.
bool keyboardIsOurs(xcb_connection_t *c, xcb_window_t root)
{
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                                &std::free);
    if (!focus)
        return false;
    if (focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == root)
        return true;
    if (programWindow(focus->focus))
        return true;
    // A window manager that names no window active holds the keyboard for nobody (kwin_x11 parks
    // it on a window of its own after a click on the bare desktop).
    static const xcb_atom_t activeAtom = atom(c, "_NET_ACTIVE_WINDOW");
    if (activeAtom != XCB_ATOM_NONE) {
        XcbReply<xcb_get_property_reply_t> active(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr),
            &std::free);
        if (active && active->format == 32 && xcb_get_property_value_length(active.get()) >= 4
            && *static_cast<const xcb_window_t *>(xcb_get_property_value(active.get())) == XCB_NONE)
            return true;
    }
    // A window manager that gives the keyboard to nobody may park it on its own check window (xfwm4).
    static const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check != XCB_ATOM_NONE) {
        XcbReply<xcb_get_property_reply_t> wm(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr), &std::free);
        if (wm && wm->format == 32 && xcb_get_property_value_length(wm.get()) >= 4
            && *static_cast<const xcb_window_t *>(xcb_get_property_value(wm.get())) == focus->focus)
            return true;
    }
    // A window manager may hold the keyboard on a frame of one of ours.
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, focus->focus), nullptr),
                                          &std::free);
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (programWindow(children[i]))
                return true;
        }
    }
    return false;
}
} // namespace

void Platform::setWindowManagerParent(QWidget *window, QWidget *parent)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->internalWinId())
        return;
    const auto id = xcb_window_t(window->internalWinId());
    if (parent && parent->internalWinId() && parent != window) {
        const auto parentId = xcb_window_t(parent->internalWinId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &parentId);
    } else {
        xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}

unsigned long Platform::windowManagerParent(const QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->internalWinId())
        return 0;
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, xcb_window_t(window->internalWinId()),
                                                XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

void Platform::raiseAbove(QWidget *window, QWidget *sibling)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->isVisible() || !window->internalWinId()) {
        if (window)
            window->raise();
        return;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    static const xcb_atom_t restack = atom(c, "_NET_RESTACK_WINDOW");
    if (!screen || restack == XCB_ATOM_NONE) {
        window->raise();
        return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->internalWinId());
    message.type = restack;
    message.data.data32[0] = 2; // as a pager asks
    message.data.data32[1] = sibling && sibling->internalWinId() ? xcb_window_t(sibling->internalWinId()) : XCB_NONE;
    message.data.data32[2] = XCB_STACK_MODE_ABOVE;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
}

bool Platform::hasKeyboard(const QWidget *window)
{
    if (!window)
        return false;
    xcb_connection_t *c = x11Connection();
    if (!c || !window->internalWinId())
        return window->isActiveWindow();
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                                &std::free);
    return focus && focus->focus == xcb_window_t(window->internalWinId());
}

QWidget *Platform::keyboardWindow()
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return nullptr;
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                                &std::free);
    return focus ? programWindow(focus->focus) : nullptr;
}

bool Platform::keyboardWithNobody()
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                                &std::free);
    return focus && (focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
                     (screen && focus->focus == screen->root));
}

void Platform::activate(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!window || !c || !window->isVisible() || !window->internalWinId())
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen || !keyboardIsOurs(c, screen->root))
        return;
    const auto id = xcb_window_t(window->internalWinId());
    static const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active != XCB_ATOM_NONE) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = active;
        message.data.data32[0] = 2; // as a pager asks: no focus-stealing check
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = XCB_NONE;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c);
}

void Platform::watchPressAndFocus(QObject *context, std::function<void(QWidget *, bool)> pressed)
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!context || !x11 || !x11->connection())
        return;
    new PressAndFocusWatch(context, std::move(pressed));
}

namespace
{
enum class HandOver { Done, Refused, NotViewable };

// Checked and set under one server grab: nobody maps, unmaps or takes the keyboard in between, so the
// keyboard is sent away only when the window takes it back at once.
HandOver handOverNow(xcb_connection_t *c, xcb_window_t root, xcb_window_t id)
{
    xcb_grab_server(c);
    HandOver result = HandOver::Refused;
    if (keyboardIsOurs(c, root)) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
        if (attributes && attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            result = HandOver::NotViewable;
        } else if (attributes) {
            // Away and back: the window then sees the keyboard come in, and so does Qt.
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_NONE, XCB_CURRENT_TIME);
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
            result = HandOver::Done;
        }
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
    return result;
}

// A hand-over to a window Qt has shown that the window manager has not mapped yet (a busy one):
// made once the server shows it, however late, if the caller still wants it then. One at a time:
// a newer hand-over replaces it, and it ends when the window hides or goes.
class KeyboardWhenShown : public QObject, public QAbstractNativeEventFilter
{
public:
    static void cancel() { delete current(); }
    static void start(QWidget *window, std::function<bool()> wanted)
    {
        cancel();
        current() = new KeyboardWhenShown(window, std::move(wanted));
    }
    ~KeyboardWhenShown() override
    {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || m_done)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t id = XCB_NONE;
        switch (event->response_type & ~0x80) {
        case XCB_MAP_NOTIFY:
            id = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
            break;
        case XCB_EXPOSE:
            id = reinterpret_cast<const xcb_expose_event_t *>(event)->window;
            break;
        case XCB_VISIBILITY_NOTIFY: // the frame's map, or the workspace shown, made it viewable
            id = reinterpret_cast<const xcb_visibility_notify_event_t *>(event)->window;
            break;
        default:
            break;
        }
        if (id != XCB_NONE && id == m_id)
            QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide)
            deleteLater();
        return false;
    }

private:
    KeyboardWhenShown(QWidget *window, std::function<bool()> wanted)
        : QObject(qApp), m_window(window), m_id(xcb_window_t(window->internalWinId())), m_wanted(std::move(wanted))
    {
        qApp->installNativeEventFilter(this);
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, &QObject::deleteLater);
        // The frame's map is told to the window manager only, and a window on a workspace not
        // shown stays unviewable until it is shown: the server tells when the window becomes
        // viewable (added to what Qt asked for of it).
        if (xcb_connection_t *c = x11Connection()) {
            XcbReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_id), nullptr), &std::free);
            if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_VISIBILITY_CHANGE)) {
                const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
                xcb_change_window_attributes(c, m_id, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(c);
            }
        }
        // Shown meanwhile: no event of that comes any more.
        QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
    }

    static QPointer<KeyboardWhenShown> &current()
    {
        static QPointer<KeyboardWhenShown> one;
        return one;
    }

    void check()
    {
        xcb_connection_t *c = x11Connection();
        if (m_done)
            return;
        if (!c || !m_window || !m_window->isVisible()) {
            deleteLater();
            return;
        }
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_id), nullptr), &std::free);
        if (!attributes) {
            deleteLater();
            return;
        }
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return;
        // Decided on every press and hand-over the server sent before: a later press wins.
        m_done = true;
        Platform::afterPendingInput(this, [this] {
            xcb_connection_t *c = x11Connection();
            const xcb_screen_t *screen = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
            if (screen && m_window && m_window->isVisible() && (!m_wanted || m_wanted())
                && handOverNow(c, screen->root, m_id) == HandOver::NotViewable) {
                m_done = false; // taken off the screen again meanwhile: waited for once more
                return;
            }
            deleteLater();
        });
    }

    QPointer<QWidget> m_window;
    xcb_window_t m_id;
    std::function<bool()> m_wanted;
    bool m_done = false;
};
} // namespace

void Platform::giveKeyboard(QWidget *window, std::function<bool()> stillWanted)
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection() || !window->isVisible() || !window->internalWinId())
        return;
    KeyboardWhenShown::cancel();
    xcb_connection_t *c = x11->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    if (handOverNow(c, screen->root, xcb_window_t(window->internalWinId())) == HandOver::NotViewable)
        KeyboardWhenShown::start(window, std::move(stillWanted));
}
