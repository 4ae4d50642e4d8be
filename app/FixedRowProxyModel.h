#pragma once

#include <QAbstractProxyModel>

// Shows the grid's fixed row as the column headers, so it stays in place while the entries
// scroll, cannot be selected, and lets the columns be widened with the mouse. With no fixed row
// every row of the source is an ordinary row and the headers are hidden by the view.
//
// Row r of the proxy is row r + FixedRows() of the source: a shift, so a million rows cost no
// mapping tables. Rows added or removed at or below the fixed rows move along; a change that
// reaches into the fixed rows resets the proxy.
class FixedRowProxyModel : public QAbstractProxyModel {
    Q_OBJECT

public:
    explicit FixedRowProxyModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    void SetFixedRows(int fixedRows);
    int FixedRows() const { return fixedRows_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void ForwardDataChange(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void BeginRowsInserted(const QModelIndex& parent, int first, int last);
    void BeginRowsRemoved(const QModelIndex& parent, int first, int last);
    bool BeginResetWhenFixedRowsMove(int first);
    void EndRowsChange(void (FixedRowProxyModel::*endRows)());

    int fixedRows_ = 1;
    // How the source's change under way is passed on.
    enum class Pending { Nothing, Rows, Reset } pending_ = Pending::Nothing;
};
