// SIGTERM, SIGHUP and SIGINT (logout, a closed terminal, Ctrl+C) as a request to close, handled
// in the event loop rather than by ending the process, so the settings are saved as usual.
#pragma once

#include <QObject>
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace glyphgrid {

class CloseSignals final : public QObject {
  public:
    CloseSignals();
    ~CloseSignals() override;

    // From now on each of the three signals calls onSignal from the event loop of the
    // application object, which must exist; until this object is destroyed, which restores the
    // old actions. A signal ignored at this point (nohup, a background job) stays ignored. False
    // if the pipe or a handler cannot be set up (or another object watches already); the
    // signals left then keep their action. Calling it again only replaces onSignal.
    bool watch(std::function<void()> onSignal);

  private:
    void drain();

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onSignal_;
    struct Saved {
        int signal;
        struct sigaction action;
    };
    Saved saved_[3] = {};
    int savedCount_ = 0;
};

}  // namespace glyphgrid
