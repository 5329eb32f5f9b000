/*
 * Shows a dataset reached through a DataSource as a table with one column per GridColumn, reading
 * each cell's text from the dataset when the view asks for it and writing edits back through the
 * dataset. DatasetModel listens to the dataset's signals and resets or repaints the view when rows
 * are reset, refreshed or changed. GridDelegate paints through the grid's optional draw hook,
 * frames the current row and opens an editable combo box for columns with a pick list. DBGrid owns
 * the model and the delegate and keeps two things in step: the view's current row and the
 * dataset's current record. m_following stops a move in one direction from being echoed back in
 * the other.
 */
#include "platform/gui/dbgrid.h"

#include "platform/core/dataset.h"
#include "platform/gui/errorguard.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

// m_source is a QPointer, so once the DataSource is destroyed this returns nullptr and the model
// reports zero rows.
Dataset* DatasetModel::dataset() const {
    return m_source ? m_source->dataset() : nullptr;
}

void DatasetModel::setSource(DataSource* source) {
    // The whole switch runs inside one reset, so views drop every index into the old dataset
    // before the new one is read.
    beginResetModel();
    // Connections to a former dataset are cut first; otherwise its signals would still reset or
    // repaint this model.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (Dataset* d = dataset()) {
        // A reset can change the row count, so only a full model reset fits here; a dataChanged
        // signal would not be enough.
        m_connections << connect(d, &Dataset::rowsReset, this, [this] {
            beginResetModel();
            endResetModel();
        });
        // Refreshes and state changes keep the row count and only mark every cell as changed. With
        // zero rows it skips, since index(-1, …) would be invalid.
        auto repaintAll = [this] {
            if (rowCount() > 0)
                Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        };
        m_connections << connect(d, &Dataset::rowsRefreshed, this, repaintAll);
        m_connections << connect(d, &Dataset::stateChanged, this, repaintAll);
        // Only the dataset's current row is repainted. The bounds check drops a current index of
        // -1, or one past the rows the view knows.
        m_connections << connect(d, &Dataset::fieldChanged, this, [this] {
            Dataset* ds = dataset();
            const int row = ds->currentIndex();
            if (row >= 0 && row < rowCount())
                Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    endResetModel();
}

void DatasetModel::setColumns(const QVector<GridColumn>& columns) {
    // The column count changes, so views must rebuild their headers and indexes.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    Dataset* d = dataset();
    // A flat table: any valid parent has no children. A missing or inactive dataset shows as
    // empty.
    return parent.isValid() || !d || !d->isActive() ? 0 : d->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    Dataset* d = dataset();
    if (!d || !index.isValid())
        return QVariant();
    // at() assumes the view only asks for columns that exist in m_columns.
    const GridColumn& column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        try {
            return d->recordAt(index.row()).text(column.field);
        } catch (...) {
            return QVariant(); // a lost connection shows blank cells; the next action reports it
        }
    }
    case Qt::TextAlignmentRole:
        // The column's alignment is returned for every row, as an int as Qt expects.
        return int(column.alignment);
    default:
        return QVariant();
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Dataset* d = dataset();
    if (!d || role != Qt::EditRole)
        return false;
    const GridColumn& column = m_columns.at(index.column());
    // The order matters: the dataset is moved to the cell's row and put into editing before the
    // value is set. The result is guarded's, so it is false when any step threw; the error box
    // then has no owner widget.
    return guarded(nullptr, [&] {
        if (d->currentIndex() != index.row())
            d->moveTo(index.row());
        if (!d->isEditing())
            d->edit();
        d->setValue(column.field, value);
    });
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers, other roles and sections past the last column fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& column = m_columns.at(section);
    // An empty title shows the field name instead.
    return column.title.isEmpty() ? column.field : column.title;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when the grid allows edits and its own column is not read-only.
    if (!m_readOnly && index.isValid() && !m_columns.at(index.column()).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

namespace {
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // With a hook set, the row is fetched first. If reading fails, the hook gets a default
        // Record. A hook that returns false leaves the cell to the standard painting.
        if (m_grid->drawCell()) {
            DatasetModel* model = m_grid->datasetModel();
            Record row;
            try {
                row = model->dataset()->recordAt(index.row());
            } catch (...) {
            }
            if (!m_grid->drawCell()(painter, option, row, model->columns().at(index.column())))
                QStyledItemDelegate::paint(painter, option, index);
        } else {
            QStyledItemDelegate::paint(painter, option, index);
        }
        // The frame is drawn after the cell's content, so it stays visible over any colour the
        // hook painted.
        if (index.row() == m_grid->currentIndex().row())
            paintCurrentRowFrame(painter, option.rect, index.column(), index.model()->columnCount());
    }

    // The current row is framed in every grid, over any colour a cell hook chose,
    // so that a sent (red) invoice still shows which row the buttons act on.
    static void paintCurrentRowFrame(QPainter* painter, const QRect& rect, int column, int columns) {
        painter->save();
        painter->setPen(QPen(DBGrid::currentRowColour(), 2));
        painter->setBrush(Qt::NoBrush);
        // The rectangle is inset by one pixel so the two-pixel pen stays inside the cell. Every
        // cell draws top and bottom edges, only the first column draws the left edge and only the
        // last the right, so together the cells make one rectangle around the row.
        const QRect r = rect.adjusted(1, 1, -1, -1);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (column == 0)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        if (column == columns - 1)
            painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const GridColumn& column = m_grid->datasetModel()->columns().at(index.column());
        // Columns without a pick list get the standard editor for the value's type.
        if (column.pickList.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        // Editable, so a value outside the pick list can still be typed.
        combo->setEditable(true);
        combo->addItems(column.pickList);
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // setEditText shows the cell's current value even when it is not one of the list
            // items.
            combo->setEditText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // The typed or chosen text goes through setData, so it reaches the dataset like any
            // other edit.
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    DBGrid* m_grid;
};
} // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DatasetModel(this)) {
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    // Rows have a fixed height derived from the font, and the row-number header is hidden.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers must match the editable set that setReadOnly restores.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    connect(this, &QTableView::doubleClicked, this, [this] { Q_EMIT recordDoubleClicked(); });
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The frame moves with the row: both rows are painted again whole.
    viewport()->update();
}

void DBGrid::bind(DataSource* source, const QVector<GridColumn>& columns) {
    // Each call resets the model; columns are set before the source so the reset after setSource
    // reads the final columns.
    m_model->setColumns(columns);
    m_model->setSource(source);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                Dataset* d = m_model->dataset();
                // Skipped while followDataset is moving the view, so a dataset move is not sent
                // straight back to the dataset. Also skipped when the dataset already stands on
                // that row.
                if (m_following || !d || !current.isValid() || d->currentIndex() == current.row())
                    return;
                guarded(this, [&] { d->moveTo(current.row()); });
                followDataset(); // a refused move (a save that failed) puts the selection back
            });
    if (Dataset* d = m_model->dataset()) {
        // Dataset-to-view direction. A model reset also clears the view's current index, so the
        // current row is restored after it too.
        connect(d, &Dataset::currentChanged, this, [this] { followDataset(); });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followDataset(); });
    }
    followDataset();
}

void DBGrid::setReadOnly(bool readOnly) {
    // Read-only state is kept in two places: the model's flags stop edits through setData, and the
    // triggers stop editors from opening.
    m_model->setReadOnly(readOnly);
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

void DBGrid::followDataset() {
    Dataset* d = m_model->dataset();
    if (!d)
        return;
    const int row = d->currentIndex();
    // A current index of -1, or one beyond the rows the view knows, is left alone.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The cell's column is kept when moving rows. For example, the dataset moves to row 3 while
    // the view is on (1, 2): the view moves to (3, 2), or to (3, 0) if it had no current cell.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (currentIndex().row() == row)
        return;
    // Set around setCurrentIndex so the currentRowChanged handler in bind does not move the
    // dataset back.
    m_following = true;
    setCurrentIndex(m_model->index(row, column));
    m_following = false;
}
