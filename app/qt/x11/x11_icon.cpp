#include "app/qt/x11/x11_icon.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <array>
#include <cstdint>
#include <span>

#include "app/qt/x11/x11_connection.h"
#include "app/qt/x11/xcb_replies.h"
#include "chart/icon.h"

namespace glyphgrid {

namespace {

// Window managers show window icons at 128 px at most, and the larger ones are installed for
// the software centre; a 256 px icon would only add 256 kB to the server for every window.
constexpr int kLargest = 128;
// The words sent per request: a few rows at a time, so nothing large is ever allocated.
constexpr std::size_t kChunk = 4 * kLargest;

// Gives its window the icon at the first show, then goes.
class IconOnShow final : public QObject {
  public:
    explicit IconOnShow(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            window_.removeEventFilter(this);
            setX11WindowIcon(window_);
            deleteLater();
        }
        return false;
    }

  private:
    QWidget& window_;
};

}  // namespace

void setX11WindowIconOnShow(QWidget& window) {
    if (x11Connection() != nullptr) {
        new IconOnShow(window);  // a child of the window, gone with it at the latest
    }
}

void setX11WindowIcon(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return;
    }
    const xcb_atom_t property = xcb::atom(connection, "_NET_WM_ICON");
    if (property == XCB_ATOM_NONE) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::array<std::uint32_t, kChunk> words{};
    std::size_t used = 0;
    std::uint8_t mode = XCB_PROP_MODE_REPLACE;  // the first request, then appends
    const auto send = [&] {
        xcb_change_property(connection, mode, id, property, XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(used), words.data());
        mode = XCB_PROP_MODE_APPEND;
        used = 0;
    };
    // The property is, for each size, its width and height and then its rows top to bottom.
    for (const int size : kIconSizes) {
        if (size > kLargest) {
            break;
        }
        const auto side = static_cast<std::size_t>(size);
        words[used++] = static_cast<std::uint32_t>(size);
        words[used++] = static_cast<std::uint32_t>(size);
        for (int y = 0; y < size; ++y) {
            if (used + side > words.size()) {
                send();
            }
            iconRow(size, y, std::span(words).subspan(used, side));
            used += side;
        }
        if (used + 2 > words.size()) {
            send();
        }
    }
    send();
    xcb_flush(connection);
}

}  // namespace glyphgrid
