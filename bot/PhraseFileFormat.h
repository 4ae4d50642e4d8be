#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The line format of the phrase files: one cell per line, each line ended by CR LF. A reader
// accepts CR LF, CR or LF, and a last line without its end.
//
// Only regular files are read: a folder, FIFO or device in a file's place is refused without a
// byte read from it (and a FIFO is never left waiting for a writer), as an endless or blocking
// source would stall the load for good.

// The first line of a regular file: up to its first CR, LF or its end, but never more than
// `longest` + 1 bytes of it, so a line longer than `longest` shows as such without being read
// whole. False when it is no regular file or cannot be opened or read.
bool ReadFirstLine(const std::filesystem::path& file, std::string& line, size_t longest);

// TooLarge: the file holds more than the reader may take, found before reading it.
enum class WholeFileRead { Read, NotOpened, Failed, TooLarge };

// Every byte of a regular file of at most `largest` bytes, read in one go where its size is known;
// the content keeps room for one more byte. Anything but a regular file is NotOpened. On a failure
// `content` is empty.
WholeFileRead ReadWholeFile(const std::filesystem::path& file, std::string& content, size_t largest);

// `cell` followed by CR LF.
void AppendLine(std::string& out, std::string_view cell);
