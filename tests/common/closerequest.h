#pragma once
// The desktop's close request on a window, as a click on its close box makes the window manager
// send it: a WM_DELETE_WINDOW message to the window itself, stamped with the server's time.
// wmctrl's request to the window manager (_NET_CLOSE_WINDOW) is not used: kwin_x11 ignores it.
// Works on its own connection to $DISPLAY, so a driver without Qt's X connection can use it.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace CloseRequest
{
namespace detail
{
inline xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// The server's time now: a property change on a window of our own comes back stamped with it.
inline xcb_timestamp_t serverTime(xcb_connection_t *c, xcb_window_t root, xcb_atom_t property)
{
    const xcb_window_t probe = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, probe, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, probe, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                           reinterpret_cast<xcb_property_notify_event_t *>(event)->window == probe;
        if (found)
            time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
        std::free(event);
        if (found)
            break;
    }
    xcb_destroy_window(c, probe);
    return time;
}
} // namespace detail

// Sends the close request to the client window (a top-level widget's winId()). False when the
// display cannot be reached.
inline bool send(uint32_t window)
{
    if (!window)
        return false;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = detail::atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = detail::atom(c, "WM_DELETE_WINDOW");

    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = detail::serverTime(c, root, deleteWindow);
    xcb_void_cookie_t sent = xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char *>(&message));
    xcb_generic_error_t *error = xcb_request_check(c, sent);
    const bool ok = protocols && deleteWindow && !error;
    std::free(error);
    xcb_disconnect(c);
    return ok;
}
} // namespace CloseRequest
