#include "app/FixedRowProxyModel.h"

FixedRowProxyModel::FixedRowProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, [this] {
        if (sourceModel() != nullptr) {
            connect(sourceModel(), &QAbstractItemModel::dataChanged, this,
                    &FixedRowProxyModel::ForwardFixedRowChange);
        }
    });
}

void FixedRowProxyModel::SetFixedRows(int fixedRows)
{
    if (fixedRows == fixedRows_) {
        return;
    }
    fixedRows_ = fixedRows;
    invalidateFilter();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant FixedRowProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || fixedRows_ == 0 || sourceModel() == nullptr) {
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    return sourceModel()->index(0, section).data(role);
}

bool FixedRowProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return sourceRow >= fixedRows_;
}

void FixedRowProxyModel::ForwardFixedRowChange(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (fixedRows_ > 0 && topLeft.row() < fixedRows_) {
        emit headerDataChanged(Qt::Horizontal, topLeft.column(), bottomRight.column());
    }
}
