// Where the pointer of a mouse event of the chart's window lies, in the canvas's image pixels.
// Qt hands out positions rounded to whole device-independent pixels, so on a screen of scale 2
// half of the device pixels would land in the neighbouring image pixel; a platform that reports
// device positions gets a map that reads them.
#pragma once

#include <QPoint>
#include <memory>

class QMouseEvent;
class QWidget;

namespace glyphgrid {

class PointerMap {
  public:
    virtual ~PointerMap() = default;

    // The pixel of the canvas's image, painted at its device-pixel ratio, under the pointer for
    // this mouse event of the canvas's window. Once per event: a map may use up what it
    // recorded for it. The canvas must lie at whole device pixels in its window.
    virtual QPoint pixelAt(const QMouseEvent& event, const QWidget& canvas) = 0;

    // Whether the pointer still lies on the canvas after Qt said it left, which Qt also says for
    // a device pixel that only rounds to outside it; false where the map cannot tell.
    virtual bool stillOver(const QWidget& canvas) const = 0;
};

// The map for this top-level window, chosen as it opens: on X11 the server's device positions
// (app/qt/x11/device_pointer.h); elsewhere (Wayland, offscreen) Qt's positions, rounded down.
std::unique_ptr<PointerMap> choosePointerMap(QWidget& window);

}  // namespace glyphgrid
