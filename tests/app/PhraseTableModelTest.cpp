/*
 * Checks PhraseTableModel over a bare PhraseTable: cells set in the 8-bit encoding read back as
 * Unicode, SetCell and AppendRow send one dataChanged and one rowsInserted, and the header row
 * turns selectable once it is the only row.
 */
#include "app/PhraseTableModel.h"

#include "bot/PhraseTable.h"
#include "common/TextCodec.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

TEST(PhraseTableModel, ShowsCellsAsUnicodeAndFollowsEdits)
{
    PhraseTable table;
    PhraseTableModel model(table);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    model.SetCell(PhraseTable::PhraseColumn, 1, Utf8ToAnsi("привет"));
    model.AppendRow();
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("привет"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Фраза:"));
    // A new table holds the header and one row, so AppendRow makes three.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
}

TEST(PhraseTableModel, HeaderRowBecomesSelectableOnceItIsTheOnlyRow)
{
    PhraseTable table;
    PhraseTableModel model(table);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsSelectable);

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.DeleteRow(1);
    model.DeleteRow(0);
    // The second DeleteRow, on the only row left, sends no rowsRemoved and leaves that row in
    // place.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
}

}  // namespace
