/*
 * Turns "HOST" or "HOST:PORT" text into a ServerAddress and back. Parsing splits at the first
 * colon, checks the host, and reads a port only when a colon is present, using kDefaultServerPort
 * otherwise. ServerAddressText always writes the port, so its output parses back to the same
 * address.
 */
#include "bot/ServerAddress.h"

#include <algorithm>
#include <charconv>

namespace {
constexpr int kHighestPort = 65535;

bool IsPlainHost(std::string_view host)
{
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        // Bytes from 0x80 up pass, because the test on control bytes is made on the unsigned
        // value.
        return c == ' ' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}

std::optional<uint16_t> ParsePort(std::string_view digits)
{
    // The digits are checked first because from_chars would read a leading '-'. "0" and "65536"
    // fail the range test below, and a very long run of digits fails with from_chars' out-of-range
    // error.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > kHighestPort) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(port);
}
}  // namespace

std::optional<ServerAddress> ParseServerAddress(std::string_view text)
{
    const auto colon = text.find(':');
    const std::string_view host = text.substr(0, colon);
    if (!IsPlainHost(host)) {
        return std::nullopt;
    }
    // For example, "host" gets port 5190, while "host:" reaches ParsePort with nothing after the
    // colon and gives nothing.
    if (colon == std::string_view::npos) {
        return ServerAddress{std::string(host), kDefaultServerPort};
    }
    const auto port = ParsePort(text.substr(colon + 1));
    if (!port) {
        return std::nullopt;
    }
    return ServerAddress{std::string(host), *port};
}

std::string ServerAddressText(const ServerAddress& address)
{
    return address.host + ':' + std::to_string(address.port);
}
