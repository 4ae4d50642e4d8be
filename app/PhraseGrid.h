#pragma once

#include <QTableView>

class FixedRowProxyModel;
class PhraseTableModel;

// The main window's two-column grid of the phrase base: lime on black, the fixed row grey and in
// place above the entries, one whole row selected (red), no scroll bars, no editing in place.
// Rows are spoken of in the table's numbering (row 0 is the header row).
class PhraseGrid : public QTableView {
    Q_OBJECT
public:
    PhraseGrid(PhraseTableModel& model, QWidget* parent = nullptr);

    // The table row of the selected row; the first selectable row when nothing is selected.
    int CurrentRow() const;
    void SelectRow(int tableRow);
    // To be called after the table's fixed rows may have changed (a load or a delete).
    void SyncFixedRows();

private:
    void KeepARowSelected();

    PhraseTableModel& model_;
    FixedRowProxyModel* rows_;
};
