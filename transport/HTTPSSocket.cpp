/*
 * Performs the HTTP CONNECT handshake through a proxy. StartHandshake writes the request, and
 * FeedHandshake collects reply bytes into a fixed header buffer until HeaderEnded finds the end of
 * the reply header. A success status passes any bytes after the header on to FinishHandshake; any
 * other status, or a header that fills the buffer, ends the handshake through RefuseHandshake.
 */
#include "transport/HTTPSSocket.h"

#include "common/ICQLang.h"
#include "transport/HttpProxyText.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <arpa/inet.h>

namespace {

std::string DottedAddress(uint32_t Address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &Address, text, sizeof text);
    return text;
}

}  // namespace

// The authorization line goes out like the others; the log masks its credential.
void THTTPSSocket::StartHandshake()
{
    headerCount = 0;
    // With ProxyResolve the proxy gets the host name to look up itself; otherwise it gets the
    // dotted address that was already resolved.
    const std::string target = ProxyResolve ? DestHost : DottedAddress(DestAddress);
    SendString("CONNECT " + target + ":" + std::to_string(DestPort) + " HTTP/1.0\r\n");
    SendString("User-Agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n");
    if (ProxyAuth)
        SendString(ProxyAuthorizationLine(ProxyUserID, ProxyPass) + "\r\n");
    // The empty line ends the request header, so it must be sent last.
    SendString("\r\n");
}

void THTTPSSocket::FeedHandshake(const uint8_t* Bytes, uint32_t Count)
{
    // Bytes are stored one at a time so that the end of the header is found at the exact byte,
    // even when a single read carries both the header and later data.
    for (uint32_t i = 0; i < Count; ++i) {
        header[headerCount++] = Bytes[i];
        if (!HeaderEnded(header.data(), headerCount)) {
            // The buffer filling up before the header ends is refused, which keeps headerCount
            // inside the buffer.
            if (headerCount == header.size()) {
                RefuseHandshake(HttpHeaderTooLongText(ErrorLanguage), Refusal::Error);
                return;
            }
            continue;
        }
        // Only the bytes after the header go on. For example, with Count 10 and the header ending
        // at i = 6, the last 3 bytes are passed to FinishHandshake.
        if (StatusIsSuccess(StatusText(header.data(), headerCount)))
            FinishHandshake(Bytes + i + 1, Count - i - 1);
        else
            FailWithStatus();
        return;
    }
}

void THTTPSSocket::FailWithStatus()
{
    // The status text is lowercased and appended to the table's message for an invalid status.
    std::string status = StatusText(header.data(), headerCount);
    std::transform(status.begin(), status.end(), status.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    RefuseHandshake(::ErrorText(ErrorLanguage, ErrorTextNumber::HttpInvalidStatus) + status, Refusal::Error);
}
