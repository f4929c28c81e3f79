// The Escape key state, answered from the key events Qt delivers to this program's windows.
// Linux offers no global asynchronous key state (Wayland forbids it), so the key counts only
// while one of our windows has the keyboard focus.
#pragma once

#include <QObject>
#include <cstdint>

#include "app/toolkit.h"

namespace glyphgrid {

class EscapeKey final : public QObject, public KeyState {
  public:
    // Starts watching the application's key events; needs the application object to exist.
    void watch();

    // kKeyDown while Escape is held, kKeyPressedSincePoll if it was pressed (not repeated)
    // since the previous poll; clears the latter.
    std::uint16_t pollEscape() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool down_ = false;
    bool pressedSincePoll_ = false;
};

}  // namespace glyphgrid
