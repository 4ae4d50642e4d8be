#pragma once

#include "common/ICQTypes.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the server's SNACs of a running session say, as plain values: the decoder
// (ServerMessageParser) makes them from bytes, the client acts on them. Texts are Windows-1251
// bytes; UINs are decimal text. The directory services' replies have records of their own
// (DirectoryRecords).

using TStringList = std::vector<std::string>;

// A file-transfer request that arrived through the server or over a direct connection.
struct TFTRequestRec {
    uint8_t ViaServer = 0;  // 1 through the server, 0 over a direct connection
    uint32_t Cookie1 = 0;
    uint32_t Cookie2 = 0;
    uint32_t UIN = 0;
    std::string Description;
    std::string FileName;
    uint32_t FileSize = 0;
    uint16_t MsgSeq = 0;
    uint16_t ListenPort = 0;  // 0 when the sender gave none
};

// ---- Messages and notices ----
struct TMessageRecord {
    std::string Msg;
    std::string UIN;
};
struct TUrlRecord {
    std::string Description;
    std::string URL;
    std::string UIN;
};
struct TWebPagerRecord {
    std::string PSender;
    std::string PEmail;
    std::string PSenderIP;
    std::string Msg;
};
struct TAutoMsgRecord {
    std::string UIN;
    uint16_t ID = 0;
    uint8_t RespStatus = 0;
    std::string Msg;
};
struct TFileRequestRecord {
    TFTRequestRec Request;
};
struct TContactListRequestRecord {
    std::string UIN;
    std::string Reason;
};
struct TContactsRecord {
    std::string UIN;
    TStringList Contacts;
};
struct TSmsReplyRecord {
    std::string Source;
    std::string SmsSender;
    std::string Time;
    std::string Text;
};
struct TPeerAckRecord {
    std::string UIN;
    uint16_t ID = 0;
    uint8_t AcceptType = 0;
    std::string AcceptMsg;
};
struct TServerAckRecord {
    std::string UIN;
    uint16_t ID = 0;
};
struct TOnlineNoticeRecord {
    std::string UIN;
    uint32_t Status = 0;
    uint16_t Port = 0;
    uint32_t InternalIP = 0;  // both addresses in wire byte order
    uint32_t ExternalIP = 0;
    QDateTime OnlineTime;
    uint16_t IdleTime = 0;
    uint32_t ICQVersion = 0;
    uint32_t MirandaVersion = 0;
    uint8_t ProtoVer = 0;
    std::string UserCaps;
    // The contact's direct-connection data, for the direct-connection manager.
    bool ExternalIPSeen = false;
    uint8_t ConnectionKind = 0;
    uint32_t DCCookie = 0;
};
struct TOfflineNoticeRecord {
    std::string UIN;
};
struct TMessageErrorRecord {
    uint16_t ErrorCode = 0;
};
struct TAddedYouRecord {
    std::string UIN;
};
struct TStoredMessageRecord {
    QDateTime DateTime;
    std::string Msg;
    std::string UIN;
};
struct TStoredUrlRecord {
    QDateTime DateTime;
    std::string Description;
    std::string URL;
    std::string UIN;
};
// The server has delivered every stored message; the client asks it to delete them.
struct TStoredMessagesEndRecord {};

// std::monostate: a SNAC that raises no event.
using TServerRecord =
    std::variant<std::monostate, TMessageRecord, TUrlRecord, TWebPagerRecord, TAutoMsgRecord, TFileRequestRecord,
                 TContactListRequestRecord, TContactsRecord, TSmsReplyRecord, TPeerAckRecord, TServerAckRecord,
                 TOnlineNoticeRecord, TOfflineNoticeRecord, TMessageErrorRecord, TAddedYouRecord,
                 TStoredMessageRecord, TStoredUrlRecord, TStoredMessagesEndRecord>;

// The acknowledgement a rendezvous message asks for, with what it copies from the message.
struct TPeerAckRequest {
    std::string CookieAndChannel;  // the first 10 data bytes of the message
    std::string UIN;
    std::string ExtensionHead;  // 47 bytes
    uint8_t Type = 0;
};

// One decoded SNAC: its record and, for some messages, the acknowledgement to send before or after
// the record's event. A SNAC that is ignored as a whole (malformed, unknown, not for this client)
// has neither, and `DropReason` says why.
struct TServerSnac {
    TServerRecord Record;
    std::optional<TPeerAckRequest> Ack;
    bool AckFirst = false;
    const char* DropReason = nullptr;
};
