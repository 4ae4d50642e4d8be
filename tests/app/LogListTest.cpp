/*
 * Tests a log list widget. It keeps the view on the newest line only while the operator is already
 * at the end of the list. With a line limit it keeps only the newest lines, counts the ones it
 * dropped, and keeps each shown item tied to its stored line.
 */
#include "app/LogList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <deque>
#include <string>

namespace {

TEST(LogList, FollowsNewLinesOnlyWhileScrolledToTheEnd)
{
    LogList log;
    log.resize(200, 100);
    // Resized and shown so that the scroll bar gets a real range.
    log.show();
    for (int i = 0; i < 50; ++i) {
        log.AppendLine("line " + std::to_string(i));
    }
    QApplication::processEvents();  // the list follows once the lines that came together are in
    QScrollBar* bar = log.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "a log at its end follows";

    // Scrolled away from the end, a new line must not move the view.
    bar->setValue(3);
    log.AppendLine("while reading");
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 3) << "an operator reading older lines stays where he is";

    // Back at the end, the next line both grows the range and is followed.
    bar->setValue(bar->maximum());
    const int end = bar->maximum();
    log.AppendLine("back at the end");
    QApplication::processEvents();
    EXPECT_GT(bar->maximum(), end);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(LogList, KeepsTheNewestLinesAndCountsTheOnesLetGo)
{
    // The second argument is the line limit: five lines in three places drop the two oldest.
    LogList log(nullptr, 3);
    for (int i = 0; i < 5; ++i) {
        log.AppendLine("line " + std::to_string(i));
    }
    EXPECT_EQ(log.Lines(), (std::deque<std::string>{"line 2", "line 3", "line 4"}));
    EXPECT_EQ(log.DroppedLines(), 2u);
    ASSERT_EQ(log.count(), 3);
    EXPECT_EQ(log.item(0)->text(), QStringLiteral("line 2"));
    log.item(0)->setSelected(true);
    EXPECT_EQ(log.SelectedLine(), "line 2") << "the shown line and its bytes stay together";
}

}  // namespace
