#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The pieces of HTTP that the CONNECT handshake and the tunnel's requests share.

// Standard Base64 with "=" padding.
std::string Base64(const std::string& Bytes);
// "Proxy-Authorization: Basic " + Base64(User + ":" + Password), without a line end.
std::string ProxyAuthorizationLine(const std::string& User, const std::string& Password);
// Whether the Count bytes collected so far end with the empty line that closes a header.
bool HeaderEnded(const uint8_t* Bytes, std::size_t Count);
// The response header's first line, up to its first CR, LF or 0 byte, after its first space;
// empty when the line has no space. "HTTP/1.0 200 OK" gives "200 OK".
std::string StatusText(const uint8_t* Header, std::size_t Count);
// Whether a status text starts with a three-digit 2xx code.
bool StatusIsSuccess(const std::string& Status);
