/*
 * Tests a proxy model that hides the first row of the source model, shows that row's texts as
 * horizontal headers and moves every other row up by one. The fixture fills a phrase table model
 * with three phrases and only then attaches it to the proxy. The tests check the rows the proxy
 * shows, index mapping in both directions, the insert, remove, change and header signals it passes
 * on, and the resets it makes.
 */
#include "app/FixedRowProxyModel.h"

#include "app/PhraseTableModel.h"
#include "bot/PhraseTable.h"
#include "common/TextCodec.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Reads column 0 of every row through the model's own index and data calls, so it lists what a
// view shows in the phrase column.
QStringList Phrases(const QAbstractItemModel& model)
{
    QStringList phrases;
    for (int row = 0; row < model.rowCount(); ++row) {
        phrases << model.index(row, 0).data().toString();
    }
    return phrases;
}

class FixedRowProxy : public ::testing::Test {
protected:
    // After SetUp the proxy shows an empty row and then a, b, c, so the source holds the caption
    // row, a blank row and the three phrases, and proxy row r is source row r + 1.
    void SetUp() override
    {
        for (const char* phrase : {"a", "b", "c"}) {
            model.AppendRow();
            // The model edits this table, so the table's last row is the one AppendRow just made.
            model.SetCell(PhraseTable::PhraseColumn, table.RowCount() - 1, phrase);
        }
        // The source is attached only once it is filled, so no spy in a test sees these rows
        // arrive.
        proxy.setSourceModel(&model);
    }

    PhraseTable table;
    PhraseTableModel model{table};
    FixedRowProxyModel proxy;
};

TEST_F(FixedRowProxy, ShowsTheRowsBelowTheHeaderRowAndTheHeaderRowAsColumnHeaders)
{
    EXPECT_EQ(Phrases(proxy), (QStringList{"", "a", "b", "c"}));
    EXPECT_EQ(proxy.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Фраза:"));
    // Proxy row 1 is source row 2 ("a"), and the column passes through unchanged.
    EXPECT_EQ(proxy.mapToSource(proxy.index(1, 1)), model.index(2, 1));
    EXPECT_EQ(proxy.mapFromSource(model.index(2, 1)), proxy.index(1, 1));
    // The caption row has no place among the proxy's rows.
    EXPECT_FALSE(proxy.mapFromSource(model.index(0, 0)).isValid());
}

TEST_F(FixedRowProxy, PassesEditsOnWithShiftedRowsAndHeaderChangesAsHeaderChanges)
{
    QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&proxy, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&proxy, &QAbstractItemModel::headerDataChanged);

    // Trace: the append makes source row 5, shown as proxy row 4. Deleting source row 2 ("a")
    // removes proxy row 1. Source row 2 is then "b", so editing it changes proxy row 1, and
    // editing source row 0 arrives only as a header change.
    model.AppendRow();
    model.DeleteRow(2);
    model.SetCell(PhraseTable::PhraseColumn, 2, "B");
    model.SetCell(PhraseTable::PhraseColumn, 0, "caption");

    EXPECT_EQ(Phrases(proxy), (QStringList{"", "B", "c", ""}));
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted and rowsRemoved is the first row affected.
    EXPECT_EQ(inserted[0][1].toInt(), 4);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(proxy.headerData(0, Qt::Horizontal).toString(), QStringLiteral("caption"));
}

TEST_F(FixedRowProxy, ARemovalOfTheHeaderRowAndAChangeOfTheFixedRowsResetIt)
{
    QSignalSpy reset(&proxy, &QAbstractItemModel::modelReset);
    // With the caption row gone, the blank row becomes row 0 and so the header, which leaves a, b,
    // c as the shown rows.
    model.DeleteRow(0);
    EXPECT_EQ(Phrases(proxy), (QStringList{"a", "b", "c"}));
    // With no fixed rows every source row is shown and no header text is taken from the data.
    proxy.SetFixedRows(0);
    EXPECT_EQ(Phrases(proxy), (QStringList{"", "a", "b", "c"}));
    EXPECT_FALSE(proxy.headerData(0, Qt::Horizontal).isValid());
    EXPECT_EQ(reset.count(), 2);
}

}  // namespace
