#include "app/qt/x11/device_pointer.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/qt/x11/x11_connection.h"
#include "app/qt/x11/xcb_replies.h"

namespace glyphgrid {

namespace {

// More than Qt queues between two deliveries; older ones have been delivered or dropped.
constexpr std::size_t kKept = 64;

int wholePixels(xcb_input_fp1616_t fixed) {
    return fixed >> 16;  // rounds down, for negative positions too
}

}  // namespace

DevicePointer::~DevicePointer() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
}

bool DevicePointer::watch(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return false;
    }
    // Asked for by name and read at the first extension event, long after the reply has come:
    // no round trip at start-up, and no need to load the extension's library for its name.
    const std::string_view name = "XInputExtension";
    if (connection_ != nullptr && !inputOpcode_) {
        xcb_discard_reply(connection_, inputQuery_);
    }
    connection_ = connection;
    inputQuery_ =
        xcb_query_extension(connection, static_cast<std::uint16_t>(name.size()), name.data())
            .sequence;
    inputOpcode_.reset();
    window_ = static_cast<std::uint32_t>(window.winId());
    seen_.clear();
    QCoreApplication::instance()->removeNativeEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

bool DevicePointer::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_MOTION_NOTIFY:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            // Motion, press and release events share this layout.
            const auto* core = static_cast<const xcb_button_press_event_t*>(message);
            record(core->event, core->time, core->event_x, core->event_y);
            break;
        }
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            const auto* crossing = static_cast<const xcb_enter_notify_event_t*>(message);
            cross(crossing->event, (event->response_type & 0x7f) == XCB_ENTER_NOTIFY,
                  crossing->detail);
            break;
        }
        case XCB_GE_GENERIC: {
            const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
            if (generic->extension != inputOpcode()) {
                break;
            }
            if (generic->event_type == XCB_INPUT_MOTION ||
                generic->event_type == XCB_INPUT_BUTTON_PRESS ||
                generic->event_type == XCB_INPUT_BUTTON_RELEASE) {
                const auto* device = static_cast<const xcb_input_button_press_event_t*>(message);
                record(device->event, device->time, wholePixels(device->event_x),
                       wholePixels(device->event_y));
            } else if (generic->event_type == XCB_INPUT_ENTER ||
                       generic->event_type == XCB_INPUT_LEAVE) {
                const auto* crossing = static_cast<const xcb_input_enter_event_t*>(message);
                cross(crossing->event, generic->event_type == XCB_INPUT_ENTER, crossing->detail);
            }
            break;
        }
        default:
            break;
    }
    return false;
}

std::uint8_t DevicePointer::inputOpcode() {
    if (!inputOpcode_) {
        xcb::Reply<xcb_query_extension_reply_t> reply(
            xcb_query_extension_reply(connection_, {inputQuery_}, nullptr));
        inputOpcode_ = reply != nullptr && reply->present ? reply->major_opcode : 0;
    }
    return *inputOpcode_;
}

void DevicePointer::record(std::uint32_t window, std::uint32_t time, int x, int y) {
    if (window != window_) {
        return;  // a menu's or a box's
    }
    seen_.push_back({time, x, y});
    if (seen_.size() > kKept) {
        seen_.pop_front();
    }
}

void DevicePointer::cross(std::uint32_t window, bool enter, std::uint8_t detail) {
    // Into or out of a window inside ours is no crossing of ours.
    if (window == window_ && detail != XCB_NOTIFY_DETAIL_INFERIOR) {
        inWindow_ = enter;
    }
}

QPoint DevicePointer::imagePixel(const Seen& seen, const QWidget& widget) {
    // The image pixel that the device pixel's centre shows.
    const qreal ratio = widget.devicePixelRatioF();
    const QPoint inWindow(static_cast<int>(std::floor((seen.x + 0.5) / ratio)),
                          static_cast<int>(std::floor((seen.y + 0.5) / ratio)));
    return inWindow - widget.mapTo(widget.window(), QPoint(0, 0));
}

bool DevicePointer::stillOver(const QWidget& widget) const {
    return inWindow_ && !seen_.empty() && widget.rect().contains(imagePixel(seen_.back(), widget));
}

std::optional<QPoint> DevicePointer::pixelAt(const QMouseEvent& event, const QWidget& widget) {
    const QPointF logical = event.scenePosition();  // from the window's corner
    const qreal ratio = widget.devicePixelRatioF();
    // Qt's position is the device position scaled and rounded to the nearest whole pixel; the
    // record it came from has the same time and rounds to the same place.
    const QPoint inWindow = logical.toPoint();
    const auto time = static_cast<std::uint32_t>(event.timestamp());
    const auto match = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
        return s.time == time && (QPointF(s.x, s.y) / ratio).toPoint() == inWindow;
    });
    if (match == seen_.end()) {
        return std::nullopt;
    }
    const QPoint pixel = imagePixel(*match, widget);
    seen_.erase(seen_.begin(), match + 1);
    return pixel;
}

}  // namespace glyphgrid
