#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A login server given as "HOST" or "HOST:PORT".
struct ServerAddress {
    std::string host;
    uint16_t port = 0;
};

// The port assumed when the text names none: the service's usual one.
inline constexpr uint16_t kDefaultServerPort = 5190;

// Reads "HOST[:PORT]": a non-empty host without blanks, and a decimal port from 1 to 65535.
// Anything else gives nothing.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);

std::string ServerAddressText(const ServerAddress& address);
