#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// The line format of the phrase files: one cell per line, each line ended by CR LF.

// The first line of a file: up to its first CR, LF or its end. False when it cannot be opened or read.
bool ReadFirstLine(const std::filesystem::path& file, std::string& line);

// The rest of an open stream. False on a read error.
bool ReadRest(std::istream& in, std::string& content);

// Lines split at CR LF, CR or LF. A missing final line end is accepted, and an empty content has
// no lines. NUL bytes stay in their lines.
std::vector<std::string_view> SplitLines(std::string_view content);

// `cell` followed by CR LF.
void AppendLine(std::string& out, std::string_view cell);
