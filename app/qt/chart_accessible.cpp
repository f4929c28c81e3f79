#include "app/qt/chart_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QWidget>
#include <array>

#include "app/cell_text.h"
#include "chart/chart_renderer.h"

namespace glyphgrid {

namespace {

constexpr int kSide = 16;  // cells per row and per column

class ChartTable;

// What the table holds beside itself (its cells, headers and notice): no object of Qt's, no
// children, shown in the table's window and valid as long as the table is.
class TableLeaf : public QAccessibleInterface {
  public:
    explicit TableLeaf(ChartTable& table) : table_(table) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

  protected:
    ChartTable& table_;
};

// One cell; owned by QAccessible's registry, deleted by its table.
class ChartCell final : public TableLeaf,
                        public QAccessibleTableCellInterface,
                        public QAccessibleActionInterface {
  public:
    ChartCell(ChartTable& table, std::uint8_t code) : TableLeaf(table), code_(code) {}

    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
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
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return code_ % kSide; }
    int rowIndex() const override { return code_ / kSide; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    std::uint8_t code() const { return code_; }
    bool belongsTo(const ChartTable& table) const { return &table_ == &table; }

  private:
    std::uint8_t code_;
};

// The header of a row or a column, named by its hex digit as the chart is read: "C_" heads the
// row of codes C0-CF, "_1" the column of codes 01-F1. Not among the table's children, which are
// its 256 cells; owned by QAccessible's registry, deleted by its table.
class ChartHeader final : public TableLeaf {
  public:
    ChartHeader(ChartTable& table, Qt::Orientation orientation, int index)
        : TableLeaf(table), orientation_(orientation), index_(index) {}

    QString text(QAccessible::Text t) const override {
        const QString digit = QString::number(index_, kSide).toUpper();
        if (t != QAccessible::Name) {
            return {};
        }
        return orientation_ == Qt::Vertical ? digit + u'_' : u'_' + digit;
    }
    // The outlines of its cells, together.
    QRect rect() const override;
    QAccessible::Role role() const override {
        return orientation_ == Qt::Vertical ? QAccessible::RowHeader : QAccessible::ColumnHeader;
    }
    QAccessible::State state() const override { return {}; }

  private:
    Qt::Orientation orientation_;  // Vertical: a row's header, down the side
    int index_;
};

// What the table last announced, such as what a copy put on the clipboard: a notification that
// shows to be spoken. Not among the table's children; owned by QAccessible's registry, deleted
// by its table.
class ChartNotice final : public TableLeaf {
  public:
    explicit ChartNotice(ChartTable& table) : TableLeaf(table) {}

    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

// The canvas: 256 cells in 16 rows of 16, the outlined one focused and selected.
class ChartTable final : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    ChartTable(QWidget* canvas, AccessibleChart& chart)
        : QAccessibleWidget(canvas, QAccessible::Table), chart_(chart) {}
    ~ChartTable() override {
        forgetCells();
        for (QAccessible::Id id : headerIds_) {
            if (id != 0) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
        if (noticeId_ != 0) {
            QAccessible::deleteAccessibleInterface(noticeId_);
        }
    }

    // The announcement, made on first use.
    QAccessibleInterface* notice() const {
        if (noticeId_ == 0) {
            noticeId_ = QAccessible::registerAccessibleInterface(
                new ChartNotice(const_cast<ChartTable&>(*this)));
        }
        return QAccessible::accessibleInterface(noticeId_);
    }

    AccessibleChart& chart() const { return chart_; }
    QWidget* canvas() const { return widget(); }

    // The cell's interface, made on first use; nullptr outside 0-255.
    QAccessibleInterface* cell(int code) const {
        if (code < 0 || code >= kSide * kSide) {
            return nullptr;
        }
        QAccessible::Id& id = ids_[static_cast<std::size_t>(code)];
        if (id == 0) {
            id = QAccessible::registerAccessibleInterface(
                new ChartCell(const_cast<ChartTable&>(*this), static_cast<std::uint8_t>(code)));
        }
        return QAccessible::accessibleInterface(id);
    }
    // The header of a row (Qt::Vertical) or a column, made on first use.
    QAccessibleInterface* header(Qt::Orientation orientation, int index) const {
        if (index < 0 || index >= kSide) {
            return nullptr;
        }
        const std::size_t slot = (orientation == Qt::Vertical ? 0 : kSide) + index;
        QAccessible::Id& id = headerIds_[slot];
        if (id == 0) {
            id = QAccessible::registerAccessibleInterface(
                new ChartHeader(const_cast<ChartTable&>(*this), orientation, index));
        }
        return QAccessible::accessibleInterface(id);
    }
    // Drops every cell, so a screen reader meets new ones with new names.
    void forgetCells() {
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
    // Asked for each cell a reader reads (two of them per cell of a row): by the cell's own
    // code, not by a search of the registry.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell = dynamic_cast<const ChartCell*>(child);
        return cell != nullptr && cell->belongsTo(*this) ? cell->code() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = canvas()->mapFromGlobal(QPoint(x, y));
        const auto code = ChartRenderer::cellAt(at.x(), at.y());
        return code && canvas()->rect().contains(at) ? cell(*code) : nullptr;
    }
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
        const bool inside = row >= 0 && row < kSide && column >= 0 && column < kSide;
        return inside ? cell(kSide * row + column) : nullptr;
    }
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface*> selectedCells() const override {
        return {cell(chart_.outlinedCell())};
    }
    // Rows and columns go by the code's hex digits, as their headers do.
    QString columnDescription(int column) const override {
        const QAccessibleInterface* head = header(Qt::Horizontal, column);
        return head != nullptr ? head->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int row) const override {
        const QAccessibleInterface* head = header(Qt::Vertical, row);
        return head != nullptr ? head->text(QAccessible::Name) : QString();
    }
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
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

  private:
    AccessibleChart& chart_;
    mutable std::array<QAccessible::Id, kSide * kSide> ids_{};
    mutable std::array<QAccessible::Id, 2 * kSide> headerIds_{};
    mutable QAccessible::Id noticeId_ = 0;
};

bool TableLeaf::isValid() const {
    return table_.isValid();
}

QWindow* TableLeaf::window() const {
    return table_.window();
}

QAccessibleInterface* TableLeaf::parent() const {
    return const_cast<ChartTable*>(&table_);
}

QString ChartNotice::text(QAccessible::Text t) const {
    return t == QAccessible::Name ? table_.chart().notice() : QString();
}

// On screen, the outlines of columns x rows cells from the cell at column, row.
QRect outlineRect(const QWidget& canvas, int column, int row, int columns, int rows) {
    const PointerPos corner =
        ChartRenderer::outlineCorner(static_cast<std::uint8_t>(kSide * row + column));
    return QRect(canvas.mapToGlobal(QPoint(corner.x, corner.y)),
                 QSize(kCellSize * columns, kCellSize * rows));
}

// Over the outlined cell, where the copy was made.
QRect ChartNotice::rect() const {
    const std::uint8_t cell = table_.chart().outlinedCell();
    return outlineRect(*table_.canvas(), cell % kSide, cell / kSide, 1, 1);
}

QRect ChartHeader::rect() const {
    const QWidget& canvas = *table_.canvas();
    return orientation_ == Qt::Vertical ? outlineRect(canvas, 0, index_, kSide, 1)
                                        : outlineRect(canvas, index_, 0, 1, kSide);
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

QRect ChartCell::rect() const {
    return outlineRect(*table_.canvas(), columnIndex(), rowIndex(), 1, 1);
}

QList<QAccessibleInterface*> ChartCell::columnHeaderCells() const {
    return {table_.header(Qt::Horizontal, columnIndex())};
}

QList<QAccessibleInterface*> ChartCell::rowHeaderCells() const {
    return {table_.header(Qt::Vertical, rowIndex())};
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
    const OutlineNews::Change change = news_.update(page, cell);
    if (!change.newCell || !QAccessible::isActive()) {
        return;
    }
    if (change.newPage) {
        QAccessibleTableModelChangeEvent reset(&canvas,
                                               QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
        QAccessibleEvent renamed(&canvas, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&canvas);
    if (table == nullptr) {
        return;
    }
    focusOutlinedCell(canvas);
    // No selection event for the new cell: its focus says as much, its state says it is
    // selected, and Orca answers the event with a score of requests for nothing it speaks.
    // A reader keeps the states it was told. Qt 6.4's bridge passes on no selected state of a
    // state change, but a selection event's.
    if (QAccessibleInterface* left = change.left ? table->child(*change.left) : nullptr) {
        QAccessibleEvent unselected(left, QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&unselected);
    }
}

void AccessibleChart::announce(QWidget& canvas, const QString& text) {
    notice_ = text;
    if (!QAccessible::isActive()) {
        return;
    }
    auto* table = dynamic_cast<ChartTable*>(QAccessible::queryAccessibleInterface(&canvas));
    if (table == nullptr) {
        return;
    }
    QAccessibleEvent shown(table->notice(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void AccessibleChart::focusOutlinedCell(QWidget& canvas) {
    if (!canvas.hasFocus() || !QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&canvas);
    if (QAccessibleInterface* outlined = table != nullptr ? table->child(news_.cell()) : nullptr) {
        QAccessibleEvent focus(outlined, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void installChartAccessibility() {
    // Qt tries the factory installed last first. Removing this one before installing it puts it in
    // that place again and keeps it listed once; removing one that is not installed does nothing.
    QAccessible::removeFactory(chartFactory);
    QAccessible::installFactory(chartFactory);
}

void focusCheckedItem(QMenu& menu) {
    // Queued: showing the menu clears its current item first.
    QMetaObject::invokeMethod(
        &menu,
        [&menu] {
            for (QAction* action : menu.actions()) {
                if (action->isChecked()) {
                    menu.setActiveAction(action);
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

void announceTitle(QWidget& window) {
    if (QAccessible::isActive()) {
        QAccessibleEvent renamed(&window, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}

}  // namespace glyphgrid
