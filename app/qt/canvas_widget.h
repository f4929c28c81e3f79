// The canvas on Qt: the chart's image in a child widget of the main window, painted 1:1 (as
// crisp blocks on a high-density screen), and the keys it holds turned into key presses. Its
// mouse events go through to the window, where PointerFilter reads them.
#pragma once

#include <QRect>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <string_view>

#include "app/outline_news.h"
#include "app/qt/chart_accessible.h"
#include "app/toolkit_event.h"
#include "chart/canvas.h"
#include "chart/damage.h"
#include "chart/rgb_image.h"

class QFocusEvent;
class QKeyEvent;
class QPaintEvent;

namespace glyphgrid {

class CanvasWidget final : public QWidget, public Canvas, public AccessibleChart {
  public:
    // Where the canvas's events go.
    using Queue = std::function<void(const ToolkitEvent&)>;

    // The canvas over area of window, its image white.
    CanvasWidget(QWidget* window, QRect area, Queue queue);

    RgbImage* beginPass() override { return &image_; }
    // Painted now, not at the next turn of the event loop; only where the image differs from
    // what is on screen, and not at all when nothing does.
    void endPass() override;
    // Also tells a screen reader, when the title changes.
    void setTitle(std::string_view title) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    static constexpr int kBandRows = 32;  // 25 KB of RGB888 per band

    QRegion takeChanges();

    RgbImage image_;
    Damage damage_{image_};  // what the screen was sent, to find what a pass changed
    Queue queue_;
    TitleNews titleNews_;
};

}  // namespace glyphgrid
