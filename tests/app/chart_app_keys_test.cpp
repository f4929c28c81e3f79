// The keyboard: each key acts as the pointer would at the centre of the cell outlined last.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "app/chart_keys.h"
#include "chart_app_under_test.h"
#include "scripted_toolkit.h"

namespace glyphgrid {
namespace {

using testing::keyEvent;
using testing::leftClick;
using testing::menuEvent;
using testing::moveTo;
using testing::ScriptedEvent;
using testing::Session;
using Log = std::vector<std::string>;

// cell must be 0 to 255, as the cast keeps only the low byte.
ScriptedEvent moveToCell(int cell) {
    return moveTo(cellCentre(static_cast<std::uint8_t>(cell)));
}

TEST(ChartAppKeys, MovesRepaintExactlyAsPointerMovesOntoTheCellCentres) {
    const std::vector<ScriptedEvent> keys = {
        keyEvent(Key::Right), keyEvent(Key::Down),       keyEvent(Key::End),
        keyEvent(Key::Right), keyEvent(Key::PageDown),   keyEvent(Key::Home),
        keyEvent(Key::Left),  keyEvent(Key::End, true),  keyEvent(Key::PageUp),
        keyEvent(Key::Up),    keyEvent(Key::Home, true),
    };
    // The cell each key above should reach, starting from 0x00. Right and Down step to 0x01 and
    // 0x11, End goes to the row's last cell 0x1F, and PageDown keeps the column and goes to the
    // last row, 0xFF. Right at 0x1F, Left at 0xF0 and Up at 0x0F stay where they are instead of
    // wrapping. With Ctrl, End and Home go to 0xFF and 0x00.
    const std::vector<int> cells = {0x01, 0x11, 0x1F, 0x1F, 0xFF, 0xF0,
                                    0xF0, 0xFF, 0x0F, 0x0F, 0x00};
    std::vector<ScriptedEvent> moves;
    for (const int cell : cells) {
        moves.push_back(moveToCell(cell));
    }
    Session byKeys;
    Session byPointer;
    const Log keyLog = byKeys.loopLog(keys);
    EXPECT_EQ(keyLog, byPointer.loopLog(moves));
    // End and the Right that cannot move both land on 0x1F, so a key that changes nothing still
    // repaints, as a pointer move within a cell does.
    EXPECT_EQ(std::count(keyLog.begin(), keyLog.end(), "title $1F/31"), 2);
    EXPECT_EQ(byKeys.toolkit.outlined, byPointer.toolkit.outlined);
    EXPECT_EQ(byKeys.app.outlinedCell, 0x00);
    const auto keyImage = byKeys.toolkit.image().bytes();
    const auto pointerImage = byPointer.toolkit.image().bytes();
    // The form with both ends also fails when the two images differ in length.
    EXPECT_TRUE(
        std::equal(keyImage.begin(), keyImage.end(), pointerImage.begin(), pointerImage.end()));
}

TEST(ChartAppKeys, StartFromTheCellOutlinedLastWhoeverOutlinedIt) {
    Session r;
    const Log log = r.loopLog({
        keyEvent(Key::Right),  // from cell 0 at start: 0x01
        moveTo({100, 100}),    // the pointer takes over: 0x66
        keyEvent(Key::Down),   // 0x76
        moveTo({260, 40}),     // the strip: no outline, 0x76 stays last
        keyEvent(Key::Left),   // 0x75
        menuEvent(2),          // a page switch outlines cell 0
        keyEvent(Key::Right),  // 0x01
    });
    // Cells are 16 pixels wide and high, so 100,100 is column 6, row 6: 0x66, or 102. The move
    // onto the strip gives a lone "pass" with no title, and the Left after it still counts from
    // 0x76.
    const Log expected = {
        "wait",          "title $01/1",   "pass", "wait",        "title $66/102", "pass",
        "wait",          "title $76/118", "pass", "wait",        "pass",          "wait",
        "title $75/117", "pass",          "wait", "check 0 off", "check 1 off",   "check 2 off",
        "check 2 on",    "title $00/0",   "pass", "wait",        "title $01/1",   "pass"};
    EXPECT_EQ(log, expected);
    // Page, then cell in decimal. The first two entries are the start-up paints, made before the
    // first wait; the move onto the strip adds none.
    const std::vector<std::string> outlined = {"1 0",   "1 0",   "1 1", "1 102",
                                               "1 118", "1 117", "2 0", "2 1"};
    EXPECT_EQ(r.toolkit.outlined, outlined);
}

// Each key is pressed twice, before any move, when cell 0 is the outlined one, and again after the
// pointer has outlined 0xC1.
TEST(ChartAppKeys, EnterSpaceAndCtrlCCopyAsALeftClickOnTheOutlinedCell) {
    for (const ScriptedEvent& key :
         {keyEvent(Key::Enter), keyEvent(Key::Space), keyEvent(Key::C, true)}) {
        SCOPED_TRACE(static_cast<int>(std::get<KeyPressed>(key.event).key.key));
        Session byKey;
        Session byClick;
        const ScriptedEvent toC1 = moveTo({20, 200});
        const Log keyLog = byKey.loopLog({key, toC1, key});
        EXPECT_EQ(keyLog,
                  byClick.loopLog({leftClick(cellCentre(0)), toC1, leftClick(cellCentre(0xC1))}));
        // Equal logs alone would also pass if neither session copied anything, so the copy itself
        // is counted.
        EXPECT_EQ(std::count(keyLog.begin(), keyLog.end(), "clipboard 00C1"), 1);
        EXPECT_EQ(byKey.app.clipText, u"\u00C1");
    }
}

// The pointer at 20,200 outlines 0xC1, whose pixel rows are 192 to 207, so the menu's y of 208 is
// the first row below the cell. F10 without Shift, C without Ctrl and a key of no meaning here
// must leave nothing but their waits.
TEST(ChartAppKeys, MenuKeyAndShiftF10OpenTheMenuBelowTheOutlinedCell) {
    Session r;
    const Log log =
        r.loopLog({moveTo({20, 200}), keyEvent(Key::Menu), keyEvent(Key::F10, false, true),
                   keyEvent(Key::F10), keyEvent(Key::Other), keyEvent(Key::C)});
    const Log expected = {"wait", "title $C1/193",     "pass", "wait", "showMenuAt 20,208",
                          "wait", "showMenuAt 20,208", "wait", "wait", "wait"};
    EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace glyphgrid
