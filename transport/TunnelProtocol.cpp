/*
 * Builds the HTTP requests that go to the tunnel gateway through a proxy, builds the binary
 * records they carry, and cuts received bodies into records. BuildTunnelRequest puts an absolute
 * URL in the request line, the form an HTTP proxy forwards. Records are written and read with the
 * big-endian helpers; only the session port is read least significant byte first.
 */
#include "transport/TunnelProtocol.h"

#include "transport/HttpProxyText.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr uint16_t ClientVersion = 0x0443;
constexpr std::size_t RecordFixedPart = 12;
constexpr std::size_t LongestRecord = 8192;
constexpr std::size_t SessionFieldsOffset = 10;

void Put16(std::string& Out, uint16_t Value)
{
    Out += static_cast<char>(Value >> 8);
    Out += static_cast<char>(Value & 0xFF);
}

void Put32(std::string& Out, uint32_t Value)
{
    Put16(Out, static_cast<uint16_t>(Value >> 16));
    Put16(Out, static_cast<uint16_t>(Value & 0xFFFF));
}

uint16_t Get16(const uint8_t* Bytes)
{
    return static_cast<uint16_t>(Bytes[0] << 8 | Bytes[1]);
}

}  // namespace

std::string BuildTunnelRequest(const std::string& Method, const std::string& Host, const std::string& Path,
                               long BodyLength, const TunnelProxyCredentials& Credentials)
{
    std::string text = Method + " http://" + Host + Path + " HTTP/1.0\r\n";
    text += "user-agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n";
    // A negative BodyLength, which the hello and monitor requests pass, leaves the content-length
    // line out.
    if (BodyLength >= 0)
        text += "content-length: " + std::to_string(BodyLength) + "\r\n";
    // The credential line is added only when the proxy needs authentication.
    if (Credentials.Auth)
        text += ProxyAuthorizationLine(Credentials.User, Credentials.Password) + "\r\n";
    text += "cache-control: no-store, no-cache\r\n";
    text += "host: " + Host + "\r\n";
    text += "connection: close\r\n";
    text += "pragma: no-cache\r\n";
    text += "\r\n";
    return text;
}

std::string BuildHelloRequest(const std::string& GatewayHost, const TunnelProxyCredentials& Credentials)
{
    return BuildTunnelRequest("GET", GatewayHost, "/hello", -1, Credentials);
}

std::string BuildMonitorRequest(const std::string& SessionHost, const std::string& SessionId,
                                const TunnelProxyCredentials& Credentials)
{
    return BuildTunnelRequest("GET", SessionHost, "/monitor?sid=" + SessionId, -1, Credentials);
}

std::string BuildDataRequest(const std::string& SessionHost, const std::string& SessionId, uint16_t Seq,
                             std::size_t PayloadLength, const TunnelProxyCredentials& Credentials)
{
    // The body is one record: its 2-byte length field, 12 fixed bytes and the payload. A 5-byte
    // payload gives content-length 19.
    return BuildTunnelRequest("POST", SessionHost, "/data?sid=" + SessionId + "&seq=" + std::to_string(Seq),
                              static_cast<long>(PayloadLength + RecordFixedPart + 2), Credentials);
}

std::string BuildTunnelRecordHeader(uint16_t Type, std::size_t PayloadLength)
{
    std::string header;
    // The length counts the bytes after this field: 12 fixed bytes plus the payload, so a 5-byte
    // payload gives 0x0011. With the fields that follow, the header is 14 bytes.
    Put16(header, static_cast<uint16_t>(PayloadLength + RecordFixedPart));
    Put16(header, ClientVersion);
    Put16(header, Type);
    Put32(header, 0);
    Put32(header, 1);
    return header;
}

std::string BuildTunnelLoginPayload(const std::string& Host, uint16_t Port)
{
    std::string payload;
    Put16(payload, static_cast<uint16_t>(Host.size()));
    payload += Host;
    Put16(payload, Port);
    return payload;
}

bool NextTunnelRecord(const uint8_t* Body, std::size_t Size, std::size_t& Pos, TunnelRecord& Record)
{
    // Fewer than two bytes left means there is no length field, so the body ends here.
    if (Size - Pos < 2)
        return false;
    const uint16_t length = Get16(Body + Pos);
    // A length of 14 needs 16 bytes from Pos: the field itself and the 14 bytes it counts.
    if (length < RecordFixedPart || length > LongestRecord || length > Size - Pos - 2)
        return false;
    Record.Bytes = Body + Pos + 2;
    Record.Length = length;
    // Bytes begins with the 16-bit version, so the type is the second field.
    Record.Type = Get16(Record.Bytes + 2);
    Pos += 2 + length;
    return true;
}

bool ReadTunnelSession(const TunnelRecord& Record, TunnelSession& Session)
{
    std::size_t at = SessionFieldsOffset;
    // Room for the 16 id bytes and the 2-byte host length.
    if (Record.Length < at + 16 + 2)
        return false;
    char digits[33] = {};
    for (int i = 0; i < 4; ++i, at += 4) {
        const uint8_t* word = Record.Bytes + at;
        const unsigned value = unsigned{word[0]} << 24 | unsigned{word[1]} << 16 | unsigned{word[2]} << 8 | word[3];
        // Each word gives 8 digits; 0x1A2B gives "00001a2b". The next word overwrites the
        // terminator that snprintf writes, and the last terminator ends the 32-digit string.
        std::snprintf(digits + i * 8, 9, "%08x", value);
    }
    const uint16_t hostLength = Get16(Record.Bytes + at);
    at += 2;
    // The host bytes and the 2-byte port must lie inside the record.
    if (Record.Length < at + hostLength + 2)
        return false;
    std::string host(reinterpret_cast<const char*>(Record.Bytes + at), hostLength);
    if (!IsTunnelSessionHost(host))
        return false;
    Session.Id = digits;
    Session.Host = std::move(host);
    at += hostLength;
    // Bytes 0x50 0x00 give port 80.
    Session.Port = static_cast<uint16_t>(Record.Bytes[at] | Record.Bytes[at + 1] << 8);
    return true;
}

// The host goes into every later request to the operator's proxy: a CR LF or blank in it would
// add headers or a second request of the gateway's making.
bool IsTunnelSessionHost(const std::string& Host)
{
    return !Host.empty() && std::all_of(Host.begin(), Host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == ':' || c == '[' || c == ']';
    });
}
