#include "app/qt/qt_toolkit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/chart_keys.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/chart_accessible.h"
#include "app/qt/display_check.h"
#include "app/qt/main_window.h"
#include "app/qt/pointer_filter.h"
#include "app/qt/qt_text.h"
#include "app/qt/x11/clipboard_keeper.h"
#include "app/qt/x11/x11_icon.h"
#include "app/screen_placement.h"

namespace glyphgrid {

QtToolkit::QtToolkit() = default;

QtToolkit::~QtToolkit() {
    release();
}

bool QtToolkit::openWindow(std::string_view title, int clientWidth, int clientHeight) {
    openFailure_.clear();
    // Before the application object, whose own lines may meet a stderr nobody reads.
    displayLoss_.watch([this] { endSession(); });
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
        // Wayland compositors match the window to its desktop entry by this name.
        QGuiApplication::setDesktopFileName(QStringLiteral(GLYPHGRID_APP_ID));
        // display.probe closes here, now that Qt holds its own connection.
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        openFailure_ = "the running Qt application has no widgets";
        return false;
    }
    // Into a running application too, whose screen readers would otherwise get Qt's own view.
    installChartAccessibility();
    escape_.watch();
    closeSignals_.watch([this] { closeOnSignal(); });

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
    pointer_ = choosePointerMap(*window_);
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

bool QtToolkit::createCanvas(int x, int y, int width, int height) {
    if (window_ == nullptr) {
        return false;
    }
    const auto queueEvent = [this](const ToolkitEvent& event) { queue(event); };
    canvas_ = new CanvasWidget(window_.get(), QRect(x, y, width, height), queueEvent);
    canvas_->activate = [this](std::uint8_t cell) {
        queue(CanvasInput::clickAt(cellCentre(cell)));
    };
    canvas_->show();
    // Not by click or tab, as a canvas should not, but the window's keys are the chart's.
    canvas_->setFocus(Qt::OtherFocusReason);
    new PointerFilter(*window_, *canvas_, *pointer_, queueEvent);  // owned by window_
    return true;
}

Canvas& QtToolkit::canvas() {
    if (canvas_ == nullptr) {
        return noCanvas();
    }
    return *canvas_;
}

bool QtToolkit::createMenu() {
    if (window_ == nullptr) {
        return false;
    }
    menu_ = std::make_unique<QMenu>();
    return true;
}

void QtToolkit::appendMenuItem(std::int32_t id, std::string_view label) {
    if (menu_ != nullptr) {
        menu_->addAction(fromUtf8(label))->setData(id);
    }
}

void QtToolkit::appendMenuSeparator() {
    if (menu_ != nullptr) {
        menu_->addSeparator();
    }
}

void QtToolkit::setMenuCheck(std::int32_t id, bool checked) {
    if (menu_ == nullptr) {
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

void QtToolkit::showMenu() {
    const QPoint cursor = QCursor::pos();
    const ScreenPoint corner = menuOrigin({cursor.x(), cursor.y()});
    openMenuAt(QPoint(corner.x, corner.y));
}

void QtToolkit::showMenuAt(PointerPos at) {
    if (canvas_ != nullptr && menu_ != nullptr) {
        focusCheckedItem(*menu_);
        openMenuAt(canvas_->mapToGlobal(QPoint(at.x, at.y)));
    }
}

void QtToolkit::openMenuAt(QPoint corner) {
    if (menu_ == nullptr) {
        return;
    }
    window_->raise();
    window_->activateWindow();
    if (const QAction* chosen = menu_->exec(corner)) {
        queue(MenuItemChosen{chosen->data().toInt()});
    }
}

void QtToolkit::setOutlinedCell(CodePage page, std::uint8_t cell) {
    if (canvas_ != nullptr) {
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

void QtToolkit::handleSystemMessage() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

void QtToolkit::announce(std::string_view text) {
    if (canvas_ != nullptr) {
        canvas_->announce(*canvas_, fromUtf8(text));
    }
}

void QtToolkit::setClipboardText(std::u16string_view text) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        const QString copied(reinterpret_cast<const QChar*>(text.data()),
                             static_cast<qsizetype>(text.size()));
        auto* data = new QMimeData;
        data->setText(copied);
        data->setData(QStringLiteral("text/plain;charset=utf-8"), copied.toUtf8());
        clipboard->setMimeData(data, QClipboard::Clipboard);
        clipText_ = text;
        // Qt's X11 clipboard offers every text as STRING and TEXT too, which are Latin-1, and
        // gives "?" for what Latin-1 lacks: the keeper, which offers them only where Latin-1
        // holds the text, serves such a text from now on.
        const bool latin1 =
            std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
        if (!latin1) {
            keepClipboardText(text);
        }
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
