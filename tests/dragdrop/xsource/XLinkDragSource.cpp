// An X program that drags a link with its title as browsers do, without a toolkit: it offers
// text/x-moz-url (UTF-16 "URL\nTitle") and text/uri-list on the drag selection (and answers
// _NETSCAPE_URL, UTF-8, without listing it),
// and drops on the window that takes drops at a screen point. It serves the selection until the target
// says the drop is finished, then writes "finished <accepted>" and ends.
//   x_link_drag_source X Y URL TITLE
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_connection_t* c = nullptr;

xcb_atom_t Atom(const char* Name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(Name)), Name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

bool HasProperty(xcb_window_t Window, xcb_atom_t Property)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, Window, Property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    const bool has = reply && reply->type != XCB_NONE;
    free(reply);
    return has;
}

// The innermost window at the point that takes drops.
xcb_window_t DropWindow(xcb_window_t Root, int X, int Y, xcb_atom_t Aware)
{
    xcb_window_t window = Root, found = XCB_NONE;
    for (;;) {
        xcb_translate_coordinates_reply_t* reply =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, Root, window, int16_t(X), int16_t(Y)), nullptr);
        const xcb_window_t child = reply ? reply->child : XCB_NONE;
        free(reply);
        if (child == XCB_NONE) return found;
        if (HasProperty(child, Aware)) found = child;
        window = child;
    }
}

void Send(xcb_window_t To, xcb_atom_t Type, const uint32_t (&Data)[5])
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = To;
    event.type = Type;
    std::memcpy(event.data.data32, Data, sizeof Data);
    xcb_send_event(c, 0, To, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) return 2;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const std::string url = argv[3], title = argv[4];
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 3;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t source = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t selection = Atom("XdndSelection"), aware = Atom("XdndAware"), moz = Atom("text/x-moz-url"),
                     netscape = Atom("_NETSCAPE_URL"), uriList = Atom("text/uri-list"), targets = Atom("TARGETS"),
                     copy = Atom("XdndActionCopy");
    xcb_set_selection_owner(c, source, selection, XCB_CURRENT_TIME);
    const xcb_window_t target = DropWindow(screen->root, x, y, aware);
    if (target == XCB_NONE) {
        std::printf("no target\n");
        return 4;
    }
    // "URL\nTitle" in UTF-16 (the title is ASCII here) and UTF-8.
    std::string text = url + "\n" + title;
    std::vector<uint16_t> wide(text.begin(), text.end());
    const std::string uris = url + "\r\n";

    Send(target, Atom("XdndEnter"), {source, 5u << 24, moz, uriList, XCB_NONE});
    Send(target, Atom("XdndPosition"), {source, 0, uint32_t(x) << 16 | uint32_t(y), XCB_CURRENT_TIME, copy});
    bool dropped = false;
    for (;;) {
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c) || poll(&fd, 1, 20000) <= 0) {
                std::printf("timeout\n");
                return 5;
            }
            continue;
        }
        const int type = event->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = request->property == XCB_NONE ? request->target : request->property;
            if (request->target == moz) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, notify.property, moz, 16,
                                    uint32_t(wide.size()), wide.data());
            } else if (request->target == netscape) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, notify.property, netscape, 8,
                                    uint32_t(text.size()), text.data());
            } else if (request->target == uriList) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, notify.property, uriList, 8,
                                    uint32_t(uris.size()), uris.data());
            } else if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, moz, uriList};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, notify.property, XCB_ATOM_ATOM, 32, 3, offered);
            } else {
                notify.property = XCB_NONE;
            }
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(c);
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == Atom("XdndStatus") && !dropped) {
                if ((message->data.data32[1] & 1) == 0) {
                    std::printf("refused\n");
                    Send(target, Atom("XdndLeave"), {source, 0, 0, 0, 0});
                    return 6;
                }
                dropped = true;
                Send(target, Atom("XdndDrop"), {source, 0, XCB_CURRENT_TIME, 0, 0});
            } else if (message->type == Atom("XdndFinished")) {
                std::printf("finished %d\n", int(message->data.data32[1] & 1));
                std::fflush(stdout);
                free(event);
                xcb_disconnect(c);
                return 0;
            }
        }
        free(event);
    }
}
