#pragma once

#include <string>

// What the responder needs from whatever shows the bot: the main window, or the headless mode's
// streams. Every text is Windows-1251 bytes.
class ResponderView {
public:
    virtual ~ResponderView() = default;

    // One line at the end of the main log (Memo1) / the additions log (Memo2).
    virtual void AppendMainLog(const std::string& line) = 0;
    virtual void AppendAdditionsLog(const std::string& line) = 0;
    // A line of the main log that reports a failure; a view without a place of its own for them
    // keeps them in the main log.
    virtual void AppendErrorLog(const std::string& line) { AppendMainLog(line); }

    virtual void SetCaption(const std::string& caption) = 0;

    // A message box with one OK button, shown without waiting: the bot goes on answering others.
    // While one is open, another is not shown.
    virtual void ShowRowLimitBox(const std::string& caption, const std::string& text) = 0;
};
