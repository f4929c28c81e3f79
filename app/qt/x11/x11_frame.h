// The window manager's frame around the top-level window on X11, learnt before the window is
// shown where the manager can tell, so that the frame, not only the window inside it, is centred.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QPoint>
#include <cstdint>
#include <functional>

class QWidget;
struct xcb_connection_t;

namespace glyphgrid {

class X11Frame final : public QAbstractNativeEventFilter {
  public:
    ~X11Frame() override;

    // Asks the window manager (_NET_REQUEST_FRAME_EXTENTS) how wide a frame it will give this
    // top-level widget, whose native window is created if need be but must not be shown yet.
    // In device pixels. Waits a fifth of a second at most. Zero margins when Qt does not run on
    // X11, no running window manager offers the request, or no answer came in time.
    QMargins beforeShow(QWidget& window);

    // For managers that did not answer beforeShow(): calls onFrame once, from the event loop,
    // when the manager first announces a frame for the window, in device pixels. Does nothing
    // off X11.
    void onFirstFrame(std::function<void(QMargins)> onFrame);

    // Puts the corner of the window that beforeShow() asked for, not of its frame, at this
    // screen position in device pixels, which Qt's own positions cannot all express on a
    // high-density screen. Does nothing off X11.
    void moveTo(QPoint device);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

  private:
    QMargins read() const;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    std::uint32_t extentsAtom_ = 0;
    std::function<void(QMargins)> onFrame_;
};

}  // namespace glyphgrid
