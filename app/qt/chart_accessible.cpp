/*
 * Gives assistive tools a table for the chart canvas and a cell interface for a code once somebody
 * asks for it. Qt reaches the table through chartFactory(), and the table makes its cells in
 * cell(), keeping just their registry ids. Neither copies the page or the outlined cell: both read
 * them from the canvas's AccessibleChart at each query. setOutlinedCell() therefore stores the new
 * values before it sends events, since a client may query back while an event is being delivered.
 */
#include "app/qt/chart_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <array>

#include "app/cell_text.h"
#include "chart/chart_renderer.h"

namespace glyphgrid {

namespace {

constexpr int kSide = 16;  // cells per row and per column

class ChartTable;

// One cell; owned by QAccessible's registry, deleted by its table.
class ChartCell final : public QAccessibleInterface,
                        public QAccessibleTableCellInterface,
                        public QAccessibleActionInterface {
  public:
    ChartCell(ChartTable& table, std::uint8_t code) : table_(table), code_(code) {}

    bool isValid() const override;
    // No QObject stands behind a cell, so events about one are built from its interface, as in
    // setOutlinedCell().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    // The caller turns the void pointer back into the interface type it asked for. With several
    // bases these lie at different addresses, so each cast must name the exact base first;
    // returning plain "this" would give a wrong pointer.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Code 65 is column 65 % 16 = 1 in row 65 / 16 = 4; ChartTable::cellAt() goes the other way,
    // 16 * 4 + 1 = 65.
    int columnIndex() const override { return code_ % kSide; }
    int rowIndex() const override { return code_ / kSide; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    // Must outlive the cell, which reads nearly all its answers through it.
    ChartTable& table_;
    std::uint8_t code_;
};

// The canvas: 256 cells in 16 rows of 16, the outlined one focused and selected.
class ChartTable final : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    ChartTable(QWidget* canvas, AccessibleChart& chart)
        : QAccessibleWidget(canvas, QAccessible::Table), chart_(chart) {}
    // The cells refer to this table, so they go before it does.
    ~ChartTable() override { forgetCells(); }

    AccessibleChart& chart() const { return chart_; }
    QWidget* canvas() const { return widget(); }

    // The cell's interface, made on first use; nullptr outside 0-255.
    QAccessibleInterface* cell(int code) const {
        if (code < 0 || code >= kSide * kSide) {
            return nullptr;
        }
        QAccessible::Id& id = ids_[static_cast<std::size_t>(code)];
        // Id 0 marks a cell not made yet.
        if (id == 0) {
            id = QAccessible::registerAccessibleInterface(
                new ChartCell(const_cast<ChartTable&>(*this), static_cast<std::uint8_t>(code)));
        }
        return QAccessible::accessibleInterface(id);
    }
    // Drops every cell, so a screen reader meets new ones with new names.
    void forgetCells() {
        // Pointers that cell() gave out earlier are dead after this. Setting the id back to 0
        // makes the next cell() call build a new interface instead of looking up a deleted one.
        for (QAccessible::Id& id : ids_) {
            if (id != 0) {
                QAccessible::deleteAccessibleInterface(id);
                id = 0;
            }
        }
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override { return kSide * kSide; }
    QAccessibleInterface* child(int index) const override { return cell(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int code = 0; code < kSide * kSide; ++code) {
            // The id is tested first because cell() would otherwise create every cell the search
            // passes. A null or foreign pointer matches none and gives -1.
            if (ids_[static_cast<std::size_t>(code)] != 0 && cell(code) == child) {
                return code;
            }
        }
        return -1;
    }
    // Takes screen coordinates, while cellAt() is given canvas ones.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = canvas()->mapFromGlobal(QPoint(x, y));
        const auto code = ChartRenderer::cellAt(at.x(), at.y());
        return code && canvas()->rect().contains(at) ? cell(*code) : nullptr;
    }
    // The keyboard focus belongs to the canvas widget; that the outlined cell has it is derived
    // here and in ChartCell::state(), and the two must agree.
    QAccessibleInterface* focusChild() const override {
        return canvas()->hasFocus() ? cell(chart_.outlinedCell()) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return QString::fromUtf8(pageName(chart_.page()).data());
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.focused = canvas()->hasFocus();
        return s;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // The column needs its own check: row 0, column 16 would otherwise give code 16, the first
        // cell of row 1.
        const bool inside = row >= 0 && row < kSide && column >= 0 && column < kSide;
        return inside ? cell(kSide * row + column) : nullptr;
    }
    // The outlined cell is an 8-bit code, so it is always one of the 256 and the selection is
    // never empty.
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface*> selectedCells() const override {
        return {cell(chart_.outlinedCell())};
    }
    // Rows and columns go by the code's hex digits, as the title writes them.
    QString columnDescription(int column) const override {
        // kSide doubles as the number base, so each index from 0 to 15 is a single digit.
        return QStringLiteral("x%1").arg(column, 1, kSide).toUpper();
    }
    QString rowDescription(int row) const override {
        return QStringLiteral("%1x").arg(row, 1, kSide).toUpper();
    }
    // The selection is the outlined cell, never a whole row or column, and the select and unselect
    // calls below refuse by returning false.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return kSide; }
    int rowCount() const override { return kSide; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // QAccessible::updateAccessibility() calls this for the reset event from setOutlinedCell().
    // The kind of change is not looked at: any of them drops all cells.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

  private:
    AccessibleChart& chart_;
    // Indexed by code; mutable because Qt's const queries create cells on demand.
    mutable std::array<QAccessible::Id, kSide * kSide> ids_{};
};

bool ChartCell::isValid() const {
    return table_.isValid();
}

QWindow* ChartCell::window() const {
    return table_.window();
}

QAccessibleInterface* ChartCell::parent() const {
    return const_cast<ChartTable*>(&table_);
}

QAccessibleInterface* ChartCell::table() const {
    return parent();
}

QString ChartCell::text(QAccessible::Text t) const {
    const CodePage page = table_.chart().page();
    switch (t) {
        case QAccessible::Name:
            return QString::fromStdString(cellName(page, code_));
        case QAccessible::Description:
            return QString::fromStdString(cellDescription(page, code_));
        default:
            return {};
    }
}

// In the canvas's own coordinates code 65 starts at kCellSize, 4 * kCellSize; the corner is then
// mapped to the screen, as clients expect.
QRect ChartCell::rect() const {
    const QPoint corner(kCellSize * columnIndex(), kCellSize * rowIndex());
    return QRect(table_.canvas()->mapToGlobal(corner), QSize(kCellSize, kCellSize));
}

bool ChartCell::isSelected() const {
    return table_.chart().outlinedCell() == code_;
}

// When the canvas loses the keyboard focus the outlined cell stays selected but is no longer
// focused.
QAccessible::State ChartCell::state() const {
    QAccessible::State s;
    s.focusable = true;
    s.selectable = true;
    s.selected = isSelected();
    s.focused = isSelected() && table_.canvas()->hasFocus();
    return s;
}

void ChartCell::doAction(const QString& name) {
    AccessibleChart& chart = table_.chart();
    // Calling an empty std::function throws, so activate is tested first. Other action names are
    // ignored.
    if (name == pressAction() && chart.activate) {
        chart.activate(code_);
    }
}

// Qt asks with the object's class name and then with those of its base classes, and nullptr lets
// it go on looking. Answering for "QWidget" alone leaves buttons, menus and the like to the
// interfaces found under their own names.
QAccessibleInterface* chartFactory(const QString& key, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || key != QLatin1String("QWidget")) {
        return nullptr;
    }
    // AccessibleChart is no base of QWidget, so only a dynamic_cast can find it beside the widget
    // in the same object.
    if (auto* chart = dynamic_cast<AccessibleChart*>(widget)) {
        return new ChartTable(widget, *chart);
    }
    // A window with a parent falls through to Qt's own interface.
    if (widget->isWindow() && widget->parentWidget() == nullptr) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void AccessibleChart::setOutlinedCell(QWidget& canvas, CodePage page, std::uint8_t cell) {
    // Compared before the fields are overwritten. A new page counts as a new cell even at the same
    // code, because the character there, and so the cell's name, may differ.
    const bool newPage = page != page_;
    const bool newCell = newPage || cell != cell_;
    page_ = page;
    cell_ = cell;
    // The fields are already stored, so a client that starts later still reads the current state.
    if (!newCell || !QAccessible::isActive()) {
        return;
    }
    // The reset must come before the cell is fetched below: it deletes all cells, and a pointer
    // taken earlier would dangle.
    if (newPage) {
        QAccessibleTableModelChangeEvent reset(&canvas,
                                               QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
        QAccessibleEvent renamed(&canvas, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&canvas);
    QAccessibleInterface* outlined = table != nullptr ? table->child(cell) : nullptr;
    if (outlined == nullptr) {
        return;
    }
    // Without the keyboard focus only the selection is reported, so a client is not drawn away
    // from the widget that has it.
    if (canvas.hasFocus()) {
        QAccessibleEvent focus(outlined, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(outlined, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
}

void installChartAccessibility() {
    // Qt tries the factory installed last first. Removing this one before installing it puts it in
    // that place again and keeps it listed once; removing one that is not installed does nothing.
    QAccessible::removeFactory(chartFactory);
    QAccessible::installFactory(chartFactory);
}

void announceTitle(QWidget& window) {
    if (QAccessible::isActive()) {
        QAccessibleEvent renamed(&window, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}

}  // namespace glyphgrid
