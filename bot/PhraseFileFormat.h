#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The line format of the phrase files: one cell per line, each line ended by CR LF. A reader
// accepts CR LF, CR or LF, and a last line without its end.

// The first line of a file: up to its first CR, LF or its end. False when it cannot be opened or read.
bool ReadFirstLine(const std::filesystem::path& file, std::string& line);

enum class WholeFileRead { Read, NotOpened, Failed };

// Every byte of `file`, read in one go where its size is known; the content keeps room for one
// more byte. On a failure `content` is empty.
WholeFileRead ReadWholeFile(const std::filesystem::path& file, std::string& content);

// `cell` followed by CR LF.
void AppendLine(std::string& out, std::string_view cell);
