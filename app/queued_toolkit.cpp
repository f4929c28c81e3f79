/*
 * Hands out events one at a time: a wait moves the oldest queued event into the current slot,
 * which the accessors read until the next wait or clear.
 */
#include "app/queued_toolkit.h"

namespace glyphgrid {

namespace {

class NoCanvas final : public Canvas {
  public:
    RgbImage* beginPass() override { return nullptr; }
    void endPass() override {}
    void setTitle(std::string_view) override {}
};

}  // namespace

Canvas& QueuedToolkit::noCanvas() {
    // One shared instance suffices for every unknown number, since it holds no state.
    static NoCanvas none;
    return none;
}

std::int32_t QueuedToolkit::waitEvent() {
    if (!queue_.empty()) {
        current_ = queue_.front();
        queue_.pop_front();
        return current_.code;
    }
    // Whatever the message queues becomes current only at a later wait.
    current_ = {};
    // If the handler queues two events, this wait still returns the handler's own number and the
    // next two waits deliver them in order.
    current_.code = handleSystemMessage();
    return current_.code;
}

PointerPos QueuedToolkit::eventPointer() const {
    return current_.code == kControlEvent && current_.control == pointerCanvas_ ? current_.pointer
                                                                                : PointerPos{};
}

KeyPress QueuedToolkit::eventKey() const {
    return current_.code == kControlEvent && current_.type == kKeyPress ? current_.key : KeyPress{};
}

void QueuedToolkit::clearEvents() {
    queue_.clear();
    current_ = {};
}

}  // namespace glyphgrid
