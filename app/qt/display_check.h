// Finds out, before any Qt application object exists, whether a display can be reached, so that
// a missing display ends the program with our own message rather than Qt's fatal one.
#pragma once

#include <memory>
#include <string>

namespace glyphgrid {

struct DisplayChoice {
    // The Qt platform to ask for ("-platform"); empty to leave Qt's own choice (the
    // QT_QPA_PLATFORM list) alone.
    std::string platform;
    // Why no display can be reached, one line; empty when one can.
    std::string problem;
    // The probe's own connection, if it made one. Keep it until Qt has connected: a bare X
    // server resets when its last client leaves, refusing connections for a moment.
    std::shared_ptr<void> probe;
};

// Checks the platforms named in QT_QPA_PLATFORM (";"-separated; "offscreen", "minimal" and other
// display-less platforms always pass) or, when it is unset, an X display (DISPLAY), then a
// Wayland display. Reads the environment on every call; never fails otherwise.
DisplayChoice chooseDisplay();

}  // namespace glyphgrid
