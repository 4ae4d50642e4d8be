#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The main log as an HTML page: temp_log.html in the base directory, one line per CR LF,
// Windows-1251 as the page declares. Log lines are HTML-escaped, since they hold what strangers
// sent.

// The page's bytes for the given log lines (Windows-1251).
std::string BuildLogPage(const std::vector<std::string>& logLines);

// Where the page is written.
std::filesystem::path LogPagePath(const std::filesystem::path& baseDir);

// Creates or truncates the page and writes it. Returns false when the file cannot be created or
// written completely; the caller reports that and offers no browser.
bool WriteLogPage(const std::filesystem::path& baseDir, const std::vector<std::string>& logLines);
