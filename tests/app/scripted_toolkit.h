// A toolkit that hands out scripted events and logs every call, one line each, in call order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/queued_toolkit.h"

namespace glyphgrid::testing {

struct ScriptedEvent {
    ToolkitEvent event;
    // Not an event: the wait that reaches it ends the session under the program, as a binding
    // does from inside a system message, and then returns SystemMessageHandled.
    bool endsSession = false;
};

inline ScriptedEvent menuEvent(std::int32_t id) {
    return {MenuItemChosen{id}};
}
inline ScriptedEvent enterAt(PointerPos at) {
    return {PointerEntered{at}};
}
inline ScriptedEvent moveTo(PointerPos at) {
    return {PointerMoved{at}};
}
inline ScriptedEvent leftClick(PointerPos at) {
    return {Clicked{MouseButton::Left, at}};
}
inline ScriptedEvent rightClick(PointerPos at) {
    return {Clicked{MouseButton::Right, at}};
}
inline ScriptedEvent closeEvent() {
    return {CloseRequested{}};
}
inline ScriptedEvent systemMessage() {
    return {SystemMessageHandled{}};
}
inline ScriptedEvent sessionEnd() {
    return {SystemMessageHandled{}, true};
}
inline ScriptedEvent keyEvent(Key key, bool ctrl = false, bool shift = false, bool alt = false) {
    return {KeyPressed{{key, ctrl, shift, alt}}};
}

// Answers each poll with the next scripted word, then with 0.
class ScriptedKeys final : public KeyState {
  public:
    std::deque<std::uint16_t> words;
    int polls = 0;
    std::uint16_t pollEscape() override {
        ++polls;
        if (words.empty()) {
            return 0;
        }
        const std::uint16_t word = words.front();
        words.pop_front();
        return word;
    }
};

class ScriptedToolkit final : public QueuedToolkit {
  public:
    bool openFails = false;
    std::deque<ScriptedEvent> script;  // after the last one, waits hand out the close event
    std::vector<std::string> log;
    std::function<void()> afterSessionEnd;  // called after each session end's handler
    std::vector<bool> sessionEndsKept;      // what each session end's handler returned
    // Every setOutlinedCell() as "page cell", apart from the log.
    std::vector<std::string> outlined;

    bool openWindow(std::string_view title, int w, int h) override {
        add("openWindow '" + std::string(title) + "' " + size(w, h));
        return !openFails;
    }
    std::string openFailure() const override { return openFails ? "no display here" : ""; }
    bool createCanvas(int x, int y, int w, int h) override {
        add("createCanvas at " + std::to_string(x) + "," + std::to_string(y) + " " + size(w, h));
        return true;
    }
    Canvas& canvas() override { return canvas_; }
    bool createMenu() override {
        add("createMenu");
        return true;
    }
    void appendMenuItem(std::int32_t id, std::string_view label) override {
        add("item " + std::to_string(id) + " " + std::string(label));
    }
    void appendMenuSeparator() override { add("separator"); }
    void setMenuCheck(std::int32_t id, bool checked) override {
        add("check " + std::to_string(id) + (checked ? " on" : " off"));
    }
    void showMenu() override { add("showMenu"); }
    void showMenuAt(PointerPos at) override {
        add("showMenuAt " + std::to_string(at.x) + "," + std::to_string(at.y));
    }
    void setOutlinedCell(CodePage page, std::uint8_t cell) override {
        outlined.push_back(std::to_string(static_cast<int>(page)) + " " + std::to_string(cell));
    }
    // Each wait delivers the next scripted event through the shared queue.
    ToolkitEvent waitEvent() override {
        add("wait");
        if (!script.empty() && script.front().endsSession) {
            script.pop_front();
            add("session ends");
            sessionEndsKept.push_back(endSession());
            if (afterSessionEnd) {
                afterSessionEnd();
            }
            return QueuedToolkit::waitEvent();
        }
        queue(script.empty() ? ToolkitEvent{CloseRequested{}} : script.front().event);
        if (!script.empty()) {
            script.pop_front();
        }
        return QueuedToolkit::waitEvent();
    }
    // Ends the session as a binding would, outside any wait.
    void endSessionNow() { endSession(); }
    void messageBox(std::string_view title, std::string_view text) override {
        add("messageBox '" + std::string(title) + "' '" + std::string(text) + "'");
    }
    void setClipboardText(std::u16string_view text) override {
        std::string units;
        for (const char16_t unit : text) {
            char hex[8];
            std::snprintf(hex, sizeof hex, " %04X", static_cast<unsigned>(unit));
            units += hex;
        }
        add("clipboard" + units);
    }
    void announce(std::string_view text) override { add("announce " + std::string(text)); }
    void reportFailure(std::string_view line) override {
        add("reportFailure " + std::string(line));
    }
    void release() override { add("release"); }
    KeyState& escapeKey() override { return escape; }
    ScriptedKeys escape;

    // The image as the last pass left it.
    const RgbImage& image() const { return canvas_.image(); }

  protected:
    // Reached only by a session end's wait: every other wait queues first.
    void handleSystemMessage() override {}

  private:
    // Logs what the renderer does with the canvas: the title it sets and each finished pass.
    class LoggingCanvas final : public Canvas {
      public:
        explicit LoggingCanvas(ScriptedToolkit& owner) : owner_(owner) {}
        RgbImage* beginPass() override { return &image_; }
        void endPass() override { owner_.add("pass"); }
        void setTitle(std::string_view title) override {
            owner_.add("title " + std::string(title));
        }
        const RgbImage& image() const { return image_; }

      private:
        ScriptedToolkit& owner_;
        RgbImage image_{264, 256};
    };

    static std::string size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }
    void add(std::string line) { log.push_back(std::move(line)); }

    LoggingCanvas canvas_{*this};
};

}  // namespace glyphgrid::testing
