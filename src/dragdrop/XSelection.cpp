/*
 * Reads a selection's contents on a fresh XCB connection to the display, separate from Qt's own.
 * It interns the selection, target and a private property atom, and checks that the selection has
 * an owner. It then asks the owner to convert the selection into that property on a throwaway
 * input-only window. Events are pumped against a deadline until the matching SelectionNotify
 * arrives, and then the property is read and deleted in one request. Any failure along the way
 * yields std::nullopt: no X platform, no connection, unknown atom, no owner, refusal, timeout, an
 * INCR transfer or an unexpected format.
 */
#include "XSelection.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <memory>

namespace {

struct TFree {
    // XCB replies and events are malloc-allocated and released with free, which these owners do.
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using TReply = std::unique_ptr<T, TFree>;

struct TDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// With only_if_exists 0 the server creates the atom if it lacks it; a failed request gives
// XCB_NONE.
xcb_atom_t Atom(xcb_connection_t* Connection, const QByteArray& Name)
{
    const TReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, uint16_t(Name.size()), Name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

// The next event of the connection, waiting at most until the deadline.
std::unique_ptr<xcb_generic_event_t, TFree> NextEvent(xcb_connection_t* Connection, const QElapsedTimer& Clock, int TimeoutMs)
{
    for (;;) {
        // Events already queued are taken first, without waiting.
        if (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) return std::unique_ptr<xcb_generic_event_t, TFree>(event);
        if (xcb_connection_has_error(Connection)) return nullptr;
        const qint64 left = TimeoutMs - Clock.elapsed();
        // The remaining time is recomputed each round, so the total wait stays within TimeoutMs of
        // the clock's start however many unrelated events arrive.
        if (left <= 0) return nullptr;
        pollfd fd{xcb_get_file_descriptor(Connection), POLLIN, 0};
        // A poll timeout returns 0 and the loop runs again, then finds no time left; a poll error
        // ends the wait.
        if (poll(&fd, 1, int(left)) < 0) return nullptr;
    }
}

} // namespace

std::optional<QByteArray> ReadXSelection(const QByteArray& Selection, const QByteArray& Target, int TimeoutMs)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    // The display Qt shows on; a connection of our own, so that Qt's event handling is not disturbed.
    const QByteArray display = qgetenv("DISPLAY");
    // A null name makes xcb_connect read DISPLAY itself; the deleter disconnects on every return
    // path, which also frees the window created below.
    std::unique_ptr<xcb_connection_t, TDisconnect> owned(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr));
    xcb_connection_t* c = owned.get();
    if (!c || xcb_connection_has_error(c)) return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen) return std::nullopt;
    // The property is this program's own name; the owner writes the converted data there on our
    // window.
    const xcb_atom_t selection = Atom(c, Selection), target = Atom(c, Target), property = Atom(c, "ATELIER_SELECTION");
    if (selection == XCB_NONE || target == XCB_NONE || property == XCB_NONE) return std::nullopt;
    const TReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_NONE) return std::nullopt;

    // An unmapped window to receive the answer.
    const xcb_window_t window = xcb_generate_id(c);
    // Input-only, 1×1 and never mapped: it exists only as the requestor the owner answers.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    // Flush so the requests reach the server before the wait begins.
    xcb_flush(c);
    QElapsedTimer clock;
    clock.start();
    while (auto event = NextEvent(c, clock, TimeoutMs)) {
        // The top bit marks events sent by another client, as the owner's SelectionNotify is, so
        // it is masked off before comparing.
        if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notify->requestor != window || notify->selection != selection) continue;
        // A None property means the owner refused the target.
        if (notify->property == XCB_NONE) return std::nullopt;
        // Links are small: 1 MB in one piece at most; pieces (INCR) are not read.
        const TReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 1, window, notify->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 18), nullptr));
        // The request above deletes the property as it is read; an INCR reply type or a format
        // other than 8, 16 or 32 bits yields nothing.
        if (!reply || reply->type == Atom(c, "INCR") ||
            (reply->format != 8 && reply->format != 16 && reply->format != 32))
            return std::nullopt;
        // The length is in bytes whatever the format, so the array holds the property's raw bytes.
        const int length = xcb_get_property_value_length(reply.get());
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }
    // Reached when the deadline passes or the connection fails before a matching answer arrives.
    return std::nullopt;
}
