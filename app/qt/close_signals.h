// SIGTERM, SIGHUP and SIGINT (logout, a closed terminal, Ctrl+C) as a request to close, handled
// in the event loop rather than by ending the process, so the settings are saved as usual.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace glyphgrid {

class CloseSignals final : public QObject {
  public:
    CloseSignals();
    ~CloseSignals() override;

    // From now on each of the three signals calls onSignal from the event loop of the
    // application object, which must exist, until this object is destroyed. The handlers stay
    // for the rest of the process and then do nothing: a process that is closing already, or has
    // saved and is on its way out, is not to be ended by a late signal with the status of it. A
    // signal ignored at this point (nohup, a background job) stays ignored. False if the pipe or
    // a handler cannot be set up (or another object watches already); the signals left then
    // keep their action. Calling it again only replaces onSignal.
    bool watch(std::function<void()> onSignal);

  private:
    void drain();

    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onSignal_;
};

}  // namespace glyphgrid
