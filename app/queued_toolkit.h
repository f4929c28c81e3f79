// The event bookkeeping every binding shares: one first-in-first-out queue of toolkit events and
// the current event with its data. A binding only turns system input into queued events and
// handles one system message per wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "app/toolkit.h"
#include "app/toolkit_event.h"

namespace glyphgrid {

class QueuedToolkit : public Toolkit {
  public:
    // A queued event, oldest first; with none queued, the code handleSystemMessage() returns.
    std::int32_t waitEvent() override;
    std::int32_t eventMenuId() const final { return current_.menuId; }
    std::int32_t eventControl() const final { return current_.control; }
    std::int32_t eventType() const final { return current_.type; }
    // (0, 0) unless the current event is an event of the canvas with this number.
    PointerPos eventPointer() const final;
    KeyPress eventKey() const final;

    void setSessionEndHandler(std::function<void()> saveNow) final {
        sessionEnd_ = std::move(saveNow);
    }

    // How many events wait to be handed out, so tests can drain the queue without blocking.
    std::size_t queuedEvents() const { return queue_.size(); }

  protected:
    void queue(const ToolkitEvent& event) { queue_.push_back(event); }
    // The close box, Alt+F4, the window menu and the signals that end a session only ask: the
    // shell decides, and the window stays until release().
    void requestClose() { queue(closeRequest()); }
    // Events of this canvas carry their pointer position; set when the canvas is created.
    void setPointerCanvas(int canvas) { pointerCanvas_ = canvas; }
    int pointerCanvas() const { return pointerCanvas_; }
    // A canvas whose every pass fails, for numbers that name no canvas.
    static Canvas& noCanvas();
    // Forgets every queued event and the current one, as at release.
    void clearEvents();
    // The session ends under the program: runs the shell's handler, if it set one, and returns
    // when it has finished.
    void endSession() const {
        if (sessionEnd_) {
            sessionEnd_();
        }
    }

    // Waits for one system message, handles it (which may queue events) and returns its own
    // number, which must be none of the toolkit's event codes.
    virtual std::int32_t handleSystemMessage() = 0;

  private:
    std::deque<ToolkitEvent> queue_;
    ToolkitEvent current_;
    int pointerCanvas_ = 0;
    std::function<void()> sessionEnd_;
};

}  // namespace glyphgrid
