#include "app/LogList.h"

#include "common/TextCodec.h"

#include <QScrollBar>

LogList::LogList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void LogList::AppendLine(const std::string& line)
{
    // Follow new lines only while scrolled to the end; an operator reading older lines stays put.
    const QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    lines_.push_back(line);
    addItem(AnsiToQString(line));
    if (atEnd) {
        scrollToBottom();
    }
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
