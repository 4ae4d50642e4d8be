#include "app/LogList.h"

#include "app/Look.h"
#include "common/TextCodec.h"

#include <QScrollBar>

LogList::LogList(QWidget* parent, std::size_t keptLines) : QListWidget(parent), keptLines_(keptLines)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

// Follow new lines only while scrolled to the end; an operator reading older lines stays put.
// The list is scrolled once per turn of the event loop: scrolling lays out every line, so doing it
// at each of many lines that arrive together would cost time in proportion to their square.
void LogList::AppendLine(const std::string& line, Line kind)
{
    const QScrollBar* bar = verticalScrollBar();
    const bool atEnd = followPending_ || bar->value() == bar->maximum();
    lines_.push_back(line);
    auto* item = new QListWidgetItem(AnsiToQString(line));
    if (kind == Line::Error) {
        item->setForeground(look::kRed);
    }
    addItem(item);
    if (lines_.size() > keptLines_) {
        lines_.pop_front();
        delete takeItem(0);
        ++droppedLines_;
    }
    if (atEnd && !followPending_) {
        followPending_ = true;
        QMetaObject::invokeMethod(this, &LogList::FollowEnd, Qt::QueuedConnection);
    }
}

void LogList::FollowEnd()
{
    followPending_ = false;
    scrollToBottom();
}

std::optional<std::string> LogList::SelectedLine() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    const int row = this->row(selected.first());
    if (row < 0 || row >= static_cast<int>(lines_.size())) {
        return std::nullopt;
    }
    return lines_[static_cast<size_t>(row)];
}
