#include "app/qt/display_loss.h"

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

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (saysDisplayLost(type, message)) {
        callOnce();
    }
    if (previous != nullptr) {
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
