#include "app/qt/close_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace glyphgrid {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe the handler reports to. Made by the first watcher and kept for the process's life,
// as the handlers are, so that a handler never writes to a descriptor closed meanwhile.
std::atomic<int> reportFd{-1};
int readFd = -1;
CloseSignals* watcher = nullptr;  // the one watching, if any

extern "C" void reportSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a report; nothing else is safe to do here.
    [[maybe_unused]] const auto written = ::write(reportFd.load(), &byte, 1);
    errno = saved;
}

// Reads what the pipe holds; true if it held anything.
bool emptyPipe() {
    char bytes[64];
    bool any = false;
    while (::read(readFd, bytes, sizeof bytes) > 0) {
        any = true;
    }
    return any;
}

}  // namespace

CloseSignals::CloseSignals() = default;

CloseSignals::~CloseSignals() {
    notifier_.reset();
    if (watcher == this) {
        watcher = nullptr;
    }
}

bool CloseSignals::watch(std::function<void()> onSignal) {
    if (watcher == this) {
        onSignal_ = std::move(onSignal);
        return true;
    }
    if (watcher != nullptr) {
        return false;
    }
    if (readFd < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            return false;
        }
        readFd = fds[0];
        reportFd.store(fds[1]);
    }
    emptyPipe();  // signals from while nobody watched were answered then: by nothing
    watcher = this;
    onSignal_ = std::move(onSignal);
    notifier_ = std::make_unique<QSocketNotifier>(readFd, QSocketNotifier::Read);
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
        } else if (old.sa_handler == SIG_IGN || old.sa_handler == reportSignal) {
            // Ignored: whoever started us asked for this signal to pass us by. Ours: from an
            // earlier watcher.
        } else if (::sigaction(signal, &action, nullptr) != 0) {
            all = false;
        }
    }
    return all;
}

void CloseSignals::drain() {
    if (emptyPipe() && onSignal_) {
        onSignal_();
    }
}

}  // namespace glyphgrid
