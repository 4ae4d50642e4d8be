#pragma once

#include <QListWidget>

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

// A list of log lines that keeps the newest KeptLines of them, so that a flood of messages cannot
// use up memory. It keeps each line's Windows-1251 bytes beside the text it shows, so that an
// export writes exactly what arrived, and follows new lines while it is scrolled to its end.
class LogList : public QListWidget {
    Q_OBJECT
public:
    static constexpr std::size_t KeptLines = 20000;

    explicit LogList(QWidget* parent = nullptr, std::size_t keptLines = KeptLines);

    // An error line is drawn in red.
    enum class Line { Plain, Error };

    void AppendLine(const std::string& line, Line kind = Line::Plain);
    const std::deque<std::string>& Lines() const { return lines_; }
    // How many of the oldest lines have been let go.
    std::size_t DroppedLines() const { return droppedLines_; }
    // The selected line's bytes; nothing when no line is selected.
    std::optional<std::string> SelectedLine() const;

private:
    void FollowEnd();

    std::size_t keptLines_;
    bool followPending_ = false;
    std::size_t droppedLines_ = 0;
    std::deque<std::string> lines_;
};
