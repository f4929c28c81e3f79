// Watches the root window for the program's top-level window: when it is mapped and when it
// carries the first frame's title.
#pragma once

#include <xcb/xcb.h>

#include <map>
#include <optional>

#include "bench/startup/clock.h"

namespace startup {

// The title the program's first paint sets.
inline constexpr const char* kFirstFrameTitle = "$00/0";

struct WindowState {
    xcb_window_t id = 0;
    std::optional<Nanos> mapped;
    std::optional<Nanos> titled;
};

class WindowWatch {
  public:
    // titleCounts false: a mapped window is shown, whatever its title.
    WindowWatch(xcb_connection_t* connection, xcb_window_t root, bool titleCounts);

    // _NET_WM_NAME, or XCB_ATOM_NONE if the server did not answer.
    xcb_atom_t netWmName() const { return netWmName_; }

    // Selects the root's substructure events; false if the server refused. Only after this may
    // the program start, or its window could be created unseen.
    bool watchRoot();

    // Takes one event of the connection into account, stamped with the time it is handled;
    // events of no interest, errors included, are ignored.
    void handle(const xcb_generic_event_t& event);

    // The window that shows the first frame, once it is both titled and mapped; nullopt before.
    std::optional<WindowState> shown() const;

  private:
    void track(xcb_window_t window);
    void readTitle(xcb_window_t window, xcb_atom_t atom);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    bool titleCounts_;
    xcb_atom_t netWmName_;
    std::map<xcb_window_t, WindowState> windows_;
};

}  // namespace startup
