#include "app/qt/display_loss.h"

#include <pthread.h>
#include <signal.h>

#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace glyphgrid {

namespace {

// Process-wide, as Qt's message handler and exit() are.
std::mutex lock;
std::function<void()> onLost;  // empty while nothing watches
bool called = false;
QtMessageHandler previous = nullptr;

// Qt's own words, from the X11 and the Wayland platform; a broken or failed Wayland connection
// ends the process alike.
bool saysDisplayLost(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && (message.startsWith(u"The X11 connection broke") ||
                                    message.startsWith(u"The Wayland connection broke") ||
                                    message.startsWith(u"The Wayland connection experienced"));
}

void callOnce() {
    const std::lock_guard<std::mutex> held(lock);
    if (onLost && !called) {
        called = true;
        onLost();
    }
}

// While it lives, a write of this thread's to a reader that has gone (SIGPIPE) or past the
// file-size limit (SIGXFSZ) fails instead of ending the process: both signals are raised for
// the thread that writes, so blocking them here, and dropping what came meanwhile, touches no
// other thread. Qt's lines go to stderr, which may be either, and the line that the display
// has gone comes just before Qt ends the process with status 1 itself.
class WriteSignalsBlocked {
  public:
    WriteSignalsBlocked() noexcept {
        sigset_t both;
        sigemptyset(&both);
        sigaddset(&both, SIGPIPE);
        sigaddset(&both, SIGXFSZ);
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &both, &before_) == 0;
        // Only those not blocked already are ours to drop.
        sigemptyset(&ours_);
        for (const int signal : {SIGPIPE, SIGXFSZ}) {
            if (blocked_ && sigismember(&before_, signal) == 0) {
                sigaddset(&ours_, signal);
            }
        }
    }
    ~WriteSignalsBlocked() {
        if (!blocked_) {
            return;
        }
        const timespec now{};
        while (::sigtimedwait(&ours_, nullptr, &now) > 0) {
        }
        ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    WriteSignalsBlocked(const WriteSignalsBlocked&) = delete;
    WriteSignalsBlocked& operator=(const WriteSignalsBlocked&) = delete;

  private:
    sigset_t before_;
    sigset_t ours_;
    bool blocked_ = false;
};

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (saysDisplayLost(type, message)) {
        callOnce();
    }
    if (previous != nullptr) {
        const WriteSignalsBlocked blocked;
        previous(type, context, message);
    }
}

// Installed once for the process: by then nothing else may end it with the settings unsaved.
extern "C" void atExit() {
    callOnce();
}

}  // namespace

DisplayLoss::~DisplayLoss() {
    stop();
}

bool DisplayLoss::watch(std::function<void()> lost) {
    const std::lock_guard<std::mutex> held(lock);
    if (!watching_ && onLost) {
        return false;
    }
    if (!watching_) {
        static const bool registered = std::atexit(atExit) == 0;
        if (!registered) {
            return false;
        }
        previous = qInstallMessageHandler(handleMessage);
        watching_ = true;
        called = false;
    }
    onLost = lost ? std::move(lost) : [] {};
    return true;
}

void DisplayLoss::stop() {
    if (!watching_) {
        return;
    }
    const std::lock_guard<std::mutex> held(lock);
    qInstallMessageHandler(previous);
    previous = nullptr;
    onLost = nullptr;
    watching_ = false;
}

}  // namespace glyphgrid
