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

struct ScriptedEvent : ToolkitEvent {
    explicit ScriptedEvent(std::int32_t code, std::int32_t menuId = 0, std::int32_t control = 0,
                           std::int32_t type = 0, PointerPos pointer = {})
        : ToolkitEvent{code, menuId, control, type, pointer, {}} {}
    // Not an event: the wait that reaches it ends the session under the program, as a binding
    // does from inside a system message, and returns that message's number, 0.
    bool endsSession = false;
};

inline ScriptedEvent menuEvent(std::int32_t id) {
    return ScriptedEvent(kMenuEvent, id);
}
inline ScriptedEvent canvasEvent(std::int32_t type, PointerPos at, std::int32_t control = 0) {
    return ScriptedEvent(kControlEvent, 0, control, type, at);
}
inline ScriptedEvent closeEvent() {
    return ScriptedEvent(kCloseEvent);
}
inline ScriptedEvent sessionEnd() {
    ScriptedEvent event(0);
    event.endsSession = true;
    return event;
}
inline ScriptedEvent keyEvent(Key key, bool ctrl = false, bool shift = false, bool alt = false) {
    ScriptedEvent event(kControlEvent, 0, 0, kKeyPress);
    event.key = {key, ctrl, shift, alt};
    return event;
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
    // Every setOutlinedCell() as "page cell", apart from the log.
    std::vector<std::string> outlined;

    bool openWindow(int window, std::string_view title, int w, int h) override {
        add("openWindow " + std::to_string(window) + " '" + std::string(title) + "' " + size(w, h));
        return !openFails;
    }
    std::string openFailure() const override { return openFails ? "no display here" : ""; }
    bool createCanvas(int canvas, int window, int x, int y, int w, int h) override {
        add("createCanvas " + std::to_string(canvas) + " in " + std::to_string(window) + " at " +
            std::to_string(x) + "," + std::to_string(y) + " " + size(w, h));
        return true;
    }
    Canvas& canvas(int canvas) override {
        if (canvas != 0) {
            add("canvas " + std::to_string(canvas));
        }
        return canvas_;
    }
    bool createMenu(int menu) override {
        add("createMenu " + std::to_string(menu));
        return true;
    }
    void appendMenuItem(int menu, int id, std::string_view label) override {
        add("item " + std::to_string(menu) + " " + std::to_string(id) + " " + std::string(label));
    }
    void appendMenuSeparator(int menu) override { add("separator " + std::to_string(menu)); }
    void setMenuCheck(int menu, int id, bool checked) override {
        add("check " + std::to_string(menu) + " " + std::to_string(id) +
            (checked ? " on" : " off"));
    }
    void showMenu(int menu, int window) override {
        add("showMenu " + std::to_string(menu) + " " + std::to_string(window));
    }
    void showMenuAt(int menu, int window, int canvas, PointerPos at) override {
        add("showMenuAt " + std::to_string(menu) + " " + std::to_string(window) + " " +
            std::to_string(canvas) + " " + std::to_string(at.x) + "," + std::to_string(at.y));
    }
    void setOutlinedCell(int canvas, CodePage page, std::uint8_t cell) override {
        outlined.push_back((canvas != 0 ? "canvas " + std::to_string(canvas) + " " : "") +
                           std::to_string(static_cast<int>(page)) + " " + std::to_string(cell));
    }
    // Each wait delivers the next scripted event through the shared queue.
    std::int32_t waitEvent() override {
        add("wait");
        if (!script.empty() && script.front().endsSession) {
            script.pop_front();
            add("session ends");
            endSession();
            if (afterSessionEnd) {
                afterSessionEnd();
            }
            return QueuedToolkit::waitEvent();
        }
        queue(script.empty() ? closeEvent() : script.front());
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
    std::int32_t handleSystemMessage() override { return 0; }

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
