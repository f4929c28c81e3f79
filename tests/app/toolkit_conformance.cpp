#include "toolkit_conformance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/cell_text.h"
#include "chart/chart_renderer.h"
#include "toolkit_events.h"

namespace glyphgrid::testing {
namespace {

using Events = std::vector<ToolkitEvent>;

ToolkitEvent enter(int x, int y) {
    return PointerEntered{{x, y}};
}
ToolkitEvent move(int x, int y) {
    return PointerMoved{{x, y}};
}
ToolkitEvent left(int x, int y) {
    return Clicked{Button::Left, {x, y}};
}
ToolkitEvent right(int x, int y) {
    return Clicked{Button::Right, {x, y}};
}

// One pointer action for play(), which reads the button for Press and Release alone, and no
// position for Leave.
struct Step {
    enum Op { Move, Leave, Press, Release } op;
    Button button;
    PointerPos at;
};

// The button is a filler here: play() passes just the position to the driver.
Step to(int x, int y) {
    return {Step::Move, Button::Left, {x, y}};
}
Step down(Button b, int x, int y) {
    return {Step::Press, b, {x, y}};
}
Step up(Button b, int x, int y) {
    return {Step::Release, b, {x, y}};
}
const Step out{Step::Leave, Button::Left, {}};

class ToolkitConformance : public ::testing::Test {
  protected:
    // When this assertion fails, GoogleTest skips the test's body but still calls TearDown(), so
    // close() also follows an open() that returned false.
    void SetUp() override { ASSERT_TRUE(driver.open()) << "no window"; }
    void TearDown() override { driver.close(); }

    QueuedToolkit& toolkit() { return driver.toolkit(); }

    void play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            switch (s.op) {
                case Step::Move:
                    driver.move(s.at);
                    break;
                case Step::Leave:
                    driver.leave();
                    break;
                case Step::Press:
                    driver.press(s.button, s.at);
                    break;
                case Step::Release:
                    driver.release(s.button, s.at);
                    break;
            }
        }
    }

    // Hands out everything queued, without waiting for system messages.
    Events drain() { return testing::drain(toolkit()); }

    // Only the events of one kind: a system may add moves around presses and releases.
    template <class Kind>
    Events only() {
        Events all = drain();
        std::erase_if(all, [](const ToolkitEvent& e) { return !std::holds_alternative<Kind>(e); });
        return all;
    }
    Events clicks() { return only<Clicked>(); }

    // GoogleTest makes a new fixture for each test, but this refers to the program's own driver,
    // so whatever state the driver keeps outlives a test.
    BindingDriver& driver = bindingDriver();
};

TEST_F(ToolkitConformance, WindowIsCentredOnTheScreenAndTitled) {
    const ScreenRect client = driver.clientArea();
    EXPECT_EQ(client.width, kChartWidth);
    EXPECT_EQ(client.height, kChartHeight);
    EXPECT_TRUE(driver.windowShown());
    // On a screen smaller than the window (where a binding runs this case again), at the
    // screen's top-left corner.
    const ScreenRect screen = driver.screen();
    const ScreenRect outer = driver.outerFrame();
    EXPECT_EQ((ScreenPoint{outer.x, outer.y}), centredOrigin(screen, outer.width, outer.height))
        << "frame " << outer.width << "x" << outer.height << " at " << outer.x << "," << outer.y
        << " on " << screen.width << "x" << screen.height << " at " << screen.x << "," << screen.y;

    // Titles are UTF-8 to the seam.
    EXPECT_EQ(driver.title(), "Glyphgrid");
    toolkit().canvas().setTitle("\xD0\x96 $9C/156");
    EXPECT_EQ(driver.title(), "\xD0\x96 $9C/156");
}

TEST_F(ToolkitConformance, FirstMoveAfterEnteringIsTheEnterEvent) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        Events events;
    } cases[] = {
        {"the first move enters, a move to the same place is none, later ones move",
         {to(10, 20), to(10, 20), to(30, 40), to(263, 255), to(0, 1)},
         {enter(10, 20), move(30, 40), move(263, 255), move(0, 1)}},
        {"leaving starts over",
         {to(2, 3), to(4, 5), out, to(6, 7), to(8, 9)},
         {enter(2, 3), move(4, 5), enter(6, 7), move(8, 9)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        play(c.steps);
        EXPECT_EQ(drain(), c.events);
        driver.leave();
    }
}

TEST_F(ToolkitConformance, ClicksNeedTheButtonAloneAndItsReleaseInside) {
    const Button L = Button::Left;
    const Button R = Button::Right;
    const Button M = Button::Other;
    const struct {
        const char* name;
        std::vector<Step> steps;
        Events clicks;
    } cases[] = {
        {"left, where it is released", {down(L, 30, 40), up(L, 31, 41)}, {left(31, 41)}},
        {"right", {down(R, 30, 40), up(R, 30, 40)}, {right(30, 40)}},
        {"at the last pixel", {down(L, 30, 40), up(L, 263, 255)}, {left(263, 255)}},
        {"released on the far side of the right edge", {down(L, 30, 40), up(L, 264, 40)}, {}},
        {"released above", {down(L, 30, 40), up(L, 30, -1)}, {}},
        {"released below", {down(R, 30, 40), up(R, 30, 256)}, {}},
        {"released left of it", {down(L, 30, 40), up(L, -1, 40)}, {}},
        {"out and back in",
         {down(L, 30, 40), to(300, -10), to(50, 60), up(L, 50, 60)},
         {left(50, 60)}},
        {"a second button spoils",
         {down(L, 30, 40), down(R, 30, 40), up(R, 30, 40), up(L, 30, 40)},
         {}},
        {"so does the first", {down(R, 30, 40), down(L, 30, 40), up(L, 30, 40), up(R, 30, 40)}, {}},
        {"the middle button clicks nothing", {down(M, 30, 40), up(M, 30, 40)}, {}},
        {"a release without its press", {up(L, 30, 40)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        play(c.steps);
        EXPECT_EQ(clicks(), c.clicks);
    }
}

TEST_F(ToolkitConformance, DoubleClickGivesTwoClicks) {
    driver.doubleClick({5, 6});
    EXPECT_EQ(clicks(), (Events{left(5, 6), left(5, 6)}));
}

TEST_F(ToolkitConformance, CapturedMovesReportPositionsOutsideTheCanvas) {
    play({to(10, 10), down(Button::Left, 10, 10), to(300, -5), to(-40, 400),
          up(Button::Left, -40, 400)});
    EXPECT_EQ(drain(), (Events{enter(10, 10), move(300, -5), move(-40, 400)}));
}

// Each key the chart knows comes as one key press of the canvas, with its modifiers; Escape,
// which is polled, and keys the chart has no use for come as nothing.
TEST_F(ToolkitConformance, KeysComeAsKeyPressesOfTheCanvas) {
    const KeyPress known[] = {
        {Key::Right, false, false, false}, {Key::Up, false, false, false},
        {Key::Home, true, false, false},   {Key::PageDown, false, false, false},
        {Key::Enter, false, false, false}, {Key::Space, false, false, false},
        {Key::C, true, false, false},      {Key::F10, false, true, false},
        {Key::Menu, false, false, false},  {Key::Left, false, false, true},
    };
    for (const KeyPress& press : known) {
        SCOPED_TRACE(static_cast<int>(press.key));
        driver.key(press);
        EXPECT_EQ(only<KeyPressed>(), Events{KeyPressed{press}});
    }
    driver.key({Key::Other, false, false, false});
    EXPECT_EQ(toolkit().queuedEvents(), 0u);
}

// The wait takes a system message only when nothing is queued.
TEST_F(ToolkitConformance, WaitHandsOutOldestFirstThenSystemMessages) {
    driver.move({7, 8});
    driver.askToClose();
    EXPECT_EQ(toolkit().waitEvent(), enter(7, 8));
    EXPECT_EQ(toolkit().waitEvent(), ToolkitEvent{CloseRequested{}});
    drain();

    driver.postSystemMessage();
    EXPECT_EQ(toolkit().waitEvent(), ToolkitEvent{SystemMessageHandled{}});
}

TEST_F(ToolkitConformance, CloseRequestsOnlyQueue) {
    const int asks = driver.askToClose();
    EXPECT_TRUE(driver.windowShown());
    EXPECT_EQ(drain(), Events(static_cast<std::size_t>(asks), CloseRequested{}));
}

// The menu opens one pixel up and left of the cursor with the check marks set; a chosen item,
// with either button, is queued only after it closes; a dismissed menu queues nothing.
TEST_F(ToolkitConformance, MenuOpensAtTheCursorAndQueuesTheChoice) {
    QueuedToolkit& t = toolkit();
    ASSERT_TRUE(buildMenu(t));
    t.setMenuCheck(2, true);
    t.setMenuCheck(2, false);
    t.setMenuCheck(1, true);
    t.setMenuCheck(3, true);  // no such item
    const struct {
        std::optional<int> id;
        Button button;
        Events queued;
    } cases[] = {
        {0, Button::Left, {MenuItemChosen{0}}},
        {2, Button::Right, {MenuItemChosen{2}}},
        {std::nullopt, Button::Left, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value_or(-1));
        driver.putCursor({200, 150});
        const MenuSeen seen = driver.whileMenuOpen([&] { t.showMenu(); }, c.id, c.button);
        ASSERT_TRUE(seen.open) << "no menu appeared";
        EXPECT_EQ(seen.corner, (ScreenPoint{199, 149}));
        EXPECT_EQ(seen.checked, (std::vector<bool>{false, true, false, false, false}));
        EXPECT_EQ(seen.queuedWhileOpen, 0u);
        // The closed menu may uncover the pointer, which moves then; only menu events count.
        EXPECT_EQ(only<MenuItemChosen>(), c.queued);
    }
}

// The menu a key opens has its top-left corner at the canvas point and queues the choice alike.
TEST_F(ToolkitConformance, MenuAtACanvasPointOpensWithItsCornerThere) {
    ASSERT_TRUE(buildMenu(toolkit()));
    toolkit().setMenuCheck(1, true);
    driver.putCursor({5, 5});  // the cursor has no say
    const MenuSeen seen = driver.whileMenuOpen(
        [&] {
            toolkit().showMenuAt({20, 208});
        },
        2, Button::Left);
    ASSERT_TRUE(seen.open) << "no menu appeared";
    EXPECT_EQ(seen.corner, driver.screenPointOf({20, 208}));
    EXPECT_EQ(seen.checked, (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(seen.queuedWhileOpen, 0u);
    EXPECT_EQ(only<MenuItemChosen>(), Events{MenuItemChosen{2}});
}

TEST_F(ToolkitConformance, MessageBoxIsModalWithOneOkButtonAndNoIcon) {
    bool returned = false;
    const BoxSeen seen = driver.whileBoxOpen([&] {
        toolkit().messageBox("About", "\xD0\x96 Glyphgrid 1.1 by Marrowfen");
        returned = true;
    });
    ASSERT_TRUE(seen.open) << "no box appeared";
    EXPECT_TRUE(returned);
    EXPECT_EQ(seen.title, "About");
    EXPECT_EQ(seen.text, "\xD0\x96 Glyphgrid 1.1 by Marrowfen");
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.icons, 0);
    EXPECT_TRUE(seen.windowBlocked);
}

// The text replaces every format the clipboard held, the empty text included.
TEST_F(ToolkitConformance, ClipboardTextReplacesAllItHeld) {
    for (const std::u16string& text : {std::u16string(u"\u00C1"), std::u16string()}) {
        SCOPED_TRACE(text.size());
        driver.fillClipboard();
        toolkit().setClipboardText(text);
        const ClipboardSeen seen = driver.clipboard();
        EXPECT_EQ(seen.text, text);
        EXPECT_FALSE(seen.otherFormat);
    }
}

// Each pass is on the screen, pixel for pixel, as soon as it ends: no message handled between.
TEST_F(ToolkitConformance, EndOfPassShowsTheImageAtOnce) {
    const struct {
        CodePage page;
        PointerPos at;
    } passes[] = {
        {CodePage::Cp866, {100, 100}}, {CodePage::Cp866, {117, 200}}, {CodePage::Koi8r, {260, 3}}};
    for (const auto& pass : passes) {
        SCOPED_TRACE(::testing::Message() << pass.at);
        MemoryCanvas expected(kChartWidth, kChartHeight);
        ChartRenderer::draw(expected, pass.page, pass.at);
        ChartRenderer::draw(toolkit().canvas(), pass.page, pass.at);
        const std::vector<Rgb> shown = driver.shownCanvas();
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(kChartWidth * kChartHeight));
        int wrong = 0;
        for (int y = 0; y < kChartHeight; ++y) {
            for (int x = 0; x < kChartWidth; ++x) {
                wrong += shown[static_cast<std::size_t>(y * kChartWidth + x)] !=
                         expected.image().pixel(x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
        if (expected.title()) {
            EXPECT_EQ(driver.title(), *expected.title());
        }
    }
}

// After each repaint a screen reader reads the page's name and the outlined cell as selected.
TEST_F(ToolkitConformance, OutlinedCellIsWhatAScreenReaderReads) {
    const struct {
        CodePage page;
        std::uint8_t cell;
    } cases[] = {{CodePage::Cp1251, 0xC1}, {CodePage::Cp1251, 0x20}, {CodePage::Koi8r, 0x00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.page) << " " << int{c.cell});
        toolkit().setOutlinedCell(c.page, c.cell);
        const ReaderSees seen = driver.readerSees();
        EXPECT_EQ(seen.chartName, pageName(c.page));
        EXPECT_EQ(seen.selectedCell, c.cell);
        EXPECT_EQ(seen.selectedName, cellName(c.page, c.cell));
    }
}

// The shell's handler runs inside the system's message, before the process may end; once
// cleared, it runs no more.
TEST_F(ToolkitConformance, SessionEndRunsTheHandlerAtOnce) {
    int saves = 0;
    toolkit().setSessionEndHandler([&] {
        ++saves;
        return true;
    });
    driver.endSession();
    EXPECT_EQ(saves, 1);
    toolkit().setSessionEndHandler(nullptr);
    driver.endSession();
    EXPECT_EQ(saves, 1);
    drain();
}

}  // namespace
}  // namespace glyphgrid::testing
