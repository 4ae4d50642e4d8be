#pragma once

#include <QSortFilterProxyModel>

// Shows the grid's fixed row as the column headers, so it stays in place while the entries
// scroll, cannot be selected, and lets the columns be widened with the mouse. With no fixed row
// every row of the source is an ordinary row and the headers are hidden by the view.
class FixedRowProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FixedRowProxyModel(QObject* parent = nullptr);

    void SetFixedRows(int fixedRows);
    int FixedRows() const { return fixedRows_; }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void ForwardFixedRowChange(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    int fixedRows_ = 1;
};
