// The chart for screen readers on Qt: the main window as a frame named by its title, the canvas
// as a table of 16 x 16 cells, each named by its character and code (app/cell_text.h).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "app/outline_news.h"
#include "glyphs/glyph_tables.h"

class QMenu;
class QWidget;

namespace glyphgrid {

// What a canvas widget shows, as its accessible table reads it. The canvas derives from this;
// a widget that does not gets Qt's own interface.
class AccessibleChart {
  public:
    virtual ~AccessibleChart() = default;

    CodePage page() const { return news_.page(); }
    std::uint8_t outlinedCell() const { return news_.cell(); }
    // Records the page and the outlined cell and, while a screen reader listens, tells it what
    // changed: a new page renews every cell, a new cell takes the focus (and the selection,
    // which its state tells when asked), the cell left loses the selection.
    void setOutlinedCell(QWidget& canvas, CodePage page, std::uint8_t cell);
    // Tells a listening screen reader that the outlined cell has the focus, if the canvas has:
    // Qt gives it to the canvas as a whole, the table, which names no cell.
    void focusOutlinedCell(QWidget& canvas);

    // Has a listening screen reader say text once: a notification of the table shows it.
    void announce(QWidget& canvas, const QString& text);
    QString notice() const { return notice_; }

    // What a cell's default action does (a click on it); nothing until set.
    std::function<void(std::uint8_t cell)> activate;

  private:
    OutlineNews news_;
    QString notice_;
};

// Installs the interfaces' factory; once per process is enough, again does no harm.
void installChartAccessibility();

// Makes the menu's checked item, the page shown, the current one once the menu is up, so that a
// menu opened by a key says which page it is on. For the next time the menu opens.
void focusCheckedItem(QMenu& menu);

// Tells a screen reader that the window's title, its accessible name, changed.
void announceTitle(QWidget& window);

}  // namespace glyphgrid
