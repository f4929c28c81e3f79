// Pointer positions in device pixels, as the X server reports them. Qt hands widgets positions
// rounded to whole device-independent pixels, so on a screen of scale 2 half of the device
// pixels land in the neighbouring image pixel: cell edges would come one device pixel early.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <cstdint>
#include <deque>
#include <optional>

class QMouseEvent;
class QWidget;
struct xcb_connection_t;

namespace glyphgrid {

class DevicePointer final : public QAbstractNativeEventFilter {
  public:
    ~DevicePointer() override;

    // Starts recording the device position of each pointer event of this top-level widget's
    // native window. False, recording nothing, when Qt does not run on X11.
    bool watch(QWidget& window);

    // The pixel of the widget's image, painted at the widget's device-pixel ratio, under the
    // pointer for this mouse event of the widget's window, from the event's recorded device
    // position; nullopt where none was recorded (an event Qt made itself). The widget must lie
    // at whole device pixels in its window.
    std::optional<QPoint> pixelAt(const QMouseEvent& event, const QWidget& widget);

    // Whether the last device position recorded lies on the widget while the pointer has not
    // left the window since; false where nothing is recorded.
    bool stillOver(const QWidget& widget) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

  private:
    struct Seen {
        std::uint32_t time;
        int x;  // device pixels from the native window's top-left corner
        int y;
    };
    // The pixel of the widget's image under the recorded device position.
    static QPoint imagePixel(const Seen& seen, const QWidget& widget);
    void record(std::uint32_t window, std::uint32_t time, int x, int y);
    void cross(std::uint32_t window, bool enter, std::uint8_t detail);
    // The X Input extension's major opcode, 0 without the extension.
    std::uint8_t inputOpcode();

    std::uint32_t window_ = 0;
    bool inWindow_ = false;  // between the window's enter and leave events
    xcb_connection_t* connection_ = nullptr;
    unsigned int inputQuery_ = 0;              // the sequence of the extension's query
    std::optional<std::uint8_t> inputOpcode_;  // once its reply has been read
    std::deque<Seen> seen_;                    // oldest first; Qt delivers a few at a time
};

}  // namespace glyphgrid
