#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The wire format of the HTTP tunnel: the requests that go to the gateway through an HTTP proxy
// and the records that carry the session in both directions. A record is a 16-bit length L
// (counting the bytes after it), then version, type, two 32-bit words, and L - 12 bytes of
// payload; numbers most significant byte first.

enum TunnelRecordType : uint16_t { TunnelSessionStart = 2, TunnelLogin = 3, TunnelData = 5, TunnelClosed = 7 };

struct TunnelProxyCredentials {
    bool Auth = false;
    std::string User;
    std::string Password;
};

// One request text, every line ended by CR LF, the empty line included. BodyLength < 0: no body.
std::string BuildTunnelRequest(const std::string& Method, const std::string& Host, const std::string& Path,
                               long BodyLength, const TunnelProxyCredentials& Credentials);
// The hello request opens a session with the gateway GatewayHost.
std::string BuildHelloRequest(const std::string& GatewayHost, const TunnelProxyCredentials& Credentials);
std::string BuildMonitorRequest(const std::string& SessionHost, const std::string& SessionId,
                                const TunnelProxyCredentials& Credentials);
// The request line and header of a data request whose record carries PayloadLength bytes.
std::string BuildDataRequest(const std::string& SessionHost, const std::string& SessionId, uint16_t Seq,
                             std::size_t PayloadLength, const TunnelProxyCredentials& Credentials);

// The 14 bytes before a payload in a record the client sends.
std::string BuildTunnelRecordHeader(uint16_t Type, std::size_t PayloadLength);
// The login record's payload: the service host with its 16-bit length, then its port.
std::string BuildTunnelLoginPayload(const std::string& Host, uint16_t Port);

// A received record; Bytes points at the byte after its length field and holds Length bytes.
struct TunnelRecord {
    uint16_t Type = 0;
    const uint8_t* Bytes = nullptr;
    uint16_t Length = 0;

    const uint8_t* Payload() const { return Bytes + 12; }
    std::size_t PayloadLength() const { return Length - 12u; }
};

// Cuts the next record from Body at Pos and moves Pos past it. Returns false at the end of the
// body, and for a length outside 12..8192 or beyond the body, which ends the parse of that body.
bool NextTunnelRecord(const uint8_t* Body, std::size_t Size, std::size_t& Pos, TunnelRecord& Record);

struct TunnelSession {
    std::string Id;  // 32 lower-case hexadecimal digits
    std::string Host;
    uint16_t Port = 0;
};

// Reads a session-start record: four 32-bit values from offset 10 (the session id), a host with
// its 16-bit length and a port read least significant byte first. False when the record is too
// short to hold them, or when the host is no host name or address.
bool ReadTunnelSession(const TunnelRecord& Record, TunnelSession& Session);
// Whether Host may stand in a request line and a "host:" header: not empty, and only letters,
// digits, ".", "-", ":", "[" and "]" (names, IPv4 and bracketed IPv6 addresses).
bool IsTunnelSessionHost(const std::string& Host);
