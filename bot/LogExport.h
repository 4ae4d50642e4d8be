#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>

// The main log as an HTML page: temp_log.html in the base directory, one line per CR LF,
// Windows-1251 as the page declares. Log lines are HTML-escaped, since they hold what strangers
// sent.

// The page's bytes for the given log lines (Windows-1251). When the log has let older lines go
// (droppedLines), the first row says how many.
std::string BuildLogPage(const std::deque<std::string>& logLines, std::size_t droppedLines = 0);

// That first row's text.
std::string DroppedLinesText(std::size_t droppedLines);

// Where the page is written.
std::filesystem::path LogPagePath(const std::filesystem::path& baseDir);

// Creates or truncates the page and writes it. Returns false when the file cannot be created or
// written completely; the caller reports that and offers no browser.
bool WriteLogPage(const std::filesystem::path& baseDir, const std::deque<std::string>& logLines,
                  std::size_t droppedLines = 0);
