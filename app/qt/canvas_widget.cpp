#include "app/qt/canvas_widget.h"

#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "app/qt/qt_text.h"

namespace glyphgrid {

namespace {

Key keyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Left:
            return Key::Left;
        case Qt::Key_Right:
            return Key::Right;
        case Qt::Key_Up:
            return Key::Up;
        case Qt::Key_Down:
            return Key::Down;
        case Qt::Key_Home:
            return Key::Home;
        case Qt::Key_End:
            return Key::End;
        case Qt::Key_PageUp:
            return Key::PageUp;
        case Qt::Key_PageDown:
            return Key::PageDown;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Key::Enter;
        case Qt::Key_Space:
            return Key::Space;
        case Qt::Key_C:
            return Key::C;
        case Qt::Key_F10:
            return Key::F10;
        case Qt::Key_Menu:
            return Key::Menu;
        default:
            return Key::Other;
    }
}

}  // namespace

CanvasWidget::CanvasWidget(QWidget* window, QRect area, Queue queue)
    : QWidget(window), image_(area.width(), area.height()), queue_(std::move(queue)) {
    setGeometry(area);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasWidget::endPass() {
    const QRegion changed = takeChanges();
    if (!changed.isEmpty()) {
        repaint(changed);
    }
}

void CanvasWidget::setTitle(std::string_view title) {
    if (titleNews_.update(title)) {
        window()->setWindowTitle(fromUtf8(title));
        announceTitle(*window());
    }
}

// Between passes the image is what the screen shows.
void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const int stride = image_.bytesPerLine();
    for (const QRect& asked : event->region()) {
        const QRect rect = asked & QRect(0, 0, image_.width(), image_.height());
        // No SmoothPixmapTransform: on a high-density screen each pixel becomes a crisp
        // block. Drawn in bands: Qt converts a large image on a thread pool, and waking it
        // costs more than converting a small band on this thread.
        for (int top = rect.top(); top <= rect.bottom(); top += kBandRows) {
            const int rows = std::min(kBandRows, rect.bottom() + 1 - top);
            const QImage band(image_.bytes().data() + top * stride + rect.left() * 3, rect.width(),
                              rows, stride, QImage::Format_RGB888);
            painter.drawImage(QPoint(rect.left(), top), band);
        }
    }
}

// Keys come here, the canvas holding the window's focus; Escape is the poll's, and keys the
// chart has no use for go on to the window.
void CanvasWidget::keyPressEvent(QKeyEvent* event) {
    const Key key = keyOf(event->key());
    if (key == Key::Other) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers held = event->modifiers();
    queue_(KeyPressed{{key, held.testFlag(Qt::ControlModifier), held.testFlag(Qt::ShiftModifier),
                       held.testFlag(Qt::AltModifier)}});
}

// Qt tells a screen reader that the canvas has the focus after this handler returns; then the
// outlined cell takes it.
void CanvasWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    QMetaObject::invokeMethod(
        this, [this] { focusOutlinedCell(*this); }, Qt::QueuedConnection);
}

// Where the pass just ended changed the image, which is what the screen shows until it is
// painted.
QRegion CanvasWidget::takeChanges() {
    QRegion region;
    for (const Damage::Rect& r : damage_.takeChangedRects(image_)) {
        region += QRect(r.x, r.y, r.width, r.height);
    }
    return region;
}

}  // namespace glyphgrid
