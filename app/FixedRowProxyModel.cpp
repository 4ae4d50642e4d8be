/*
 * Shows the source's first fixedRows_ rows as horizontal header data and the remaining rows as a
 * flat list. Every row and index maps by a plain shift of fixedRows_. Source signals are forwarded
 * with the same shift, and a row change that starts inside the fixed rows is forwarded as a full
 * reset. pending_ carries the choice made at a change's begin signal to its end signal.
 */
#include "app/FixedRowProxyModel.h"

#include <algorithm>

FixedRowProxyModel::FixedRowProxyModel(QObject* parent) : QAbstractProxyModel(parent) {}

void FixedRowProxyModel::setSourceModel(QAbstractItemModel* source)
{
    // The source is swapped inside a reset, and the old source's connections to this proxy are cut
    // first, so its signals no longer arrive.
    beginResetModel();
    if (sourceModel() != nullptr) {
        disconnect(sourceModel(), nullptr, this, nullptr);
    }
    QAbstractProxyModel::setSourceModel(source);
    if (source != nullptr) {
        connect(source, &QAbstractItemModel::dataChanged, this, &FixedRowProxyModel::ForwardDataChange);
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, &FixedRowProxyModel::BeginRowsInserted);
        connect(source, &QAbstractItemModel::rowsInserted, this,
                [this] { EndRowsChange(&FixedRowProxyModel::endInsertRows); });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &FixedRowProxyModel::BeginRowsRemoved);
        connect(source, &QAbstractItemModel::rowsRemoved, this,
                [this] { EndRowsChange(&FixedRowProxyModel::endRemoveRows); });
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &FixedRowProxyModel::beginResetModel);
        connect(source, &QAbstractItemModel::modelReset, this, &FixedRowProxyModel::endResetModel);
    }
    endResetModel();
}

void FixedRowProxyModel::SetFixedRows(int fixedRows)
{
    if (fixedRows == fixedRows_) {
        return;
    }
    beginResetModel();
    fixedRows_ = fixedRows;
    endResetModel();
    // The header may now come from a different row, or from none at all, so views are told to
    // fetch it again.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QModelIndex FixedRowProxyModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks against the shifted rowCount, so any row past the shifted end gives an
    // invalid index.
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex FixedRowProxyModel::parent(const QModelIndex&) const
{
    return {};
}

int FixedRowProxyModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || sourceModel() == nullptr) {
        return 0;
    }
    // A source with fewer rows than the fixed count shows no rows; for example, 0 source rows with
    // 1 fixed row gives max(0, -1) = 0.
    return std::max(0, sourceModel()->rowCount() - fixedRows_);
}

int FixedRowProxyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || sourceModel() == nullptr ? 0 : sourceModel()->columnCount();
}

QModelIndex FixedRowProxyModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || sourceModel() == nullptr) {
        return {};
    }
    // With one fixed row, proxy row 0, column 2 maps to source row 1, column 2.
    return sourceModel()->index(proxyIndex.row() + fixedRows_, proxyIndex.column());
}

QModelIndex FixedRowProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    // Source rows inside the fixed part have no proxy row.
    if (!sourceIndex.isValid() || sourceIndex.row() < fixedRows_) {
        return {};
    }
    return index(sourceIndex.row() - fixedRows_, sourceIndex.column());
}

QVariant FixedRowProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // With no fixed row there is no header text.
    if (orientation != Qt::Horizontal || fixedRows_ == 0 || sourceModel() == nullptr) {
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    // The header always comes from source row 0, even when more than one row is fixed.
    return sourceModel()->index(0, section).data(role);
}

void FixedRowProxyModel::ForwardDataChange(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                           const QList<int>& roles)
{
    // A change that touches the fixed rows changes the header for the same columns.
    if (fixedRows_ > 0 && topLeft.row() < fixedRows_) {
        emit headerDataChanged(Qt::Horizontal, topLeft.column(), bottomRight.column());
    }
    if (bottomRight.row() >= fixedRows_) {
        // The forwarded range starts at the first non-fixed row. For example, with one fixed row,
        // a change to source rows 0 to 3 gives a header change and then a data change of proxy
        // rows 0 to 2.
        const QModelIndex first = sourceModel()->index(std::max(topLeft.row(), fixedRows_), topLeft.column());
        emit dataChanged(mapFromSource(first), mapFromSource(bottomRight), roles);
    }
}

void FixedRowProxyModel::BeginRowsInserted(const QModelIndex&, int first, int last)
{
    if (!BeginResetWhenFixedRowsMove(first)) {
        // With one fixed row, inserting source rows 5 to 6 announces proxy rows 4 to 5.
        beginInsertRows(QModelIndex(), first - fixedRows_, last - fixedRows_);
    }
}

void FixedRowProxyModel::BeginRowsRemoved(const QModelIndex&, int first, int last)
{
    if (!BeginResetWhenFixedRowsMove(first)) {
        beginRemoveRows(QModelIndex(), first - fixedRows_, last - fixedRows_);
    }
}

// Rows that reach into the fixed rows cannot be shifted: the proxy is reset instead.
bool FixedRowProxyModel::BeginResetWhenFixedRowsMove(int first)
{
    // A change that starts at row 0 while one row is fixed would move the header row, so it
    // becomes a reset.
    pending_ = first < fixedRows_ ? Pending::Reset : Pending::Rows;
    if (pending_ == Pending::Reset) {
        beginResetModel();
    }
    return pending_ == Pending::Reset;
}

void FixedRowProxyModel::EndRowsChange(void (FixedRowProxyModel::*endRows)())
{
    // An end signal that has no begin signal before it finds Nothing pending and forwards nothing.
    if (pending_ == Pending::Reset) {
        endResetModel();
    } else if (pending_ == Pending::Rows) {
        (this->*endRows)();
    }
    pending_ = Pending::Nothing;
}
