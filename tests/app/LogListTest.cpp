#include "app/LogList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

namespace {

TEST(LogList, FollowsNewLinesOnlyWhileScrolledToTheEnd)
{
    LogList log;
    log.resize(200, 100);
    log.show();
    for (int i = 0; i < 50; ++i) {
        log.AppendLine("line " + std::to_string(i));
    }
    QScrollBar* bar = log.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "a log at its end follows";

    bar->setValue(3);
    log.AppendLine("while reading");
    EXPECT_EQ(bar->value(), 3) << "an operator reading older lines stays where he is";

    QApplication::processEvents();  // the list lays out the new line, as it does before a person can scroll
    bar->setValue(bar->maximum());
    const int end = bar->maximum();
    log.AppendLine("back at the end");
    EXPECT_GT(bar->maximum(), end);
    EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
