// The rules that turn the canvas's raw pointer input into the events the shell reads, kept once
// for every binding. A binding tells it what its system reports, in canvas pixels, and queues
// the events that come back:
// - the first move after the pointer entered the canvas is PointerEntered; later ones are
//   PointerMoved;
// - a click is the left or the right button pressed on the canvas as the only button down and
//   released inside it while the canvas still holds the capture that the press took.
#pragma once

#include <optional>

#include "app/toolkit_event.h"

namespace glyphgrid {

class CanvasInput {
  public:
    using Button = MouseButton;

    // For a canvas of this size in pixels.
    CanvasInput(int width, int height);

    // The pointer moved over the canvas, or anywhere while the canvas holds the capture:
    // PointerEntered for the first move since it entered, PointerMoved for every later one.
    ToolkitEvent move(PointerPos at);
    // The pointer left the canvas: its next move enters again.
    void leave();
    // Whether a move has entered the canvas since the pointer last left it.
    bool entered() const { return entered_; }

    // A button went down on the canvas; alone is false if another one was already down. True
    // when the canvas takes the pointer capture for it: a binding whose system does not grab
    // the pointer by itself takes it then. Any other press ends an earlier one's claim.
    bool press(Button button, bool alone);
    // A button went up with the pointer there: the click of that button if its press took the
    // capture, the capture was not lost since and the position lies inside the canvas; nullopt
    // otherwise; shift says whether Shift was held. Either way the capture is over.
    std::optional<Clicked> release(Button button, PointerPos at, bool shift = false);
    // The system took the capture away: the release that follows is no click.
    void loseCapture() { captured_.reset(); }

    // A left click at a point of the canvas, made for the user: a screen reader's default action.
    static Clicked clickAt(PointerPos at) { return {Button::Left, at, false}; }

  private:
    int width_;
    int height_;
    bool entered_ = false;
    std::optional<Button> captured_;
};

}  // namespace glyphgrid
