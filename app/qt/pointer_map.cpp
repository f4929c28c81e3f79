/*
 * Chooses between two ways of finding the pixel under the pointer: the device position recorded
 * for the event, with Qt's rounded-down position as fallback, or Qt's position alone.
 */
#include "app/qt/pointer_map.h"

#include <QMouseEvent>
#include <QWidget>
#include <cmath>

#include "app/qt/x11/device_pointer.h"

namespace glyphgrid {

namespace {

QPoint roundedDown(const QMouseEvent& event, const QWidget& canvas) {
    const QPointF logical = event.scenePosition();  // from the window's corner
    const QPoint offset = canvas.mapTo(canvas.window(), QPoint(0, 0));
    // Floor, not a cast alone, which rounds towards zero: with offset 0, -0.5 must give -1,
    // outside the canvas, not pixel 0. At offset 8, 10.75 gives 2.
    return {static_cast<int>(std::floor(logical.x())) - offset.x(),
            static_cast<int>(std::floor(logical.y())) - offset.y()};
}

class PlainPointerMap final : public PointerMap {
  public:
    QPoint pixelAt(const QMouseEvent& event, const QWidget& canvas) override {
        return roundedDown(event, canvas);
    }
    bool stillOver(const QWidget&) const override { return false; }
};

// Qt's position where the server's record of the event is missing (an event Qt made itself).
class DevicePointerMap final : public PointerMap {
  public:
    QPoint pixelAt(const QMouseEvent& event, const QWidget& canvas) override {
        if (const auto pixel = device.pixelAt(event, canvas)) {
            return *pixel;
        }
        return roundedDown(event, canvas);
    }
    bool stillOver(const QWidget& canvas) const override { return device.stillOver(canvas); }

    DevicePointer device;
};

}  // namespace

std::unique_ptr<PointerMap> choosePointerMap(QWidget& window) {
    auto device = std::make_unique<DevicePointerMap>();
    // The map is kept only if its device can watch this window; otherwise it is destroyed on
    // return.
    if (device->device.watch(window)) {
        return device;
    }
    return std::make_unique<PlainPointerMap>();
}

}  // namespace glyphgrid
