#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

// The program's one text-conversion module. Windows-1251 is the program's code page: every text
// the engine and the bot store, send or compare is a Windows-1251 byte string. A character the
// target code page cannot hold becomes '?'. No function throws, whatever the input.

// Windows-1251 -> UTF-8.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 -> Windows-1251, leniently: a byte 0x80..0xBF outside a sequence passes unchanged, a
// sequence cut off by the end of the text is dropped, an invalid sequence becomes '?'.
std::string Utf8ToAnsi(std::string_view utf8);

// One complete UTF-8 sequence -> Windows-1251 ('?' when invalid or unmappable).
std::string Utf8SequenceToAnsi(std::string_view sequence);

// One UTF-16 code unit -> at most one Windows-1251 character; 0 gives the empty text.
std::string CodeUnitToAnsi(uint16_t unit);

// Big-endian UTF-16 bytes -> Windows-1251; a trailing odd byte is ignored.
std::string Ucs2BEToAnsi(std::string_view bytes);

// UTF-8 -> Windows-1252, for the engine's texts in Western European languages.
std::string Utf8ToWindows1252(std::string_view utf8);

// The GUI edge.
QString AnsiToQString(std::string_view ansi);
std::string QStringToAnsi(const QString& text);

// Unicode lower-casing of each Windows-1251 character (table lookup, no allocation per character).
std::string AnsiLowerCase(std::string_view ansi);

// Whole-text comparison that ignores letter case by Unicode rules.
bool AnsiSameText(std::string_view a, std::string_view b);
