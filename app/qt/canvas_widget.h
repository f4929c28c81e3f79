// The canvas on Qt: the chart's image in a child widget of the main window, painted 1:1 (as
// crisp blocks on a high-density screen), and the pointer and keys over it turned into canvas
// events by the shared rules (CanvasInput).
#pragma once

#include <QRect>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <string_view>

#include "app/canvas_input.h"
#include "app/qt/chart_accessible.h"
#include "app/qt/x11/device_pointer.h"
#include "app/toolkit_event.h"
#include "chart/canvas.h"
#include "chart/damage.h"
#include "chart/rgb_image.h"

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace glyphgrid {

class CanvasWidget final : public QWidget, public Canvas, public AccessibleChart {
  public:
    // Where the canvas's events go.
    using Queue = std::function<void(const ToolkitEvent&)>;

    // The canvas over area of window, its image white; pointer gives the device positions,
    // which must outlive the widget.
    CanvasWidget(QWidget* window, QRect area, DevicePointer& pointer, Queue queue);

    RgbImage* beginPass() override { return &image_; }
    // Painted now, not at the next turn of the event loop; only where the image differs from
    // what is on screen, and not at all when nothing does.
    void endPass() override;
    // Also tells a screen reader, when the title changes.
    void setTitle(std::string_view title) override;

    // A pointer event of the window that Qt put outside this canvas: on a high-density screen
    // the last device row and column round to just past its edge, yet they show its image.
    void strayPointerEvent(QMouseEvent* event);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    static constexpr int kBandRows = 32;  // 25 KB of RGB888 per band

    static CanvasInput::Button buttonOf(const QMouseEvent* event);
    PointerPos pixelAt(const QMouseEvent* event);
    QRegion takeChanges();

    RgbImage image_;
    Damage damage_{image_};  // what the screen was sent, to find what a pass changed
    DevicePointer& pointer_;
    CanvasInput input_;
    Queue queue_;
};

}  // namespace glyphgrid
