/*
 * Builds and parses the small pieces of HTTP text that the proxy handshake and the tunnel use.
 */
#include "transport/HttpProxyText.h"

#include <algorithm>
#include <cctype>

std::string Base64(const std::string& Bytes)
{
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes yields four characters: five bytes give eight.
    out.reserve((Bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < Bytes.size(); i += 3) {
        const std::size_t left = Bytes.size() - i;
        uint32_t group = uint32_t{static_cast<uint8_t>(Bytes[i])} << 16;
        if (left > 1)
            group |= uint32_t{static_cast<uint8_t>(Bytes[i + 1])} << 8;
        if (left > 2)
            group |= static_cast<uint8_t>(Bytes[i + 2]);
        // Worked example: "ab" gives the group 0x616200, which becomes "YWI" followed by one "="
        // because only two bytes were left.
        out += Alphabet[group >> 18 & 63];
        out += Alphabet[group >> 12 & 63];
        out += left > 1 ? Alphabet[group >> 6 & 63] : '=';
        out += left > 2 ? Alphabet[group & 63] : '=';
    }
    return out;
}

std::string ProxyAuthorizationLine(const std::string& User, const std::string& Password)
{
    return "Proxy-Authorization: Basic " + Base64(User + ":" + Password);
}

bool HeaderEnded(const uint8_t* Bytes, std::size_t Count)
{
    // Only the last four bytes are checked, so calling this after each added byte finds the blank
    // line as soon as it completes. A header that ends in LF LF without CR is not recognised.
    return Count > 3 && Bytes[Count - 4] == '\r' && Bytes[Count - 3] == '\n' && Bytes[Count - 2] == '\r' &&
           Bytes[Count - 1] == '\n';
}

std::string StatusText(const uint8_t* Header, std::size_t Count)
{
    const uint8_t* end = std::find_if(Header, Header + Count, [](uint8_t byte) {
        return byte == 0 || byte == '\r' || byte == '\n';
    });
    const uint8_t* space = std::find(Header, end, ' ');
    if (space == end)
        return {};
    return std::string(space + 1, end);
}

bool StatusIsSuccess(const std::string& Status)
{
    // "204" and "200 OK" are accepted; "2000" and "20x" are not.
    return Status.size() >= 3 && Status[0] == '2' && std::isdigit(static_cast<unsigned char>(Status[1])) &&
           std::isdigit(static_cast<unsigned char>(Status[2])) &&
           (Status.size() == 3 || Status[3] == ' ');
}
