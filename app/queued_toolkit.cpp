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

ToolkitEvent QueuedToolkit::waitEvent() {
    if (queue_.empty()) {
        // What the message queues is handed out by the later waits.
        handleSystemMessage();
        return SystemMessageHandled{};
    }
    ToolkitEvent event = queue_.front();
    queue_.pop_front();
    return event;
}

}  // namespace glyphgrid
