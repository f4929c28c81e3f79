/*
 * Turns raw pointer reports into events from two remembered facts: whether the pointer is inside
 * and which button holds the capture.
 */
#include "app/canvas_input.h"

#include <utility>

namespace glyphgrid {

CanvasInput::CanvasInput(int width, int height) : width_(width), height_(height) {}

ToolkitEvent CanvasInput::move(PointerPos at) {
    // exchange() hands back the old flag, so the first move after construction or leave() falls
    // through.
    if (std::exchange(entered_, true)) {
        return PointerMoved{at};
    }
    return PointerEntered{at};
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

std::optional<Clicked> CanvasInput::release(Button button, PointerPos at, bool shift) {
    // Compared before the reset below; an empty capture equals no button.
    const bool held = captured_ == button;
    captured_.reset();
    const bool inside = at.x >= 0 && at.x < width_ && at.y >= 0 && at.y < height_;
    if (!held || !inside) {
        return std::nullopt;
    }
    return Clicked{button, at, shift};
}

}  // namespace glyphgrid
