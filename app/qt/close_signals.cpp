#include "app/qt/close_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace glyphgrid {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe the handler reports to; -1 while nothing watches.
std::atomic<int> reportFd{-1};

extern "C" void reportSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a report; nothing else is safe to do here.
    [[maybe_unused]] const auto written = ::write(reportFd.load(), &byte, 1);
    errno = saved;
}

}  // namespace

CloseSignals::CloseSignals() = default;

CloseSignals::~CloseSignals() {
    for (int i = 0; i < savedCount_; ++i) {
        ::sigaction(saved_[i].signal, &saved_[i].action, nullptr);
    }
    notifier_.reset();
    if (pipe_[0] >= 0) {
        reportFd.store(-1);
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
}

bool CloseSignals::watch(std::function<void()> onSignal) {
    onSignal_ = std::move(onSignal);
    if (pipe_[0] >= 0) {
        return true;
    }
    if (reportFd.load() >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return false;
    }
    reportFd.store(pipe_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });

    struct sigaction action = {};
    action.sa_handler = reportSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    bool all = true;
    for (const int signal : kSignals) {
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) != 0) {
            all = false;
            continue;
        }
        if (old.sa_handler == SIG_IGN) {
            continue;  // whoever started us asked for this signal to pass us by
        }
        if (::sigaction(signal, &action, nullptr) != 0) {
            all = false;
            continue;
        }
        saved_[savedCount_++] = {signal, old};
    }
    return all;
}

void CloseSignals::drain() {
    char bytes[64];
    bool any = false;
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
        any = true;
    }
    if (any && onSignal_) {
        onSignal_();
    }
}

}  // namespace glyphgrid
