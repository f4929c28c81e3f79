#include "app/qt/escape_key.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace glyphgrid {

void EscapeKey::watch() {
    if (auto* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
        app->installEventFilter(this);
    }
}

std::uint16_t EscapeKey::pollEscape() {
    const std::uint16_t word =
        (down_ ? kKeyDown : 0) | (pressedSincePoll_ ? kKeyPressedSincePoll : 0);
    pressedSincePoll_ = false;
    return word;
}

bool EscapeKey::eventFilter(QObject* watched, QEvent* event) {
    // A key event reaches the window first and is then passed on to widgets; counting it at
    // the window counts it once, whichever of our windows (chart, menu, box) has the focus.
    const auto type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            down_ = type == QEvent::KeyPress;
            pressedSincePoll_ = pressedSincePoll_ || down_;
        }
    } else if (type == QEvent::ApplicationDeactivate) {
        down_ = false;  // its release goes to another program
    }
    return false;
}

}  // namespace glyphgrid
