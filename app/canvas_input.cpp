/*
 * Two pieces of state decide the events: entered_ turns one move after each leave into an enter
 * event, and captured_ holds the button whose press may still become a click. Each release uses up
 * captured_, so presses and releases must be reported in the order they happen.
 */
#include "app/canvas_input.h"

namespace glyphgrid {

CanvasInput::CanvasInput(std::int32_t canvas, int width, int height)
    : canvas_(canvas), width_(width), height_(height) {}

ToolkitEvent CanvasInput::move(PointerPos at) {
    const std::int32_t type = entered_ ? kPointerMove : kPointerEnter;
    entered_ = true;
    return canvasEvent(canvas_, type, at);
}

void CanvasInput::leave() {
    entered_ = false;
}

bool CanvasInput::press(Button button, bool alone) {
    if (alone && button != Button::Other) {
        captured_ = button;
    } else {
        captured_.reset();
    }
    return captured_.has_value();
}

std::optional<ToolkitEvent> CanvasInput::release(Button button, PointerPos at) {
    // An empty captured_ equals no button, so a release after a lost capture is no click.
    const bool held = captured_ == button;
    captured_.reset();
    const bool inside = at.x >= 0 && at.x < width_ && at.y >= 0 && at.y < height_;
    if (!held || !inside) {
        return std::nullopt;
    }
    return canvasEvent(canvas_, button == Button::Left ? kLeftClick : kRightClick, at);
}

}  // namespace glyphgrid
