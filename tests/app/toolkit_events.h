// What the tests of a binding share: the toolkit's events printed readably by GoogleTest and
// drained from a binding's queue without waiting for system messages, and the shell's menu.
#pragma once

#include <ostream>
#include <vector>

#include "app/queued_toolkit.h"

namespace glyphgrid {

inline std::ostream& operator<<(std::ostream& out, PointerPos at) {
    return out << at.x << "," << at.y;
}

inline void PrintTo(const SystemMessageHandled&, std::ostream* out) {
    *out << "system message";
}
inline void PrintTo(const PointerEntered& e, std::ostream* out) {
    *out << "entered " << e.at;
}
inline void PrintTo(const PointerMoved& e, std::ostream* out) {
    *out << "moved " << e.at;
}
inline void PrintTo(const Clicked& e, std::ostream* out) {
    const char* button = e.button == MouseButton::Left    ? "left"
                         : e.button == MouseButton::Right ? "right"
                                                          : "other";
    *out << button << " click " << e.at;
}
inline void PrintTo(const KeyPressed& e, std::ostream* out) {
    *out << "key " << static_cast<int>(e.key.key) << (e.key.ctrl ? " ctrl" : "")
         << (e.key.shift ? " shift" : "") << (e.key.alt ? " alt" : "");
}
inline void PrintTo(const MenuItemChosen& e, std::ostream* out) {
    *out << "menu item " << e.id;
}
inline void PrintTo(const CloseRequested&, std::ostream* out) {
    *out << "close requested";
}

namespace testing {

// Hands out everything queued, oldest first.
inline std::vector<ToolkitEvent> drain(QueuedToolkit& toolkit) {
    std::vector<ToolkitEvent> seen;
    while (toolkit.queuedEvents() > 0) {
        seen.push_back(toolkit.waitEvent());
    }
    return seen;
}

// The shell's five items, as ChartApp makes them; false if the menu could not be created.
inline bool buildMenu(Toolkit& toolkit) {
    if (!toolkit.createMenu()) {
        return false;
    }
    toolkit.appendMenuItem(0, "KOI8R");
    toolkit.appendMenuItem(1, "CP866");
    toolkit.appendMenuItem(2, "Cp1251");
    toolkit.appendMenuSeparator();
    toolkit.appendMenuItem(4, "About\u2026");
    return true;
}

}  // namespace testing
}  // namespace glyphgrid
