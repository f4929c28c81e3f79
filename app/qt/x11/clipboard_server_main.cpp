// glyphgrid-clipboard OWNER: keeps a text on the X clipboard after the program that copied it
// has gone. Reads the text (UTF-8, kKeeperTextLimit bytes at most) from its standard input up to
// its end, takes CLIPBOARD over from the window OWNER (only while that window still owns it),
// says so by writing one byte to its standard output, closes its standard streams and then
// serves the text in the forms pasting programs ask for (UTF8_STRING, text/plain;charset=utf-8,
// text/plain, and, where it is Latin-1, STRING and TEXT) until another client takes the
// clipboard or the display goes away. Exits 0 then, or at once when OWNER no longer owns the
// clipboard; 1 when it cannot reach the display or take the clipboard; 2 on bad arguments or
// input.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/qt/x11/clipboard_keeper.h"
#include "app/qt/x11/xcb_replies.h"

namespace {

using glyphgrid::xcb::atom;
using glyphgrid::xcb::Reply;
using glyphgrid::xcb::selectionOwner;

// The text as Latin-1, if every character of it has a Latin-1 code.
std::optional<std::string> latin1(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((byte & 0x1F) << 6) |
                                     (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// All of standard input, if it ends within the limit.
std::optional<std::string> readInput() {
    std::string text;
    char buffer[512];
    while (true) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) {
            return text;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || text.size() + std::size_t(got) > glyphgrid::kKeeperTextLimit) {
            return std::nullopt;
        }
        text.append(buffer, std::size_t(got));
    }
}

struct Atoms {
    xcb_atom_t clipboard, targets, timestamp, utf8, text, plainUtf8, plain;
};

Atoms atomsOf(xcb_connection_t* connection) {
    const auto [clipboard, targets, timestamp, utf8, text, plainUtf8, plain] =
        glyphgrid::xcb::atoms(connection, {"CLIPBOARD", "TARGETS", "TIMESTAMP", "UTF8_STRING",
                                           "TEXT", "text/plain;charset=utf-8", "text/plain"});
    return {clipboard, targets, timestamp, utf8, text, plainUtf8, plain};
}

class Server {
  public:
    Server(xcb_connection_t* connection, xcb_timestamp_t since, std::string_view text)
        : connection_(connection),
          since_(since),
          utf8_(text),
          latin1_(latin1(text)),
          atoms_(atomsOf(connection)) {}

    const Atoms& atoms() const { return atoms_; }

    // Answers requests until the clipboard is taken from us or the connection ends.
    void run() {
        while (true) {
            Reply<xcb_generic_event_t> event(xcb_wait_for_event(connection_));
            if (event == nullptr) {
                return;
            }
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                const auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event.get());
                if (clear->selection == atoms_.clipboard) {
                    return;
                }
            } else if (type == XCB_SELECTION_REQUEST) {
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
            }
        }
    }

  private:
    // Puts the requested form of the text on the requestor's property, or refuses, and tells
    // the requestor which (ICCCM: the reply is a SelectionNotify with the property or None).
    void answer(const xcb_selection_request_event_t& request) {
        const xcb_atom_t property =
            request.property != XCB_ATOM_NONE ? request.property : request.target;
        const bool inTime = request.time == XCB_CURRENT_TIME || request.time >= since_;
        bool given = false;
        if (inTime && request.selection == atoms_.clipboard) {
            given = convert(request.requestor, property, request.target);
        }
        xcb_selection_notify_event_t notify;
        std::memset(&notify, 0, sizeof notify);
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = given ? property : xcb_atom_t{XCB_ATOM_NONE};
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
    }

    bool convert(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
        const auto put = [&](xcb_atom_t type, std::uint8_t format, std::size_t count,
                             const void* data) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, type,
                                format, static_cast<std::uint32_t>(count), data);
            return true;
        };
        if (target == atoms_.targets) {
            std::vector<xcb_atom_t> offered = {atoms_.targets, atoms_.timestamp, atoms_.utf8,
                                               atoms_.plainUtf8, atoms_.plain};
            if (latin1_) {
                offered.insert(offered.end(), {XCB_ATOM_STRING, atoms_.text});
            }
            return put(XCB_ATOM_ATOM, 32, offered.size(), offered.data());
        }
        if (target == atoms_.timestamp) {
            return put(XCB_ATOM_INTEGER, 32, 1, &since_);
        }
        // The MIME forms are UTF-8 too, each typed as asked for.
        if (target == atoms_.utf8 || target == atoms_.plainUtf8 || target == atoms_.plain) {
            return put(target, 8, utf8_.size(), utf8_.data());
        }
        // TEXT leaves the encoding to the owner: Latin-1, as STRING.
        if ((target == XCB_ATOM_STRING || target == atoms_.text) && latin1_) {
            return put(XCB_ATOM_STRING, 8, latin1_->size(), latin1_->data());
        }
        return false;  // one character needs no incremental transfer, nor MULTIPLE
    }

    xcb_connection_t* connection_;
    xcb_timestamp_t since_;
    std::string utf8_;
    std::optional<std::string> latin1_;
    Atoms atoms_;
};

// The server's time now, from the property change that names the window (ICCCM: owning a
// selection since "now" is not allowed).
xcb_timestamp_t nameWindow(xcb_connection_t* connection, xcb_window_t window) {
    constexpr std::string_view kName = "glyphgrid-clipboard";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, kName.size(), kName.data());
    const auto pid = static_cast<std::uint32_t>(getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_flush(connection);
    while (true) {
        Reply<xcb_generic_event_t> event(xcb_wait_for_event(connection));
        if (event == nullptr) {
            return XCB_CURRENT_TIME;
        }
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long owner = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    if (owner == 0 || *end != '\0') {
        return 2;
    }
    const std::optional<std::string> text = readInput();
    if (!text) {
        return 2;
    }
    // Nothing of the directory it was started in stays busy.
    if (chdir("/") != 0) {
        return 1;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    const xcb_timestamp_t now = nameWindow(connection, window);
    Server server(connection, now, *text);
    const xcb_atom_t clipboard = server.atoms().clipboard;
    int status = 0;
    if (now == XCB_CURRENT_TIME) {
        status = 1;
    } else if (selectionOwner(connection, clipboard) == owner) {
        xcb_set_selection_owner(connection, window, clipboard, now);
        if (selectionOwner(connection, clipboard) == window) {
            const char ready = 1;
            status = write(STDOUT_FILENO, &ready, 1) == 1 ? 0 : 1;
            close(STDIN_FILENO);
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
            server.run();
        } else {
            status = 1;
        }
    }
    xcb_disconnect(connection);
    return status;
}
