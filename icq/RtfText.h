#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Rich text (RTF) message bodies to plain Windows-1251 text. The converter keeps the visible
// characters, turns paragraph and line marks into CR LF, resolves hexadecimal and Unicode escapes
// and drops font tables, colour tables and other destinations. A text is taken as RTF only when
// it starts with "{\rtf" and its braces balance; any other text passes through unchanged.

// Groups nested deeper than this are dropped whole, so no input can exhaust the stack.
constexpr int kMaxRtfNesting = 256;

std::string RtfToPlainText(std::string_view text);

// Whether the text is RTF with balanced braces. Fills the working copy: the text without CR and LF,
// up to where the braces stopped balancing.
bool IsBalancedRtf(std::string_view text, std::string& workingCopy);

// The plain text of the group whose "{" is at the position; leaves the position after its "}".
std::string ParseRtfGroup(std::string_view workingCopy, size_t& position);

// From the "*" of "\*", moves the position to the "}" that closes the group holding it (or to the end).
void SkipRtfDestination(std::string_view workingCopy, size_t& position);

// Lower-case hexadecimal digits to a number; any other character counts as the digit -1.
int64_t HexToInt(std::string_view digits);
