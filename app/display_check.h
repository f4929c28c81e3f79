// Finds out, before any Qt application object exists, whether a display can be reached, so that
// a missing display ends the program with our own message rather than Qt's fatal one.
#pragma once

#include <string>

namespace glyphgrid {

struct DisplayChoice {
    // The Qt platform to ask for ("-platform"); empty to leave Qt's own choice (the
    // QT_QPA_PLATFORM list) alone.
    std::string platform;
    // Why no display can be reached, one line; empty when one can.
    std::string problem;
};

// Checks the platforms named in QT_QPA_PLATFORM (";"-separated; "offscreen", "minimal" and other
// display-less platforms always pass) or, when it is unset, an X display (DISPLAY), then a
// Wayland display. Reads the environment on every call; never fails otherwise.
DisplayChoice chooseDisplay();

}  // namespace glyphgrid
