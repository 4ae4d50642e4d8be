#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace parrox::test {

// Turns the log categories that Rules names on (QT_LOGGING_RULES syntax, e.g.
// "parrox.transport=true") and records every message of them while it lives; the previous
// handler and rules come back when it goes. Main thread only; messages of other threads are
// recorded as well.
class LogCapture {
public:
    explicit LogCapture(const char* Rules);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        std::string Category;
        QtMsgType Type;
        std::string Text;
    };
    std::vector<Line> Lines() const;
    // Every line's text, one after another, for searching.
    std::string All() const;
    bool Has(QtMsgType Type, const std::string& Part) const;

private:
    QtMessageHandler previous;
};

}  // namespace parrox::test
