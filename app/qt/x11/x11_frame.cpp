#include "app/qt/x11/x11_frame.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "app/qt/x11/x11_connection.h"
#include "app/qt/x11/xcb_replies.h"

namespace glyphgrid {

namespace {

constexpr int kWaitMs = 200;

using Property = xcb::Reply<xcb_get_property_reply_t>;

Property property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                  xcb_atom_t type, std::uint32_t longs) {
    return Property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, longs), nullptr));
}

xcb_window_t windowIn(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    const Property reply = property(connection, window, name, XCB_ATOM_WINDOW, 1);
    if (reply == nullptr || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4) {
        return XCB_WINDOW_NONE;
    }
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// A window manager runs when the root names a check window that names itself (EWMH); the root's
// list of supported atoms may be left over from one that has gone.
// check and supported are the atoms _NET_SUPPORTING_WM_CHECK and _NET_SUPPORTED.
bool managerOffers(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t check,
                   xcb_atom_t supportedAtom, xcb_atom_t feature) {
    const xcb_window_t wm = windowIn(connection, root, check);
    if (wm == XCB_WINDOW_NONE || windowIn(connection, wm, check) != wm) {
        return false;
    }
    const Property supported = property(connection, root, supportedAtom, XCB_ATOM_ATOM, 4096);
    if (supported == nullptr || supported->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == feature) {
            return true;
        }
    }
    return false;
}

}  // namespace

X11Frame::~X11Frame() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
}

QMargins X11Frame::beforeShow(QWidget& window) {
    connection_ = x11Connection();
    if (connection_ == nullptr) {
        return {};
    }
    window_ = static_cast<xcb_window_t>(window.winId());
    const auto [extents, request, check, supported] =
        xcb::atoms(connection_, {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS",
                                 "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"});
    extentsAtom_ = extents;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    if (!managerOffers(connection_, root, check, supported, request)) {
        return {};
    }
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = request;
    xcb_send_event(connection_, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);

    // The answer is a property on the window; reading it is a round trip that needs no event.
    QElapsedTimer timer;
    timer.start();
    do {
        if (const QMargins frame = read(); !frame.isNull()) {
            return frame;
        }
        QThread::msleep(1);
    } while (timer.elapsed() < kWaitMs);
    return {};
}

void X11Frame::onFirstFrame(std::function<void(QMargins)> onFrame) {
    if (connection_ == nullptr) {
        return;
    }
    onFrame_ = std::move(onFrame);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool X11Frame::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!onFrame_ || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window == window_ && change->atom == extentsAtom_) {
        if (const QMargins frame = read(); !frame.isNull()) {
            // Called once only, and after this filter is done with the event; Qt allows a
            // filter to remove itself while filtering.
            auto onFrame = std::exchange(onFrame_, nullptr);
            QCoreApplication::instance()->removeNativeEventFilter(this);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [onFrame, frame] { onFrame(frame); },
                Qt::QueuedConnection);
        }
    }
    return false;  // Qt reads the frame from it too
}

QMargins X11Frame::read() const {
    const Property reply = property(connection_, window_, extentsAtom_, XCB_ATOM_CARDINAL, 4);
    if (reply == nullptr || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 16) {
        return {};
    }
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The property lists left, right, top, bottom.
    const auto pixels = [](std::uint32_t value) { return static_cast<int>(value); };
    return QMargins(pixels(v[0]), pixels(v[2]), pixels(v[1]), pixels(v[3]));
}

void X11Frame::moveTo(QPoint device) {
    if (connection_ == nullptr) {
        return;
    }
    // Qt asks for its positions with the window's own corner (static gravity), and so does this.
    const std::uint32_t corner[] = {static_cast<std::uint32_t>(device.x()),
                                    static_cast<std::uint32_t>(device.y())};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
    xcb_flush(connection_);
}

}  // namespace glyphgrid
