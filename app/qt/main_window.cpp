#include "app/qt/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <utility>

#include "app/screen_placement.h"

namespace glyphgrid {

MainWindow::MainWindow(std::function<void()> askToClose)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      askToClose_(std::move(askToClose)) {}

std::optional<QPoint> MainWindow::centre(QMargins frame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return std::nullopt;
    }
    // Qt keeps a screen's corner where the system has it and scales only its size.
    const qreal ratio = devicePixelRatioF();
    const QRect area = screen->geometry();
    const QSize device = (QSizeF(area.size()) * ratio).toSize();
    const QSize inner = (QSizeF(size()) * ratio).toSize();
    const ScreenPoint origin = centredOrigin({area.x(), area.y(), device.width(), device.height()},
                                             inner.width() + frame.left() + frame.right(),
                                             inner.height() + frame.top() + frame.bottom());
    // Placed by the window's own corner: where the window manager puts the frame for a
    // given frame corner differs between managers and Qt versions.
    const QPoint corner(origin.x + frame.left(), origin.y + frame.top());
    const QPoint placed = area.topLeft() + (QPointF(corner - area.topLeft()) / ratio).toPoint();
    setGeometry(QRect(placed, size()));
    // Qt's positions reach only the device pixels its scale lands on: the even ones at 2.
    const QPoint reached = area.topLeft() + (QPointF(placed - area.topLeft()) * ratio).toPoint();
    if (reached == corner) {
        return std::nullopt;
    }
    return corner;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    askToClose_();
}

}  // namespace glyphgrid
