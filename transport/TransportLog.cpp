/*
 * Sets up the transport's log category and two helpers that shape what reaches it: a hex dump cut
 * at LoggedBytesShown bytes, and a copy of a text with its proxy credentials overwritten.
 */
#include "transport/TransportLog.h"

#include <algorithm>
#include <cctype>
#include <string_view>

// With QtFatalMsg as the lowest enabled level, debug, info and warning messages stay off until a
// logging rule turns them on.
Q_LOGGING_CATEGORY(lcTransport, "parrox.transport", QtFatalMsg)

std::string LoggedBytes(const uint8_t* Bytes, std::size_t Count)
{
    static const char Digits[] = "0123456789ABCDEF";
    const std::size_t shown = std::min(Count, LoggedBytesShown);
    std::string text;
    text.reserve(shown * 3 + 24);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += ' ';
        // High nibble, then low: byte 0x3A gives "3A".
        text += Digits[Bytes[i] >> 4];
        text += Digits[Bytes[i] & 0x0F];
    }
    if (Count > shown)
        text += " ... (" + std::to_string(Count - shown) + " more)";
    return text;
}

std::string MaskedProxyAuthorization(std::string Text)
{
    constexpr std::string_view Header = "proxy-authorization: basic ";
    // A lower-cased copy of the same length, so a match position in it is also the position in
    // Text.
    std::string lower(Text.size(), '\0');
    std::transform(Text.begin(), Text.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t at = lower.find(Header); at != std::string::npos; at = lower.find(Header, at + 1)) {
        const std::size_t start = at + Header.size();
        const std::size_t end = std::min(Text.find_first_of("\r\n", start), Text.size());
        std::fill(Text.begin() + static_cast<std::ptrdiff_t>(start), Text.begin() + static_cast<std::ptrdiff_t>(end), '*');
    }
    return Text;
}
