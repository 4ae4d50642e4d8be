/*
 * Shows the phrase table through a FixedRowProxyModel placed between PhraseTableModel and the
 * view, and converts between view rows and table rows. The grid watches the source model's
 * inserts, removals and resets to keep one row selected. After a reset it also hands the proxy the
 * table's current fixed-row count.
 */
#include "app/PhraseGrid.h"

#include "app/FixedRowProxyModel.h"
#include "app/Look.h"
#include "bot/PhraseTable.h"
#include "app/PhraseTableModel.h"

#include <QHeaderView>

namespace {
// This height is used as the rows' minimum and default size and as the header's fixed height, so
// every row is exactly 15 pixels.
constexpr int kRowHeight = 15;
constexpr int kPhraseColumnWidth = 181;
constexpr int kReplyColumnWidth = 571;
}  // namespace

PhraseGrid::PhraseGrid(PhraseTableModel& model, QWidget* parent)
    : QTableView(parent), model_(model), rows_(new FixedRowProxyModel(this))
{
    rows_->setSourceModel(&model_);
    setModel(rows_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* fixedRow = horizontalHeader();
    // The small minimum lets the operator drag a column very narrow, since the sections are
    // interactive.
    fixedRow->setMinimumSectionSize(8);
    fixedRow->setFixedHeight(kRowHeight);
    fixedRow->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fixedRow->setSectionResizeMode(QHeaderView::Interactive);
    fixedRow->setHighlightSections(false);
    fixedRow->setSectionsClickable(false);
    fixedRow->setStretchLastSection(false);
    setColumnWidth(0, kPhraseColumnWidth);
    setColumnWidth(1, kReplyColumnWidth);
    setStyleSheet(QStringLiteral(
        "QTableView { background: black; color: lime; gridline-color: #008000; border: 1px solid #008000;"
        " selection-background-color: red; selection-color: black; }"
        "QTableView::item:selected { background: red; color: black; }"
        "QHeaderView { background: black; }"
        "QHeaderView::section { background: grey; color: black; border: 0px; border-right: 1px solid #008000;"
        " border-bottom: 1px solid #008000; padding-left: 2px; }"));
    // These slots are connected after setSourceModel, so the proxy updates its own rows before the
    // selection is corrected.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &PhraseGrid::KeepARowSelected);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &PhraseGrid::KeepARowSelected);
    // A reset, such as a load, may change the number of fixed rows.
    connect(&model_, &QAbstractItemModel::modelReset, this, &PhraseGrid::SyncFixedRows);
    SyncFixedRows();
}

int PhraseGrid::CurrentRow() const
{
    const QModelIndex current = currentIndex();
    // With nothing current this returns FixedRows(). With one fixed row that is table row 1, the
    // first entry.
    if (!current.isValid()) {
        return rows_->FixedRows();
    }
    return rows_->mapToSource(current).row();
}

void PhraseGrid::SelectRow(int tableRow)
{
    // A table row that the proxy does not show maps to an invalid index, and then the selection is
    // left alone.
    const QModelIndex row = rows_->mapFromSource(model_.index(tableRow, 0));
    if (!row.isValid()) {
        return;
    }
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PhraseGrid::SyncFixedRows()
{
    rows_->SetFixedRows(model_.Table().FixedRows());
    // The header line is shown only while the table has fixed rows.
    horizontalHeader()->setVisible(rows_->FixedRows() > 0);
    KeepARowSelected();
}

void PhraseGrid::KeepARowSelected()
{
    const int rowsShown = rows_->rowCount();
    // An empty view has nothing to select.
    if (rowsShown == 0) {
        return;
    }
    const QModelIndex current = currentIndex();
    // The current row is clamped into range. If row 4 was current and only 4 rows remain, row 3 is
    // selected. With no current row, row 0 is selected.
    const int row = current.isValid() ? std::min(current.row(), rowsShown - 1) : 0;
    selectionModel()->setCurrentIndex(rows_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
