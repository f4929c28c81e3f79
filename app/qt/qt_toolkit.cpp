#include "app/qt/qt_toolkit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/canvas_input.h"
#include "app/chart_keys.h"
#include "app/qt/chart_accessible.h"
#include "app/qt/display_check.h"
#include "app/qt/x11/clipboard_keeper.h"
#include "app/qt/x11/x11_icon.h"
#include "app/screen_placement.h"
#include "chart/damage.h"

namespace glyphgrid {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

using Queue = std::function<void(const ToolkitEvent&)>;

class MainWindow final : public QWidget {
  public:
    explicit MainWindow(std::function<void()> askToClose)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
          askToClose_(std::move(askToClose)) {}

    // Centres the outer frame, the window with these margins around it in device pixels, on
    // the primary screen's whole area, as near as Qt's own positions can say. Returns where
    // the window's corner belongs in device pixels if Qt cannot put it there, for
    // X11Frame::moveTo(); nullopt if it can, and without a screen.
    std::optional<QPoint> centre(QMargins frame) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            return std::nullopt;
        }
        // Qt keeps a screen's corner where the system has it and scales only its size.
        const qreal ratio = devicePixelRatioF();
        const QRect area = screen->geometry();
        const QSize device = (QSizeF(area.size()) * ratio).toSize();
        const QSize inner = (QSizeF(size()) * ratio).toSize();
        const ScreenPoint origin =
            centredOrigin({area.x(), area.y(), device.width(), device.height()},
                          inner.width() + frame.left() + frame.right(),
                          inner.height() + frame.top() + frame.bottom());
        // Placed by the window's own corner: where the window manager puts the frame for a
        // given frame corner differs between managers and Qt versions.
        const QPoint corner(origin.x + frame.left(), origin.y + frame.top());
        const QPoint placed = area.topLeft() + (QPointF(corner - area.topLeft()) / ratio).toPoint();
        setGeometry(QRect(placed, size()));
        // Qt's positions reach only the device pixels its scale lands on: the even ones at 2.
        const QPoint reached =
            area.topLeft() + (QPointF(placed - area.topLeft()) * ratio).toPoint();
        if (reached == corner) {
            return std::nullopt;
        }
        return corner;
    }

    // Where pointer events go that Qt, rounding device pixels, places beside every child.
    void forwardPointer(std::function<void(QMouseEvent*)> forward) {
        forward_ = std::move(forward);
        setMouseTracking(forward_ != nullptr);
    }

  protected:
    void mouseMoveEvent(QMouseEvent* event) override { forward(event); }
    void mousePressEvent(QMouseEvent* event) override { forward(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { forward(event); }

    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        askToClose_();
    }

  private:
    void forward(QMouseEvent* event) {
        if (forward_) {
            forward_(event);
        }
    }

    std::function<void()> askToClose_;
    std::function<void(QMouseEvent*)> forward_;
};

class CanvasWidget final : public QWidget, public Canvas, public AccessibleChart {
    static constexpr int kBandRows = 32;  // 25 KB of RGB888 per band

  public:
    CanvasWidget(int id, QWidget* window, QRect area, DevicePointer& pointer, Queue queue)
        : QWidget(window),
          image_(area.width(), area.height()),
          pointer_(pointer),
          input_(id, area.width(), area.height()),
          queue_(std::move(queue)) {
        setGeometry(area);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    RgbImage* beginPass() override { return &image_; }
    // Painted now, not at the next turn of the event loop; only where the image differs from
    // what is on screen, and not at all when nothing does.
    void endPass() override {
        const QRegion changed = takeChanges();
        if (!changed.isEmpty()) {
            repaint(changed);
        }
    }
    void setTitle(std::string_view title) override {
        const QString text = fromUtf8(title);
        if (window()->windowTitle() != text) {
            window()->setWindowTitle(text);
            announceTitle(*window());
        }
    }

    // A pointer event of the window that Qt put outside this canvas: on a high-density screen
    // the last device row and column round to just past its edge, yet they show its image.
    void strayPointerEvent(QMouseEvent* event) {
        switch (event->type()) {
            case QEvent::MouseMove:
                mouseMoveEvent(event);
                break;
            case QEvent::MouseButtonPress:
                mousePressEvent(event);
                break;
            case QEvent::MouseButtonRelease:
                mouseReleaseEvent(event);
                break;
            default:
                break;
        }
    }

  protected:
    // Between passes the image is what the screen shows.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const int stride = image_.bytesPerLine();
        for (const QRect& asked : event->region()) {
            const QRect rect = asked & QRect(0, 0, image_.width(), image_.height());
            // No SmoothPixmapTransform: on a high-density screen each pixel becomes a crisp
            // block. Drawn in bands: Qt converts a large image on a thread pool, and waking it
            // costs more than converting a small band on this thread.
            for (int top = rect.top(); top <= rect.bottom(); top += kBandRows) {
                const int rows = std::min(kBandRows, rect.bottom() + 1 - top);
                const QImage band(image_.bytes().data() + top * stride + rect.left() * 3,
                                  rect.width(), rows, stride, QImage::Format_RGB888);
                painter.drawImage(QPoint(rect.left(), top), band);
            }
        }
    }

    // Keys come here, the canvas holding the window's focus; Escape is the poll's, and keys the
    // chart has no use for go on to the window.
    void keyPressEvent(QKeyEvent* event) override {
        const Key key = keyOf(event->key());
        if (key == Key::Other) {
            event->ignore();
            return;
        }
        const Qt::KeyboardModifiers held = event->modifiers();
        queue_(input_.key({key, held.testFlag(Qt::ControlModifier),
                           held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::AltModifier)}));
    }

    void mouseMoveEvent(QMouseEvent* event) override { queue_(input_.move(pixelAt(event))); }

    // Qt also leaves the canvas for a device pixel that only rounds to outside it.
    void leaveEvent(QEvent*) override {
        if (!pointer_.stillOver(*this)) {
            input_.leave();
        }
    }

    // Qt grabs the mouse for this widget while any button is held, so moves and releases keep
    // coming here from outside.
    void mousePressEvent(QMouseEvent* event) override {
        input_.press(buttonOf(event), event->buttons() == event->button());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (const auto click = input_.release(buttonOf(event), pixelAt(event))) {
            queue_(*click);
        }
    }

  private:
    static CanvasInput::Button buttonOf(const QMouseEvent* event) {
        switch (event->button()) {
            case Qt::LeftButton:
                return CanvasInput::Button::Left;
            case Qt::RightButton:
                return CanvasInput::Button::Right;
            default:
                return CanvasInput::Button::Other;
        }
    }

    // Once per event: finding the device position uses up its record.
    PointerPos pixelAt(const QMouseEvent* event) {
        const QPoint pixel = pointer_.pixelAt(*event, *this);
        return {pixel.x(), pixel.y()};
    }

    // Where the pass just ended changed the image, which is what the screen shows until it is
    // painted.
    QRegion takeChanges() {
        QRegion region;
        for (const Damage::Rect& r : damage_.takeChangedRects(image_)) {
            region += QRect(r.x, r.y, r.width, r.height);
        }
        return region;
    }

    RgbImage image_;
    Damage damage_{image_};  // what the screen was sent, to find what a pass changed
    DevicePointer& pointer_;
    CanvasInput input_;
    Queue queue_;
};

QtToolkit::QtToolkit() = default;

QtToolkit::~QtToolkit() {
    release();
}

bool QtToolkit::openWindow(int window, std::string_view title, int clientWidth, int clientHeight) {
    openFailure_.clear();
    if (window_ != nullptr) {
        openFailure_ = "a window is already open";
        return false;
    }
    if (QCoreApplication::instance() == nullptr) {
        const DisplayChoice display = chooseDisplay();
        if (!display.problem.empty()) {
            openFailure_ = display.problem;
            return false;
        }
        // Qt keeps referring to these for the application's lifetime.
        static std::string platform;
        static char name[] = "glyphgrid";
        static char platformOption[] = "-platform";
        static char* argv[] = {name, platformOption, nullptr, nullptr};
        static int argc = 1;
        platform = display.platform;
        if (!platform.empty()) {
            argv[2] = platform.data();
            argc = 3;
        }
        app_ = std::make_unique<QApplication>(argc, argv);
        installChartAccessibility();
        // Wayland compositors match the window to its desktop entry by this name.
        QGuiApplication::setDesktopFileName(QStringLiteral(GLYPHGRID_APP_ID));
        // display.probe closes here, now that Qt holds its own connection.
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        openFailure_ = "the running Qt application has no widgets";
        return false;
    }
    escape_.watch();
    closeSignals_.watch([this] { closeOnSignal(); });
    displayLoss_.watch([this] { endSession(); });

    windowId_ = window;
    window_ = std::make_unique<MainWindow>([this] { requestClose(); });
    window_->setWindowTitle(fromUtf8(title));
    window_->setFixedSize(clientWidth, clientHeight);
    const QMargins frame = frame_.beforeShow(*window_);
    const std::optional<QPoint> corner = window_->centre(frame);
    if (frame.isNull()) {
        frame_.onFirstFrame([this](QMargins late) {
            if (window_ != nullptr) {
                if (const std::optional<QPoint> placed = window_->centre(late)) {
                    frame_.moveTo(*placed);
                }
            }
        });
    }
    pointer_.watch(*window_);
    setX11WindowIcon(*window_);
    window_->show();
    // Qt sends its own position as it maps the window, so the exact one goes after it.
    if (corner) {
        frame_.moveTo(*corner);
    }
    window_->raise();
    window_->activateWindow();
    return true;
}

bool QtToolkit::createCanvas(int canvas, int window, int x, int y, int width, int height) {
    if (window_ == nullptr || window != windowId_ || canvas_ != nullptr) {
        return false;
    }
    setPointerCanvas(canvas);
    canvas_ = new CanvasWidget(canvas, window_.get(), QRect(x, y, width, height), pointer_,
                               [this](const ToolkitEvent& event) { queue(event); });
    canvas_->activate = [this, canvas](std::uint8_t cell) {
        queue(canvasEvent(canvas, kLeftClick, cellCentre(cell)));
    };
    canvas_->show();
    // Not by click or tab, as a canvas should not, but the window's keys are the chart's.
    canvas_->setFocus(Qt::OtherFocusReason);
    window_->forwardPointer(
        [canvas = canvas_](QMouseEvent* event) { canvas->strayPointerEvent(event); });
    return true;
}

Canvas& QtToolkit::canvas(int canvas) {
    if (canvas_ == nullptr || canvas != pointerCanvas()) {
        return noCanvas();
    }
    return *canvas_;
}

bool QtToolkit::createMenu(int menu) {
    if (window_ == nullptr || menu_ != nullptr) {
        return false;
    }
    menuId_ = menu;
    menu_ = std::make_unique<QMenu>();
    return true;
}

void QtToolkit::appendMenuItem(int menu, int id, std::string_view label) {
    if (menu_ != nullptr && menu == menuId_) {
        menu_->addAction(fromUtf8(label))->setData(id);
    }
}

void QtToolkit::appendMenuSeparator(int menu) {
    if (menu_ != nullptr && menu == menuId_) {
        menu_->addSeparator();
    }
}

void QtToolkit::setMenuCheck(int menu, int id, bool checked) {
    if (menu_ == nullptr || menu != menuId_) {
        return;
    }
    for (QAction* action : menu_->actions()) {
        if (!action->isSeparator() && action->data().toInt() == id) {
            // Only a checked item is checkable, so unchecked ones show no empty box.
            action->setCheckable(checked);
            action->setChecked(checked);
            return;
        }
    }
}

void QtToolkit::showMenu(int menu, int window) {
    if (menu_ == nullptr || menu != menuId_) {
        return;
    }
    if (window_ != nullptr && window == windowId_) {
        window_->raise();
        window_->activateWindow();
    }
    const QPoint cursor = QCursor::pos();
    const ScreenPoint corner = menuOrigin({cursor.x(), cursor.y()});
    if (const QAction* chosen = menu_->exec(QPoint(corner.x, corner.y))) {
        queue(menuChoice(chosen->data().toInt()));
    }
}

void QtToolkit::showMenuAt(int menu, int window, int canvas, PointerPos at) {
    if (menu_ == nullptr || menu != menuId_ || canvas_ == nullptr || canvas != pointerCanvas()) {
        return;
    }
    if (window_ != nullptr && window == windowId_) {
        window_->raise();
        window_->activateWindow();
    }
    if (const QAction* chosen = menu_->exec(canvas_->mapToGlobal(QPoint(at.x, at.y)))) {
        queue(menuChoice(chosen->data().toInt()));
    }
}

void QtToolkit::setOutlinedCell(int canvas, CodePage page, std::uint8_t cell) {
    if (canvas_ != nullptr && canvas == pointerCanvas()) {
        canvas_->setOutlinedCell(*canvas_, page, cell);
    }
}

void QtToolkit::closeOnSignal() {
    requestClose();
    // A nested loop would hold the close back until the user answers it, and a session that
    // is ending does not wait for that.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close()) {
            break;
        }
    }
    if (QWidget* box = QApplication::activeModalWidget()) {
        box->close();
    }
}

std::int32_t QtToolkit::handleSystemMessage() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return kQtMessage;
}

void QtToolkit::messageBox(std::string_view title, std::string_view text) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    // Owned by the active window of this program, if one is active; exec() makes it modal.
    QMessageBox box(QMessageBox::NoIcon, fromUtf8(title), fromUtf8(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    // Some styles put an icon on the button too; the box shows text only.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    // On X11 a window gets no icon from its owner: the box carries the program's own.
    setX11WindowIconOnShow(box);
    box.exec();
}

void QtToolkit::setClipboardText(std::u16string_view text) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(QString(reinterpret_cast<const QChar*>(text.data()),
                                   static_cast<qsizetype>(text.size())),
                           QClipboard::Clipboard);
        clipText_ = text;
    }
}

void QtToolkit::release() {
    // Released at exit: what was copied should outlive us, as it does on other systems.
    if (app_ != nullptr && clipText_) {
        keepClipboardText(*clipText_);
        clipText_.reset();
    }
    menu_.reset();
    canvas_ = nullptr;
    window_.reset();
    clearEvents();
}

QWidget* QtToolkit::windowWidget() const {
    return window_.get();
}

QWidget* QtToolkit::canvasWidget() const {
    return canvas_;
}

}  // namespace glyphgrid
