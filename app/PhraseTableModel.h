#pragma once

#include <QAbstractTableModel>

#include <string_view>

class PhraseTable;

// The grid's view of the phrase table: two columns, every row of the table (the header row
// included, as row 0). The fixed rows are shown but cannot be selected. Edits that the dialogs
// make go through here so that the views follow; the texts cross into Qt here and nowhere else.
class PhraseTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit PhraseTableModel(PhraseTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const PhraseTable& Table() const;

    // The table's edits (Windows-1251 texts), told to the views.
    void SetCell(int column, int row, std::string_view text);
    void AppendRow();
    void DeleteRow(int row);
    // Around a change of the whole table, such as a load.
    void BeginReset();
    void EndReset();

private:
    PhraseTable& table_;
};
