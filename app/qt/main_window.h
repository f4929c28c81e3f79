// The chart's top-level window on Qt: a fixed-size frame with a close box that only asks, which
// the toolkit centres on the screen.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

class QCloseEvent;

namespace glyphgrid {

class MainWindow final : public QWidget {
  public:
    // askToClose runs for the close box, Alt+F4 and the window menu's Close; the window stays.
    explicit MainWindow(std::function<void()> askToClose);

    // Centres the outer frame, the window with these margins around it in device pixels, on
    // the primary screen's whole area, as near as Qt's own positions can say. Returns where
    // the window's corner belongs in device pixels if Qt cannot put it there, for
    // X11Frame::moveTo(); nullopt if it can, and without a screen.
    std::optional<QPoint> centre(QMargins frame);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> askToClose_;
};

}  // namespace glyphgrid
