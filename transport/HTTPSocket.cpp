/*
 * Gathers a proxy's HTTP response for the tunnel before the owner sees any data. While Established
 * is false, each received block goes to Collect, which appends bytes to the response area until
 * HeaderEnded sees the closing blank line. AcceptHeader then judges the status, reads
 * Content-Length and restarts the count at 0 for the body. When the body count reaches the
 * expected length, the body reaches the owner as one receive and Established is set, so later
 * blocks pass straight through.
 */
#include "transport/HTTPSocket.h"

#include "common/ICQLang.h"
#include "transport/HttpProxyText.h"
#include "transport/TransportLog.h"

#include <algorithm>
#include <string_view>

uint32_t HeaderContentLength(const uint8_t* Header, std::size_t Count, uint32_t Limit)
{
    const std::string_view text(reinterpret_cast<const char*>(Header), Count);
    constexpr std::string_view Name = "Content-Length: ";
    for (std::size_t start = 0; start < text.size();) {
        // Lines are split at CR or at LF, so a CRLF pair also yields an empty line in between;
        // that empty line fails the prefix test and is skipped.
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (line.substr(0, Name.size()) == Name) {
            std::size_t at = Name.size();
            while (at < line.size() && line[at] == ' ')
                ++at;
            uint32_t value = 0;
            for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
                value = std::min<uint64_t>(uint64_t{value} * 10 + (line[at] - '0'), Limit);
            return value;
        }
        start = end + 1;
    }
    return 0;
}

THTTPSocket::THTTPSocket()
{
    ConnectReportedAtOnce = true;
}

std::string THTTPSocket::FirstHostToResolve() const
{
    return {};
}

std::string THTTPSocket::LogName() const
{
    return TEventSocket::LogName() + " (HTTP tunnel request to " + DestHost + ":" + std::to_string(DestPort) + ")";
}

void THTTPSocket::DoConnect()
{
    // Resets the collection state so that a reconnect parses a new response from its first byte.
    count = 0;
    expectedBody = 0;
    headerDone = false;
    TEventSocket::DoConnect();
}

void THTTPSocket::DoReceive()
{
    if (Established)
        TEventSocket::DoReceive();
    else
        Collect(RecvData, RecvLength);
}

// Bytes after the body in the same block are dropped: the response is one body.
void THTTPSocket::Collect(const uint8_t* Bytes, uint32_t Count)
{
    for (uint32_t i = 0; i < Count; ++i) {
        response[count++] = Bytes[i];
        if (!headerDone) {
            if (HeaderEnded(response.data(), count)) {
                if (!AcceptHeader())
                    return;
            } else if (count == response.size()) {
                // The area is full and the header has still not ended, so nothing more can be
                // kept.
                Fail(ErrorTextNumber::HttpBufferOverflow);
                return;
            } else {
                continue;
            }
        }
        // With Content-Length 0, the header's last byte already meets this test, because count was
        // reset to 0, so an empty body is delivered at once.
        if (count == expectedBody) {
            if (i + 1 < Count)
                qCWarning(lcTransport, "%s: %u bytes after the response body dropped", LogName().c_str(), Count - i - 1);
            Established = true;
            RecvData = response.data();
            RecvLength = count;
            TEventSocket::DoReceive();
            return;
        }
    }
}

// The header is dropped and the body is collected from the start of the area, so header and
// body together must fit it.
bool THTTPSocket::AcceptHeader()
{
    // The match is exact: "200 Connection established" is refused.
    const std::string status = StatusText(response.data(), count);
    if (status != "200 OK") {
        Fail(ErrorTextNumber::HttpInvalidStatus, status);
        return false;
    }
    expectedBody = HeaderContentLength(response.data(), count, ResponseCapacity);
    // The header must fit together with the body: a 100-byte header allows a body of at most 65435
    // bytes.
    if (uint64_t{expectedBody} + count > ResponseCapacity - 1) {
        Fail(ErrorTextNumber::HttpBufferOverflow);
        return false;
    }
    headerDone = true;
    count = 0;
    return true;
}

void THTTPSocket::Fail(int Number, const std::string& Detail)
{
    qCDebug(lcTransport, "%s: the proxy's response was refused", LogName().c_str());
    SetError(0, Number);
    // Detail is empty for an overflow and holds the status text for a refusal.
    ErrorText += Detail;
    DoError();
}
