// Pointer moves over the program's window with XTest, and what they make the server report
// about it: a new title, new pixels (DAMAGE).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

#include "bench/startup/clock.h"
#include "bench/startup/proc_meters.h"

namespace startup {

class MoveProbe {
  public:
    MoveProbe(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
              xcb_atom_t netWmName);

    // Finds the window on the screen and asks for its damage reports. Empty on success, else
    // what is missing.
    std::string start();

    struct Seen {
        std::optional<Nanos> title;
        std::optional<Nanos> pixels;
    };

    // Moves the pointer to window pixel (x, y); returns when it was sent.
    Nanos moveTo(int x, int y);

    // Handles events until until, or until both a title change and new pixels were seen if
    // stopWhenBoth; returns the first of each, nullopt for what was not seen.
    Seen watch(Nanos until, bool stopWhenBoth);

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_window_t window_;
    xcb_atom_t netWmName_;
    std::uint8_t damageNotify_ = 0;
    int originX_ = 0;
    int originY_ = 0;
};

// The moves of --moves: N across two cells side by side, then N inside the first of them,
// after a warm-up; prints their figures on stdout, one "name value" pair a line. Returns an
// error message, empty on success: a move across cells that shows no new title or pixels
// within two seconds ends the measurement.
std::string measureMoves(MoveProbe& probe, CpuMeter cpu, int moves);

}  // namespace startup
