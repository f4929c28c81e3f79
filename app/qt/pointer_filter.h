// The chart window's pointer on Qt: one event filter on the top-level window, which gets every
// mouse event of it (the canvas lets them through to it), turns their positions into canvas
// pixels with the pointer map and feeds them to the canvas's input rules (CanvasInput),
// queueing what comes back.
#pragma once

#include <QObject>
#include <functional>

#include "app/canvas_input.h"
#include "app/qt/pointer_map.h"
#include "app/toolkit_event.h"

class QMouseEvent;
class QWidget;

namespace glyphgrid {

class PointerFilter final : public QObject {
  public:
    using Queue = std::function<void(const ToolkitEvent&)>;

    // Installs itself on window, which owns it, for its child canvas; map must outlive it.
    PointerFilter(QWidget& window, QWidget& canvas, PointerMap& map, Queue queue);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PointerPos pixelAt(const QMouseEvent& event);
    static CanvasInput::Button buttonOf(const QMouseEvent& event);

    QWidget& canvas_;
    PointerMap& map_;
    CanvasInput input_;
    Queue queue_;
};

}  // namespace glyphgrid
