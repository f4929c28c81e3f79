/*
 * Moves are queued as they come, while a press only changes the state in input_ and a release is
 * queued only if input_ makes a click of it. The canvas's size is read once, at construction, so a
 * later resize would not reach input_.
 */
#include "app/qt/pointer_filter.h"

#include <QMouseEvent>
#include <QWidget>
#include <utility>

namespace glyphgrid {

PointerFilter::PointerFilter(QWidget& window, QWidget& canvas, PointerMap& map, Queue queue)
    : QObject(&window),
      canvas_(canvas),
      map_(map),
      input_(canvas.width(), canvas.height()),
      queue_(std::move(queue)) {
    canvas.setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without tracking, Qt reports moves only while a button is held, and plain hovering would
    // queue nothing.
    window.setMouseTracking(true);
    window.installEventFilter(this);
}

bool PointerFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parent()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);
            queue_(input_.move(pixelAt(mouse)));
            break;
        }
        // Qt grabs the mouse for the window while any button is held, so moves and releases
        // keep coming here from outside. The second press of a double click is a press too.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);
            // The second argument is true only if no other button is down: pressing right (2)
            // while left (1) is held gives buttons() 3, not 2, so false.
            input_.press(buttonOf(mouse), mouse.buttons() == mouse.button());
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);
            const bool shift = mouse.modifiers().testFlag(Qt::ShiftModifier);
            if (const auto click = input_.release(buttonOf(mouse), pixelAt(mouse), shift)) {
                queue_(*click);
            }
            break;
        }
        case QEvent::Leave:
            // A leave the map refutes is dropped, so input_ goes on as if the pointer had never
            // left.
            if (!map_.stillOver(canvas_)) {
                input_.leave();
            }
            break;
        default:
            break;
    }
    // False lets the window handle the event as usual; the filter only observes.
    return false;
}

PointerPos PointerFilter::pixelAt(const QMouseEvent& event) {
    const QPoint pixel = map_.pixelAt(event, canvas_);
    return {pixel.x(), pixel.y()};
}

CanvasInput::Button PointerFilter::buttonOf(const QMouseEvent& event) {
    switch (event.button()) {
        case Qt::LeftButton:
            return CanvasInput::Button::Left;
        case Qt::RightButton:
            return CanvasInput::Button::Right;
        default:
            return CanvasInput::Button::Other;
    }
}

}  // namespace glyphgrid
