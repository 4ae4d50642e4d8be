/*
 * Adapts a PhraseTable to Qt's table model. Reads go straight to the table and convert its texts
 * with AnsiToQString. Each edit is made on the table either between the matching begin and end
 * calls or followed by dataChanged, so attached views stay in step with the table.
 */
#include "app/PhraseTableModel.h"

#include "bot/PhraseTable.h"
#include "common/TextCodec.h"

PhraseTableModel::PhraseTableModel(PhraseTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table)
{
}

int PhraseTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : table_.RowCount();
}

int PhraseTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PhraseTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    // The table takes the column first and the row second, the reverse of QModelIndex.
    return AnsiToQString(table_.Cell(index.column(), index.row()));
}

Qt::ItemFlags PhraseTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Fixed rows are shown but excluded from selection.
    if (index.row() < table_.FixedRows()) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

const PhraseTable& PhraseTableModel::Table() const
{
    return table_;
}

void PhraseTableModel::SetCell(int column, int row, std::string_view text)
{
    table_.SetCell(column, row, text);
    const QModelIndex changed = index(row, column);
    // For a cell outside the model the table is still written, but no view is told.
    if (changed.isValid()) {
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

void PhraseTableModel::AppendRow()
{
    // The new row is announced at the current end before it exists. With 10 rows it is row 10.
    beginInsertRows(QModelIndex(), table_.RowCount(), table_.RowCount());
    table_.AppendRow();
    endInsertRows();
}

void PhraseTableModel::DeleteRow(int row)
{
    // The table keeps its only row; a row outside it is ignored.
    if (row < 0 || row >= table_.RowCount() || table_.RowCount() == 1) {
        return;
    }
    // The count is saved so that a drop in fixed rows caused by the delete can be noticed
    // afterwards.
    const int fixedBefore = table_.FixedRows();
    beginRemoveRows(QModelIndex(), row, row);
    table_.DeleteRow(row);
    endRemoveRows();
    if (table_.FixedRows() != fixedBefore) {
        // The header row has become an ordinary row: its look and flags change.
        emit dataChanged(index(0, 0), index(0, 1));
    }
}

void PhraseTableModel::BeginReset()
{
    beginResetModel();
}

void PhraseTableModel::EndReset()
{
    endResetModel();
}
