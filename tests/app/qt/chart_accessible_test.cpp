// The Qt binding's keys and its accessibility interfaces, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/qt/qt_toolkit.h"
#include "chart/chart_renderer.h"

namespace glyphgrid {
namespace {

// One toolkit, with its window and canvas, serves the whole suite, so what a test does to it is
// still there for the next one. SetUp puts back only the page, the outlined cell and an empty
// queue.
class ChartAccessibleTest : public ::testing::Test {
  protected:
    // The canvas needs the window first, and the wait for exposure comes last because the key test
    // sends its events to the native window handle.
    static void SetUpTestSuite() {
        toolkit = std::make_unique<QtToolkit>();
        ASSERT_TRUE(toolkit->openWindow("Glyphgrid", kChartWidth, kChartHeight));
        ASSERT_TRUE(toolkit->createCanvas(0, 0, kChartWidth, kChartHeight));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(toolkit->windowWidget()->windowHandle()));
    }
    // Destroys the toolkit while the test program is still running, not among the statics after
    // main.
    static void TearDownTestSuite() { toolkit.reset(); }
    // The outline is set before the queue is emptied, so a test starts with nothing queued,
    // neither from the test before nor from this call.
    void SetUp() override {
        toolkit->setOutlinedCell(CodePage::Cp866, 0);
        drain();
    }

    // Empties the queue and returns the key presses in order, dropping other kinds of event. The
    // count is asked before each waitEvent, so it is called only when there is something to take.
    static std::vector<KeyPress> drain() {
        std::vector<KeyPress> keys;
        while (toolkit->queuedEvents() > 0) {
            // The event needs a name here: get_if returns a pointer into it, which stays good
            // until the if ends.
            if (const auto event = toolkit->waitEvent();
                const auto* pressed = std::get_if<KeyPressed>(&event)) {
                keys.push_back(pressed->key);
            }
        }
        return keys;
    }
    // Qt owns the interface and hands out the same one on each query, so callers must not delete
    // it.
    static QAccessibleInterface* table() {
        return QAccessible::queryAccessibleInterface(toolkit->canvasWidget());
    }

    static std::unique_ptr<QtToolkit> toolkit;
};

std::unique_ptr<QtToolkit> ChartAccessibleTest::toolkit;

TEST_F(ChartAccessibleTest, KeysReachTheCanvasAsKeyPresses) {
    EXPECT_TRUE(toolkit->canvasWidget()->hasFocus());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        KeyPress press;
    } cases[] = {
        {Qt::Key_Right, Qt::NoModifier, {Key::Right, false, false, false}},
        {Qt::Key_Home, Qt::ControlModifier, {Key::Home, true, false, false}},
        {Qt::Key_PageDown, Qt::NoModifier, {Key::PageDown, false, false, false}},
        {Qt::Key_Enter, Qt::KeypadModifier, {Key::Enter, false, false, false}},
        {Qt::Key_Return, Qt::NoModifier, {Key::Enter, false, false, false}},
        {Qt::Key_C, Qt::ControlModifier, {Key::C, true, false, false}},
        {Qt::Key_F10, Qt::ShiftModifier, {Key::F10, false, true, false}},
        {Qt::Key_Menu, Qt::NoModifier, {Key::Menu, false, false, false}},
        {Qt::Key_Left, Qt::AltModifier, {Key::Left, false, false, true}},
    };
    // Keys go to the window, not straight to the canvas, so Qt routes them to the widget with
    // focus. That is why focus is checked first.
    QWindow* window = toolkit->windowWidget()->windowHandle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(window, c.key, c.held);
        // Comparing the whole list proves that one click, a press and a release, queues exactly
        // one key press. The keypad's Enter must arrive with no modifier set, just as Return does.
        EXPECT_EQ(drain(), std::vector<KeyPress>{c.press});
    }
    // Escape is the poll's; keys the chart has no use for queue nothing.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_TRUE(drain().empty());
}

TEST_F(ChartAccessibleTest, TheCanvasIsATableOfNamedCells) {
    QAccessibleInterface* chart = table();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Table);
    EXPECT_EQ(chart->text(QAccessible::Name), "CP866");
    EXPECT_EQ(chart->childCount(), 256);
    QAccessibleTableInterface* grid = chart->tableInterface();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 16);
    EXPECT_EQ(grid->columnCount(), 16);
    // Row 12, column 1 is child 12 * 16 + 1 = 193, or 0xC1. The pointers are compared, so both
    // ways in must reach the same object.
    QAccessibleInterface* cell = grid->cellAt(12, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell, chart->child(0xC1));
    EXPECT_EQ(chart->indexOfChild(cell), 0xC1);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    // A cell's name is its character, a space and two hex digits; the character's Unicode name
    // goes in the description.
    EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8("\u2534 C1"));
    EXPECT_EQ(cell->text(QAccessible::Description), "BOX DRAWINGS LIGHT UP AND HORIZONTAL");
    EXPECT_EQ(cell->parent(), chart);

    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(toolkit->windowWidget());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->role(), QAccessible::Window);
    EXPECT_EQ(top->text(QAccessible::Name), toolkit->windowWidget()->windowTitle());
}

// The same code names another character on another page: 0xC1 is a box drawing sign in CP866 and a
// Cyrillic letter in Windows-1251.
TEST_F(ChartAccessibleTest, TheOutlinedCellIsFocusedSelectedAndRenamedWithItsPage) {
    toolkit->setOutlinedCell(CodePage::Cp1251, 0xC1);
    QAccessibleInterface* chart = table();
    EXPECT_EQ(chart->text(QAccessible::Name), "Windows-1251");
    QAccessibleInterface* cell = chart->child(0xC1);
    EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8("\u0411 C1"));
    EXPECT_TRUE(cell->state().selected);
    EXPECT_TRUE(cell->state().focused);
    // Cell 0 was outlined by SetUp, so this shows that the selection moved and did not just grow.
    EXPECT_FALSE(chart->child(0)->state().selected);
    EXPECT_EQ(chart->tableInterface()->selectedCells(), QList<QAccessibleInterface*>{cell});
    EXPECT_EQ(chart->focusChild(), cell);
}

TEST_F(ChartAccessibleTest, PointsMapToTheirCellsAndActionsClick) {
    QAccessibleInterface* chart = table();
    QWidget* canvas = toolkit->canvasWidget();
    // The first and last cells, and one whose row and column differ, so that swapped axes would
    // show. 0x23 has its centre at (56, 40) and its box starts at (52, 32).
    for (const int code : {0x00, 0x23, 0xFF}) {
        SCOPED_TRACE(code);
        const QPoint centre(16 * (code % 16) + 8, 16 * (code / 16) + 8);
        const QPoint global = canvas->mapToGlobal(centre);
        QAccessibleInterface* cell = chart->childAt(global.x(), global.y());
        EXPECT_EQ(cell, chart->child(code));
        ASSERT_NE(cell, nullptr);
        // Its box is its red outline's, 4 px right of the square the pointer maps.
        EXPECT_EQ(cell->rect(), QRect(canvas->mapToGlobal(centre - QPoint(4, 8)), QSize(16, 16)));
    }
    const QPoint strip = canvas->mapToGlobal(QPoint(260, 10));
    EXPECT_EQ(chart->childAt(strip.x(), strip.y()), nullptr);

    chart->child(0x41)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Fatal on failure, so waitEvent is not reached with an empty queue. The action arrives as an
    // ordinary left click at the cell's centre: 0x41 is column 1, row 4, hence (24, 72).
    ASSERT_EQ(toolkit->queuedEvents(), 1u);
    EXPECT_EQ(toolkit->waitEvent(), (ToolkitEvent{Clicked{MouseButton::Left, {24, 72}}}));
}

// Each cell has its row's and its column's header, named by the hex digit as the chart is read;
// the table's row and column descriptions say the same.
TEST_F(ChartAccessibleTest, HeadersNameRowsAndColumnsInHex) {
    QAccessibleInterface* chart = table();
    QAccessibleTableInterface* grid = chart->tableInterface();
    QWidget* canvas = toolkit->canvasWidget();
    QAccessibleTableCellInterface* cell = chart->child(0xC1)->tableCellInterface();
    ASSERT_NE(cell, nullptr);
    // The sizes are asserted before the lists are indexed below.
    ASSERT_EQ(cell->rowHeaderCells().size(), 1);
    ASSERT_EQ(cell->columnHeaderCells().size(), 1);
    QAccessibleInterface* row = cell->rowHeaderCells()[0];
    QAccessibleInterface* column = cell->columnHeaderCells()[0];
    EXPECT_EQ(row->role(), QAccessible::RowHeader);
    EXPECT_EQ(row->text(QAccessible::Name), "C_");
    EXPECT_EQ(row->parent(), chart);
    // A header's box spans its whole row or column, moved 4 px right like the cells' boxes. Row C
    // starts at 16 * 12 = 192, and column 1 at 16 * 1 + 4 = 20.
    EXPECT_EQ(row->rect(), QRect(canvas->mapToGlobal(QPoint(4, 192)), QSize(256, 16)));
    EXPECT_EQ(column->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(column->text(QAccessible::Name), "_1");
    EXPECT_EQ(column->rect(), QRect(canvas->mapToGlobal(QPoint(20, 0)), QSize(16, 256)));
    // One object per header, whichever cell asks.
    EXPECT_EQ(chart->child(0xCF)->tableCellInterface()->rowHeaderCells()[0], row);
    EXPECT_EQ(grid->rowDescription(15), "F_");
    EXPECT_EQ(grid->columnDescription(10), "_A");
    // An index just past either end, 16 or -1, gives an empty text.
    EXPECT_EQ(grid->rowDescription(16), "");
    EXPECT_EQ(grid->columnDescription(-1), "");
}

// A key opens the menu with the page shown as its current item, which a reader then says.
TEST_F(ChartAccessibleTest, TheMenuOpensOnTheCheckedItem) {
    ASSERT_TRUE(toolkit->createMenu());
    for (const int id : {0, 1, 2}) {
        toolkit->appendMenuItem(id, std::to_string(id));
    }
    // The last item is checked, so a menu that merely opened on its first item would fail.
    toolkit->setMenuCheck(2, true);
    QString current;
    // Started before the menu is shown, because showMenuAt returns only once the menu has closed;
    // the timer fires while it is open. An empty result means no menu was up, "none" that it had
    // no current item.
    QTimer::singleShot(200, [&current] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            current = menu->activeAction() != nullptr ? menu->activeAction()->text() : "none";
            // Without this the menu would stay open and the test would hang.
            menu->close();
        }
    });
    toolkit->showMenuAt({8, 16});
    EXPECT_EQ(current, "2");
}

}  // namespace
}  // namespace glyphgrid
