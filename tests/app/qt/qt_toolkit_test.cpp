// The Qt binding on Qt's offscreen platform, driven by synthesised window-system input: the
// toolkit seam's conformance suite, and what only this binding does.
#include "app/qt/qt_toolkit.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chart/chart_renderer.h"
#include "toolkit_conformance.h"
#include "toolkit_events.h"

namespace glyphgrid {
namespace {

using testing::drain;

// Runs check once the nested loop that the next call enters has started; closes every popup
// and modal box after a few seconds, so a check that never runs cannot hang the test.
void whenNestedLoopRuns(std::function<void()> check) {
    QTimer::singleShot(0, qApp, std::move(check));
    QTimer::singleShot(5000, qApp, [] {
        ADD_FAILURE() << "nested loop still running";
        while (QWidget* w = QApplication::activePopupWidget()) {
            w->close();
        }
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
        }
    });
}

class QtToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(toolkit.openWindow("Glyphgrid", kChartWidth, kChartHeight));
        ASSERT_TRUE(toolkit.createCanvas(0, 0, kChartWidth, kChartHeight));
        window = toolkit.windowWidget()->windowHandle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The pointer starts inside. Qt drops a move to where the pointer already is, and the
        // previous test may have left it at either point.
        QTest::mouseMove(window, QPoint(2, 2));
        QTest::mouseMove(window, QPoint(1, 1));
        drain(toolkit);
    }

    QtToolkit toolkit;
    QWindow* window = nullptr;
};

TEST_F(QtToolkitTest, WindowIsFixedInSizeWithItsButtons) {
    QWidget* w = toolkit.windowWidget();
    EXPECT_EQ(w->minimumSize(), QSize(264, 256));
    EXPECT_EQ(w->maximumSize(), QSize(264, 256));
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    QWidget* canvas = toolkit.canvasWidget();
    EXPECT_EQ(canvas->geometry(), QRect(0, 0, 264, 256));
    EXPECT_EQ(canvas->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
}

// The window as the window system holds it, row by row; empty unless it has the chart's size.
std::vector<Rgb> shownPixels(QWidget* window) {
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(window->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB888);
    std::vector<Rgb> pixels;
    if (shown.size() != QSize(kChartWidth, kChartHeight)) {
        return pixels;
    }
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            pixels.push_back(static_cast<Rgb>(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16));
        }
    }
    return pixels;
}

// Pixels where the window, as the window system holds it, differs from image.
int wrongPixels(QWidget* window, const RgbImage& image) {
    const std::vector<Rgb> shown = shownPixels(window);
    if (shown.size() != static_cast<std::size_t>(image.width() * image.height())) {
        return image.width() * image.height();
    }
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            wrong += shown[static_cast<std::size_t>(y * image.width() + x)] != image.pixel(x, y);
        }
    }
    return wrong;
}

}  // namespace
}  // namespace glyphgrid

void PrintTo(const QRegion& region, std::ostream* out) {
    for (const QRect& r : region) {
        *out << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
    }
}

namespace glyphgrid {
namespace {

// The regions of the paint events a widget gets.
class PaintLog : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }
    std::vector<QRegion> regions;
};

TEST_F(QtToolkitTest, PassesPaintOnlyWhereTheImageChanged) {
    struct Step {
        CodePage page;
        PointerPos pointer;
        std::optional<QRegion> painted;  // nullopt: no paint at all
    };
    // Outlines are sent with the 8-pixel blocks they touch: x 116-131 as 112-135.
    const Step steps[] = {
        // From white: too many rectangles, so their bounds, from the first ink to the last.
        {CodePage::Cp866, {100, 100}, QRegion(8, 0, 248, 256)},
        {CodePage::Cp866, {111, 109}, std::nullopt},  // the same cell
        {CodePage::Cp866, {111, 109}, std::nullopt},
        // The next cell: the old outline and the new one touch, so they go as one.
        {CodePage::Cp866, {117, 100}, QRegion(96, 96, 40, 16)},
        // Another row: two rectangles.
        {CodePage::Cp866, {117, 200}, QRegion(112, 96, 24, 16) + QRegion(112, 192, 24, 16)},
        {CodePage::Cp866, {260, 200}, QRegion(112, 192, 24, 16)},  // onto the strip
        {CodePage::Cp866, {263, 0}, std::nullopt},
        {CodePage::Cp866, {117, 200}, QRegion(112, 192, 24, 16)},  // and back
        {CodePage::Koi8r, {117, 200}, std::nullopt},  // many changes: checked on screen only
    };
    PaintLog log;
    toolkit.canvasWidget()->installEventFilter(&log);
    for (const Step& step : steps) {
        log.regions.clear();
        ChartRenderer::draw(toolkit.canvas(), step.page, step.pointer);
        MemoryCanvas expected(kChartWidth, kChartHeight);
        ChartRenderer::draw(expected, step.page, step.pointer);
        const std::string where =
            std::to_string(step.pointer.x) + "," + std::to_string(step.pointer.y);
        EXPECT_EQ(wrongPixels(toolkit.windowWidget(), expected.image()), 0) << where;
        if (step.page != CodePage::Cp866) {
            continue;
        }
        if (!step.painted) {
            EXPECT_TRUE(log.regions.empty()) << where;
            continue;
        }
        ASSERT_EQ(log.regions.size(), 1u) << where;
        EXPECT_EQ(log.regions[0], *step.painted) << where;
    }
    toolkit.canvasWidget()->removeEventFilter(&log);
}

// Run with QT_SCALE_FACTOR=2 (a test of its own): each image pixel becomes a 2 x 2 block.
TEST_F(QtToolkitTest, HighDensityScreenShowsCrispPixels) {
    const qreal ratio = toolkit.windowWidget()->devicePixelRatioF();
    if (ratio == 1.0) {
        GTEST_SKIP() << "device-pixel ratio 1";
    }
    MemoryCanvas expected(kChartWidth, kChartHeight);
    ChartRenderer::draw(expected, CodePage::Cp866, {100, 100});
    ChartRenderer::draw(toolkit.canvas(), CodePage::Cp866, {100, 100});
    // Rendered at the screen's density, as the canvas paints itself on screen.
    const QImage shown =
        toolkit.canvasWidget()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shown.size(), QSize(qRound(264 * ratio), qRound(256 * ratio)));
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            const Rgb packed = static_cast<Rgb>(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
            wrong += packed != expected.image().pixel(static_cast<int>(x / ratio),
                                                      static_cast<int>(y / ratio));
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(QtToolkitTest, DismissedMenuQueuesNothingAndItsEscapeIsSeen) {
    ASSERT_TRUE(testing::buildMenu(toolkit));
    whenNestedLoopRuns([] {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
    });
    toolkit.showMenu();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    std::vector<ToolkitEvent> seen = drain(toolkit);
    std::erase_if(seen,
                  [](const ToolkitEvent& e) { return std::holds_alternative<PointerMoved>(e); });
    EXPECT_EQ(seen, std::vector<ToolkitEvent>{});
    EXPECT_EQ(toolkit.escapeKey().pollEscape(), kKeyPressedSincePoll);
}

// A signal ends the nested loop of a menu or box at once, and only the close event follows.
TEST_F(QtToolkitTest, CloseSignalEndsNestedLoopsAndQueuesTheClose) {
    ASSERT_TRUE(testing::buildMenu(toolkit));
    const std::function<void()> nestedLoops[] = {
        [&] { toolkit.showMenu(); },
        [&] { toolkit.messageBox("About", "Glyphgrid"); },
    };
    for (const auto& runNestedLoop : nestedLoops) {
        bool open = false;
        whenNestedLoopRuns([&] {
            open = QApplication::activePopupWidget() != nullptr ||
                   QApplication::activeModalWidget() != nullptr;
            std::raise(SIGTERM);
        });
        runNestedLoop();
        EXPECT_TRUE(open);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        std::vector<ToolkitEvent> seen = drain(toolkit);
        std::erase_if(seen, [](const ToolkitEvent& e) {
            return std::holds_alternative<PointerEntered>(e) ||
                   std::holds_alternative<PointerMoved>(e) || std::holds_alternative<Clicked>(e);
        });
        EXPECT_EQ(seen, std::vector<ToolkitEvent>{CloseRequested{}});
    }
}

TEST_F(QtToolkitTest, EscapeStateFollowsTheKeyEventsOfOurWindows) {
    KeyState& keys = toolkit.escapeKey();
    EXPECT_EQ(keys.pollEscape(), 0);

    QTest::keyPress(window, Qt::Key_Escape);
    EXPECT_EQ(keys.pollEscape(), kKeyDown | kKeyPressedSincePoll);
    QTest::simulateEvent(window, true, Qt::Key_Escape, {}, {}, true);  // auto-repeat
    EXPECT_EQ(keys.pollEscape(), kKeyDown);
    QTest::keyRelease(window, Qt::Key_Escape);
    EXPECT_EQ(keys.pollEscape(), 0);

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(keys.pollEscape(), kKeyPressedSincePoll);
    EXPECT_EQ(keys.pollEscape(), 0);

    QTest::keyPress(window, Qt::Key_A);
    EXPECT_EQ(keys.pollEscape(), 0);
    QTest::keyRelease(window, Qt::Key_A);
}

TEST_F(QtToolkitTest, ReleaseDestroysTheWindow) {
    QPointer<QWidget> w = toolkit.windowWidget();
    ASSERT_TRUE(testing::buildMenu(toolkit));
    toolkit.release();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(toolkit.canvasWidget(), nullptr);
    EXPECT_EQ(toolkit.canvas().beginPass(), nullptr);
    toolkit.showMenu();  // no menu any more: returns at once
    EXPECT_EQ(toolkit.queuedEvents(), 0u);
}

// The conformance suite's part of the system: Qt's own input, as QTest synthesises it.
class QtDriver final : public testing::BindingDriver {
  public:
    bool open() override {
        toolkit_.emplace();
        if (!toolkit_->openWindow("Glyphgrid", kChartWidth, kChartHeight) ||
            !toolkit_->createCanvas(0, 0, kChartWidth, kChartHeight)) {
            return false;
        }
        window_ = toolkit_->windowWidget()->windowHandle();
        if (!QTest::qWaitForWindowExposed(window_)) {
            return false;
        }
        // Qt drops a move to where the pointer already is, and the previous test may have left
        // it at either point.
        QTest::mouseMove(window_, QPoint(2, 2));
        QTest::mouseMove(window_, QPoint(1, 1));
        leave();
        drain(*toolkit_);
        return true;
    }
    void close() override { toolkit_.reset(); }
    QueuedToolkit& toolkit() override { return *toolkit_; }

    void move(PointerPos at) override { QTest::mouseMove(window_, point(at)); }
    // As the platform says it: to the native window, which tells its widgets.
    void leave() override {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window_, &leave);
    }
    void press(testing::Button button, PointerPos at) override {
        QTest::mousePress(window_, qtButton(button), {}, point(at));
    }
    void release(testing::Button button, PointerPos at) override {
        QTest::mouseRelease(window_, qtButton(button), {}, point(at));
        // No double click with the next press.
        QTest::qWait(QApplication::doubleClickInterval() / 10);
    }
    void doubleClick(PointerPos at) override {
        QTest::mouseDClick(window_, Qt::LeftButton, {}, point(at));
    }

    void key(KeyPress press) override {
        static const std::pair<Key, Qt::Key> keys[] = {
            {Key::Left, Qt::Key_Left},     {Key::Right, Qt::Key_Right},
            {Key::Up, Qt::Key_Up},         {Key::Down, Qt::Key_Down},
            {Key::Home, Qt::Key_Home},     {Key::End, Qt::Key_End},
            {Key::PageUp, Qt::Key_PageUp}, {Key::PageDown, Qt::Key_PageDown},
            {Key::Enter, Qt::Key_Return},  {Key::Space, Qt::Key_Space},
            {Key::C, Qt::Key_C},           {Key::F10, Qt::Key_F10},
            {Key::Menu, Qt::Key_Menu},     {Key::Other, Qt::Key_Escape},
        };
        Qt::KeyboardModifiers held;
        held.setFlag(Qt::ControlModifier, press.ctrl);
        held.setFlag(Qt::ShiftModifier, press.shift);
        held.setFlag(Qt::AltModifier, press.alt);
        for (const auto& [key, qtKey] : keys) {
            if (key == press.key) {
                QTest::keyClick(window_, qtKey, held);
            }
        }
    }

    int askToClose() override {
        window_->close();  // the route of the close box
        return 1;
    }
    void postSystemMessage() override {
        QTimer::singleShot(0, qApp, [] {});
    }
    bool windowShown() override { return toolkit_->windowWidget()->isVisible(); }

    ScreenRect screen() override { return rect(QGuiApplication::primaryScreen()->geometry()); }
    // Frames are learnt from an X11 window manager only: here the window is all there is.
    ScreenRect outerFrame() override { return clientArea(); }
    ScreenRect clientArea() override { return rect(toolkit_->windowWidget()->geometry()); }
    std::string title() override { return toolkit_->windowWidget()->windowTitle().toStdString(); }

    void putCursor(ScreenPoint at) override { QCursor::setPos(at.x, at.y); }
    ScreenPoint screenPointOf(PointerPos at) override {
        const QPoint p = toolkit_->canvasWidget()->mapToGlobal(point(at));
        return {p.x(), p.y()};
    }

    testing::MenuSeen whileMenuOpen(const std::function<void()>& open, std::optional<int> choose,
                                    testing::Button button) override {
        testing::MenuSeen seen;
        // A menu that never shows cannot hang the test.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            while (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
        });
        guard.start(5000);
        QTimer::singleShot(0, qApp, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            seen.open = true;
            seen.corner = {menu->pos().x(), menu->pos().y()};
            seen.queuedWhileOpen = toolkit_->queuedEvents();
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                seen.checked.push_back(a->isChecked());
                // Only the checked item shows a box: an unchecked one is not even checkable.
                EXPECT_EQ(a->isCheckable(), a->isChecked()) << a->text().toStdString();
                if (choose && !a->isSeparator() && a->data().toInt() == *choose) {
                    pick = a;
                }
            }
            if (pick != nullptr) {
                QTest::mouseClick(menu, qtButton(button), {}, menu->actionGeometry(pick).center());
            } else {
                QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
            }
        });
        open();
        return seen;
    }

    testing::BoxSeen whileBoxOpen(const std::function<void()>& show) override {
        testing::BoxSeen seen;
        // A box that never closes cannot hang the test.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
            }
        });
        guard.start(5000);
        QTimer::singleShot(0, qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            seen.open = true;
            seen.title = box->windowTitle().toStdString();
            seen.text = box->text().toStdString();
            seen.buttons = static_cast<int>(box->buttons().size());
            seen.icons = box->icon() != QMessageBox::NoIcon ? 1 : 0;
            for (const QAbstractButton* b : box->buttons()) {
                seen.icons += b->icon().isNull() ? 0 : 1;
            }
            seen.windowBlocked = box->isModal() && box->windowModality() == Qt::ApplicationModal;
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->close();
            }
        });
        show();
        return seen;
    }

    void fillClipboard() override {
        auto* data = new QMimeData;
        data->setHtml("<b>x</b>");
        data->setText("x");
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }
    testing::ClipboardSeen clipboard() override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        testing::ClipboardSeen seen;
        if (data != nullptr && data->hasText()) {
            seen.text = data->text().toStdU16String();
        }
        seen.otherFormat = data != nullptr && data->hasHtml();
        return seen;
    }

    std::vector<Rgb> shownCanvas() override { return shownPixels(toolkit_->windowWidget()); }

    testing::ReaderSees readerSees() override {
        testing::ReaderSees seen;
        QAccessibleInterface* chart =
            QAccessible::queryAccessibleInterface(toolkit_->canvasWidget());
        if (chart == nullptr || chart->tableInterface() == nullptr) {
            return seen;
        }
        seen.chartName = chart->text(QAccessible::Name).toStdString();
        const QList<QAccessibleInterface*> selected = chart->tableInterface()->selectedCells();
        if (selected.size() == 1) {
            seen.selectedCell = chart->indexOfChild(selected.front());
            seen.selectedName = selected.front()->text(QAccessible::Name).toStdString();
        }
        return seen;
    }

    // Qt's warning as the display goes away, the one moment the program hears of it.
    void endSession() override { qWarning("The X11 connection broke (error 1)."); }

  private:
    static QPoint point(PointerPos at) { return {at.x, at.y}; }
    static ScreenRect rect(QRect r) { return {r.x(), r.y(), r.width(), r.height()}; }
    static Qt::MouseButton qtButton(testing::Button button) {
        switch (button) {
            case testing::Button::Left:
                return Qt::LeftButton;
            case testing::Button::Right:
                return Qt::RightButton;
            default:
                return Qt::MiddleButton;
        }
    }

    std::optional<QtToolkit> toolkit_;
    QWindow* window_ = nullptr;
};

}  // namespace

testing::BindingDriver& testing::bindingDriver() {
    static QtDriver driver;
    return driver;
}

}  // namespace glyphgrid

int main(int argc, char** argv) {
    // Offscreen, unless a test asks for a configured offscreen screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
