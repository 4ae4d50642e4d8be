#pragma once

#include "common/ICQTypes.h"
#include "icq/UserProfile.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the server's SNACs say, as plain values: the decoder
// (ServerMessageParser) makes them from bytes, the client acts on them. Texts are Windows-1251
// bytes; UINs are decimal text.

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

// One item of the server-stored contact list.
struct TSrvContactRec {
    uint32_t Key = 0;
    std::string Name;
    uint16_t ItemType = 0;
    uint16_t ItemId = 0;
    uint16_t GroupId = 0;
    std::string Phone;
    uint8_t Authorized = 1;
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

// ---- Replies of the other services ----
// The seven full-information replies carry the echoed request sequence; the client finds the UIN.
// The two profile parts name the country and the languages.
struct TGeneralInfoRecord : TGeneralProfile<std::string> {
    uint16_t Seq = 0;
};
struct TWorkInfoRecord {
    uint16_t Seq = 0;
    std::string WCity, WState, WPhone, WFax, WAddress, WZip, WCountry, WCompany, WDepartment, WPosition,
        WOccupation, WHomePage;
};
struct TMoreInfoRecord : TMoreProfile<std::string> {
    uint16_t Seq = 0;
};
struct TAboutInfoRecord {
    uint16_t Seq = 0;
    std::string About;
};
struct TMoreEmailsRecord {
    uint16_t Seq = 0;
    TStringList Emails;
};
struct TInterestsRecord {
    uint16_t Seq = 0;
    TStringList Interests;  // "name=text" lines
};
struct TBackgroundRecord {
    uint16_t Seq = 0;
    TStringList Pasts;
    TStringList Affiliations;
};
struct TShortInfoRecord {
    uint16_t Seq = 0;
    std::string NickName, FirstName, LastName, Email;
    bool UserFound = false;
    bool AuthRequired = false;
};
struct TUserFoundRecord {
    std::string UIN, Nick, FirstName, LastName, Email;
    uint16_t Status = 0;
    uint8_t Gender = 0;
    uint8_t Age = 0;
    bool SearchComplete = false;
    bool Authorize = false;
};
struct TUserNotFoundRecord {};
struct TSmsRefusedRecord {};
struct TSmsAckRecord {
    std::string Source, Network, MsgId;
    bool Deliverable = false;
};
struct TInfoChangedRecord {
    TInfoType InfoType = INFO_GENERAL;
    bool ChangedOk = false;
};
struct TAuthorizationChangedRecord {};
struct TUnregisterRecord {
    bool Ok = false;  // false: the password was wrong
};
struct TServerListRecord {
    std::vector<TSrvContactRec> Items;
};
struct TAuthRequestRecord {
    std::string UIN, Reason;
};
struct TAuthResponseRecord {
    std::string UIN;
    bool Granted = false;
    std::string Reason;
};
struct TListChangeRecord {
    uint16_t ErrorCode = 0;
};
struct TNewUinRefusedRecord {};
struct TNewUinRecord {
    std::string UIN;
};

// std::monostate: a SNAC that raises no event.
using TServerRecord =
    std::variant<std::monostate, TMessageRecord, TUrlRecord, TWebPagerRecord, TAutoMsgRecord, TFileRequestRecord,
                 TContactListRequestRecord, TContactsRecord, TSmsReplyRecord, TPeerAckRecord, TServerAckRecord,
                 TOnlineNoticeRecord, TOfflineNoticeRecord, TMessageErrorRecord, TAddedYouRecord,
                 TStoredMessageRecord, TStoredUrlRecord, TStoredMessagesEndRecord, TGeneralInfoRecord,
                 TWorkInfoRecord, TMoreInfoRecord, TAboutInfoRecord, TMoreEmailsRecord, TInterestsRecord,
                 TBackgroundRecord, TShortInfoRecord, TUserFoundRecord, TUserNotFoundRecord, TSmsRefusedRecord,
                 TSmsAckRecord, TInfoChangedRecord, TAuthorizationChangedRecord, TUnregisterRecord,
                 TServerListRecord, TAuthRequestRecord, TAuthResponseRecord, TListChangeRecord,
                 TNewUinRefusedRecord, TNewUinRecord>;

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
