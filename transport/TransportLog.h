#pragma once

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <string>

// The transport's log: every connection opened, refused or accepted (address, port, proxy kind),
// the bytes each socket sends and receives, and every input dropped on the way. Off by default,
// warnings included; QT_LOGGING_RULES="parrox.transport=true" turns it on. Proxy passwords never
// reach it: the SOCKS5 authentication request is logged with the password masked, and so is the
// credential of every "Proxy-Authorization: Basic" line.
Q_DECLARE_LOGGING_CATEGORY(lcTransport)

// Bytes as the log shows them: hexadecimal with a blank between bytes, at most the first
// LoggedBytesShown of them and then the count of the rest.
constexpr std::size_t LoggedBytesShown = 256;
std::string LoggedBytes(const uint8_t* Bytes, std::size_t Count);
// Text with the credential of every "Proxy-Authorization: Basic" line (up to its line end)
// replaced by asterisks; the name of the header is matched without regard to case.
std::string MaskedProxyAuthorization(std::string Text);
