// The Qt binding on Qt's offscreen platform, driven by synthesised window-system input.
#include "app/qt/qt_toolkit.h"

#include <gtest/gtest.h>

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
#include <vector>

#include "chart/chart_renderer.h"

namespace glyphgrid {
namespace {

struct Seen {
    std::int32_t code;
    std::int32_t type;
    PointerPos at;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{" << s.code << " type " << s.type << " at " << s.at.x << "," << s.at.y << "}";
}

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
        ASSERT_TRUE(toolkit.openWindow(0, "Glyphgrid", kChartWidth, kChartHeight));
        ASSERT_TRUE(toolkit.createCanvas(0, 0, 0, 0, kChartWidth, kChartHeight));
        window = toolkit.windowWidget()->windowHandle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The pointer starts inside. Qt drops a move to where the pointer already is, and the
        // previous test may have left it at either point.
        QTest::mouseMove(window, QPoint(2, 2));
        QTest::mouseMove(window, QPoint(1, 1));
        drain();
    }

    // Hands out everything queued.
    std::vector<Seen> drain() {
        std::vector<Seen> seen;
        while (toolkit.queuedEvents() > 0) {
            const std::int32_t code = toolkit.waitEvent();
            seen.push_back({code, code == kMenuEvent ? toolkit.eventMenuId() : toolkit.eventType(),
                            toolkit.eventPointer()});
        }
        return seen;
    }

    // Only the clicks among the queued events.
    std::vector<Seen> clicks() {
        std::vector<Seen> all = drain();
        std::erase_if(all,
                      [](const Seen& s) { return s.type != kLeftClick && s.type != kRightClick; });
        return all;
    }

    void buildMenu() {
        EXPECT_TRUE(toolkit.createMenu(0));
        toolkit.appendMenuItem(0, 0, "KOI8R");
        toolkit.appendMenuItem(0, 1, "CP866");
        toolkit.appendMenuItem(0, 2, "Cp1251");
        toolkit.appendMenuSeparator(0);
        toolkit.appendMenuItem(0, 4, "About\u2026");
    }

    QtToolkit toolkit;
    QWindow* window = nullptr;
};

TEST_F(QtToolkitTest, WindowIsFixedCentredShownAndTitled) {
    QWidget* w = toolkit.windowWidget();
    EXPECT_EQ(w->windowTitle(), "Glyphgrid");
    EXPECT_EQ(w->size(), QSize(264, 256));
    EXPECT_EQ(w->minimumSize(), QSize(264, 256));
    EXPECT_EQ(w->maximumSize(), QSize(264, 256));
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Frames are learnt from an X11 window manager only, so here the window itself is centred;
    // on a screen smaller than it (a test of its own), at the screen's top-left corner.
    EXPECT_EQ(w->geometry().topLeft(),
              screen.topLeft() + QPoint(std::max(0, (screen.width() - 264) / 2),
                                        std::max(0, (screen.height() - 256) / 2)));

    QWidget* canvas = toolkit.canvasWidget();
    EXPECT_EQ(canvas->geometry(), QRect(0, 0, 264, 256));
    EXPECT_EQ(canvas->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
}

// Pixels where the window, as the window system holds it, differs from image.
int wrongPixels(QWidget* window, const RgbImage& image) {
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(window->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB888);
    if (shown.size() != QSize(image.width(), image.height())) {
        return image.width() * image.height();
    }
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            const Rgb packed = static_cast<Rgb>(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
            wrong += packed != image.pixel(x, y);
        }
    }
    return wrong;
}

TEST_F(QtToolkitTest, EndOfPassPutsTheImagePixelExactOnScreenAtOnce) {
    MemoryCanvas expected(kChartWidth, kChartHeight);
    ChartRenderer::draw(expected, CodePage::Cp866, {100, 100});
    ChartRenderer::draw(toolkit.canvas(0), CodePage::Cp866, {100, 100});
    // No event is processed in between: what the window system holds is the new image.
    EXPECT_EQ(wrongPixels(toolkit.windowWidget(), expected.image()), 0);
    EXPECT_EQ(toolkit.windowWidget()->windowTitle(), "$66/102");
    EXPECT_EQ(toolkit.canvas(1).beginPass(), nullptr);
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
        ChartRenderer::draw(toolkit.canvas(0), step.page, step.pointer);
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
    ChartRenderer::draw(toolkit.canvas(0), CodePage::Cp866, {100, 100});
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

TEST_F(QtToolkitTest, FirstMoveAfterEnteringIsTheEnterEvent) {
    QTest::mouseMove(window, QPoint(20, 30));
    EXPECT_EQ(drain(), (std::vector<Seen>{{kControlEvent, kPointerMove, {20, 30}}}));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(toolkit.canvasWidget(), &leave);
    QTest::mouseMove(window, QPoint(263, 255));
    QTest::mouseMove(window, QPoint(0, 1));  // QTest takes (0, 0) for the window's centre
    EXPECT_EQ(drain(), (std::vector<Seen>{{kControlEvent, kPointerEnter, {263, 255}},
                                          {kControlEvent, kPointerMove, {0, 1}}}));
}

TEST_F(QtToolkitTest, ClicksNeedTheButtonAloneAndItsReleaseInside) {
    enum Op { Press, Release, Move };
    struct Step {
        Op op;
        Qt::MouseButton button;
        QPoint at;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Seen> clicks;
    };
    const QPoint in(30, 40);
    const QPoint out(300, -10);
    const Case cases[] = {
        {"left",
         {{Press, Qt::LeftButton, in}, {Release, Qt::LeftButton, in}},
         {{kControlEvent, kLeftClick, {30, 40}}}},
        {"right",
         {{Press, Qt::RightButton, in}, {Release, Qt::RightButton, in}},
         {{kControlEvent, kRightClick, {30, 40}}}},
        {"released outside", {{Press, Qt::LeftButton, in}, {Release, Qt::LeftButton, out}}, {}},
        {"out and back in",
         {{Press, Qt::LeftButton, in},
          {Move, Qt::NoButton, out},
          {Move, Qt::NoButton, QPoint(50, 60)},
          {Release, Qt::LeftButton, QPoint(50, 60)}},
         {{kControlEvent, kLeftClick, {50, 60}}}},
        {"second button spoils",
         {{Press, Qt::LeftButton, in},
          {Press, Qt::RightButton, in},
          {Release, Qt::RightButton, in},
          {Release, Qt::LeftButton, in}},
         {}},
        {"first button spoils",
         {{Press, Qt::RightButton, in},
          {Press, Qt::LeftButton, in},
          {Release, Qt::LeftButton, in},
          {Release, Qt::RightButton, in}},
         {}},
        {"middle", {{Press, Qt::MiddleButton, in}, {Release, Qt::MiddleButton, in}}, {}},
        {"release without press", {{Release, Qt::LeftButton, in}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& s : c.steps) {
            if (s.op == Press) {
                QTest::mousePress(window, s.button, {}, s.at);
            } else if (s.op == Release) {
                QTest::mouseRelease(window, s.button, {}, s.at);
            } else {
                QTest::mouseMove(window, s.at);
            }
        }
        EXPECT_EQ(clicks(), c.clicks);
        QTest::qWait(QApplication::doubleClickInterval() / 10);  // no double clicks across cases
    }
}

TEST_F(QtToolkitTest, DoubleClickGivesTwoClicks) {
    QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(clicks(), (std::vector<Seen>{{kControlEvent, kLeftClick, {5, 6}},
                                           {kControlEvent, kLeftClick, {5, 6}}}));
}

TEST_F(QtToolkitTest, CapturedMovesReportPositionsOutsideTheCanvas) {
    QTest::mouseMove(window, QPoint(10, 10));
    drain();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(window, QPoint(300, -5));
    QTest::mouseMove(window, QPoint(-40, 400));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(-40, 400));
    EXPECT_EQ(drain(), (std::vector<Seen>{{kControlEvent, kPointerMove, {300, -5}},
                                          {kControlEvent, kPointerMove, {-40, 400}}}));
}

TEST_F(QtToolkitTest, WaitHandsOutOldestFirstThenHandlesQtEvents) {
    QTest::mouseMove(window, QPoint(7, 8));
    window->close();  // the route of the close box
    EXPECT_EQ(toolkit.waitEvent(), kControlEvent);
    EXPECT_EQ(toolkit.eventControl(), 0);
    EXPECT_EQ(toolkit.eventPointer(), (PointerPos{7, 8}));
    EXPECT_EQ(toolkit.waitEvent(), kCloseEvent);
    EXPECT_EQ(toolkit.eventPointer(), (PointerPos{0, 0}));
    EXPECT_TRUE(toolkit.windowWidget()->isVisible());

    bool handled = false;
    QTimer::singleShot(0, qApp, [&] { handled = true; });
    std::int32_t code = kControlEvent;
    for (int i = 0; i < 100 && !handled; ++i) {
        code = toolkit.waitEvent();
    }
    EXPECT_TRUE(handled);
    EXPECT_EQ(code, kQtMessage);
    EXPECT_NE(code, kControlEvent);
    EXPECT_NE(code, kMenuEvent);
    EXPECT_NE(code, kCloseEvent);
    EXPECT_EQ(toolkit.eventPointer(), (PointerPos{0, 0}));
}

TEST_F(QtToolkitTest, MenuChoiceQueuesItsIdentifierAfterClosing) {
    buildMenu();
    toolkit.setMenuCheck(0, 2, true);
    toolkit.setMenuCheck(0, 2, false);
    toolkit.setMenuCheck(0, 1, true);
    toolkit.setMenuCheck(0, 3, true);  // no such item
    struct Case {
        int id;
        Qt::MouseButton button;
    };
    for (const Case c : {Case{0, Qt::LeftButton}, Case{2, Qt::RightButton}}) {
        SCOPED_TRACE(c.id);
        QCursor::setPos(400, 300);
        QPoint shownAt;
        std::vector<bool> checked;
        std::size_t queuedWhileOpen = 99;
        whenNestedLoopRuns([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            shownAt = menu->pos();
            queuedWhileOpen = toolkit.queuedEvents();
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                // Only the checked item shows a box: an unchecked one is not even checkable.
                checked.push_back(a->isChecked());
                EXPECT_EQ(a->isCheckable(), a->isChecked()) << a->text().toStdString();
                if (!a->isSeparator() && a->data().toInt() == c.id) {
                    pick = a;
                }
            }
            ASSERT_NE(pick, nullptr);
            QTest::mouseClick(menu, c.button, {}, menu->actionGeometry(pick).center());
        });
        toolkit.showMenu(0, 0);
        EXPECT_EQ(shownAt, QPoint(399, 299));
        EXPECT_EQ(checked, (std::vector<bool>{false, true, false, false, false}));
        EXPECT_EQ(queuedWhileOpen, 0u);
        // Qt may add a move for the pointer that the closed menu uncovers; only menu events count.
        std::vector<Seen> seen = drain();
        std::erase_if(seen, [](const Seen& s) { return s.code != kMenuEvent; });
        EXPECT_EQ(seen, (std::vector<Seen>{{kMenuEvent, c.id, {0, 0}}}));
    }
}

TEST_F(QtToolkitTest, DismissedMenuQueuesNothingAndItsEscapeIsSeen) {
    buildMenu();
    whenNestedLoopRuns([] {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
    });
    toolkit.showMenu(0, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    std::vector<Seen> seen = drain();
    std::erase_if(seen,
                  [](const Seen& s) { return s.code == kControlEvent && s.type == kPointerMove; });
    EXPECT_EQ(seen, std::vector<Seen>{});
    EXPECT_EQ(toolkit.escapeKey().pollEscape(), kKeyPressedSincePoll);
}

TEST_F(QtToolkitTest, AboutBoxIsModalWithOneOkButtonAndNoIcon) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::Warning;
    qsizetype buttons = 0;
    bool modal = false;
    whenNestedLoopRuns([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons().size();
        modal = box->isModal() && box->windowModality() == Qt::ApplicationModal;
        ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    toolkit.messageBox("About", "Glyphgrid " GLYPHGRID_VERSION " by Marrowfen");
    EXPECT_EQ(title, "About");
    EXPECT_EQ(text, "Glyphgrid " GLYPHGRID_VERSION " by Marrowfen");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(modal);
}

// A signal ends the nested loop of a menu or box at once, and only the close event follows.
TEST_F(QtToolkitTest, CloseSignalEndsNestedLoopsAndQueuesTheClose) {
    buildMenu();
    const std::function<void()> nestedLoops[] = {
        [&] { toolkit.showMenu(0, 0); },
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
        std::vector<Seen> seen = drain();
        std::erase_if(seen, [](const Seen& s) { return s.code == kControlEvent; });
        EXPECT_EQ(seen, (std::vector<Seen>{{kCloseEvent, 0, {0, 0}}}));
    }
}

TEST_F(QtToolkitTest, ClipboardTextReplacesWhatItHeld) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* old = new QMimeData;
    old->setHtml("<b>x</b>");
    old->setText("x");
    clipboard->setMimeData(old, QClipboard::Clipboard);

    toolkit.setClipboardText(u"\u00C1");
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard), QString(QChar(0x00C1)));
    EXPECT_FALSE(clipboard->mimeData(QClipboard::Clipboard)->hasHtml());

    toolkit.setClipboardText(u"");
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard), QString());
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
    buildMenu();
    toolkit.release();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(toolkit.canvasWidget(), nullptr);
    EXPECT_EQ(toolkit.canvas(0).beginPass(), nullptr);
    toolkit.showMenu(0, 0);  // no menu any more: returns at once
    EXPECT_EQ(toolkit.queuedEvents(), 0u);
}

}  // namespace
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
