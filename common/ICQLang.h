#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/ICQTypes.h"

// The engine's numbered error texts in five languages. Russian texts are Windows-1251 bytes,
// Hungarian, Norwegian and German ones Windows-1252 bytes; multi-line Russian texts break with
// LF CR. Numbers run from 1 to 25; any other number gives the empty text.

// The texts' numbers, for the code that picks a text and for the code that decides by one.
namespace ErrorTextNumber {
enum : int {
    PacketTooLong = 1,
    HttpProxyInitFailed = 2,
    MalformedPacket = 3,
    FileUserNotAdded = 4,
    MalformedLogin = 5,
    BadPassword = 6,
    TooOftenLogins = 7,
    UnknownPeerProxy = 8,
    ConnectionTimedOut = 9,
    SendFailed = 10,
    ResolveFailed = 11,
    ConnectFailed = 12,
    ReceiveFailed = 13,
    SocketNotCreated = 14,
    Socks4CannotConnect = 15,
    Socks5NoMethod = 16,
    Socks5AuthFailed = 17,
    Socks5CannotConnect = 18,
    HttpInvalidStatus = 19,
    HttpBufferOverflow = 20,
    AcceptFailed = 21,
    BindFailed = 22,
    ListenFailed = 23,
    DatabaseNotOpened = 24,
    DatVersionUnsupported = 25,
};
}  // namespace ErrorTextNumber

struct TErrorTextRecord {
    uint32_t Language;
    std::string (*Text)(int number);
};

// Indexed by TICQLangType.
extern const std::array<TErrorTextRecord, 5> ErrorTextTable;

// The text for a language and a number; a language value outside the table gives the empty text.
std::string ErrorText(TICQLangType language, int number);

// Texts outside the numbered table, in the same five languages and code pages.
// The HTTPS proxy's answer header did not end within its 8 KiB area.
std::string HttpHeaderTooLongText(TICQLangType language);
