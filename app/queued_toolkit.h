// The event bookkeeping every binding shares: one first-in-first-out queue of toolkit events. A
// binding only turns system input into queued events and handles one system message per wait.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

#include "app/toolkit.h"

namespace glyphgrid {

class QueuedToolkit : public Toolkit {
  public:
    // A queued event, oldest first; with none queued, SystemMessageHandled once
    // handleSystemMessage() has returned.
    ToolkitEvent waitEvent() override;

    void setSessionEndHandler(std::function<bool()> saveNow) final {
        sessionEnd_ = std::move(saveNow);
    }

    // How many events wait to be handed out, so tests can drain the queue without blocking.
    std::size_t queuedEvents() const { return queue_.size(); }

  protected:
    void queue(const ToolkitEvent& event) { queue_.push_back(event); }
    // The close box, Alt+F4, the window menu and the signals that end a session only ask: the
    // shell decides, and the window stays until release().
    void requestClose() { queue(CloseRequested{}); }
    // A canvas whose every pass fails, for when there is none.
    static Canvas& noCanvas();
    // Forgets every queued event, as at release.
    void clearEvents() { queue_.clear(); }
    // The session ends under the program: runs the shell's handler, if it set one, and returns
    // when it has finished: false when what would be lost could not be kept.
    bool endSession() const { return !sessionEnd_ || sessionEnd_(); }

    // Waits for one system message and handles it, which may queue events.
    virtual void handleSystemMessage() = 0;

  private:
    std::deque<ToolkitEvent> queue_;
    std::function<bool()> sessionEnd_;
};

}  // namespace glyphgrid
