// The display going away (the X server or the Wayland compositor ends, as at many a logout).
// Qt ends the process itself then, from inside its own event handling and with no way for the
// program to go on: on X11 with exit(1) on the event loop's thread, on Wayland with _exit(1) from
// whichever thread reads the connection, the event loop's or Qt's reader. Both first give a
// warning that the connection broke, which is the one moment the program hears of it.
#pragma once

#include <functional>

namespace glyphgrid {

class DisplayLoss final {
  public:
    DisplayLoss() = default;
    ~DisplayLoss();  // stops watching
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // From now on Qt's warning that the display connection broke, and any exit() of the process
    // while this watches, first calls onLost, once, on the thread that gives it (another thread
    // giving the warning meanwhile waits for it to return); the warning is then printed as
    // before. Every line of Qt's printed meanwhile that meets a stderr whose reader has gone or
    // that is at its file-size limit is lost rather than ending the process with SIGPIPE or
    // SIGXFSZ. False, changing nothing, if another object watches already; calling it again only
    // replaces onLost.
    bool watch(std::function<void()> onLost);
    void stop();

  private:
    bool watching_ = false;
};

}  // namespace glyphgrid
