#pragma once

#include <QListWidget>

#include <optional>
#include <string>
#include <vector>

// An append-only list of log lines. It keeps each line's Windows-1251 bytes beside the text it
// shows, so that an export writes exactly what arrived, and follows new lines while it is
// scrolled to its end.
class LogList : public QListWidget {
    Q_OBJECT
public:
    explicit LogList(QWidget* parent = nullptr);

    void AppendLine(const std::string& line);
    const std::vector<std::string>& Lines() const { return lines_; }
    // The selected line's bytes; nothing when no line is selected.
    std::optional<std::string> SelectedLine() const;

private:
    std::vector<std::string> lines_;
};
