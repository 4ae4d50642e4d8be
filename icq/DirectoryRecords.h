#pragma once

#include "common/ICQTypes.h"
#include "icq/ServerRecords.h"  // TStringList
#include "icq/UserProfile.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What the replies of the directory services say, as plain values: their decoder (DirectoryReplies)
// makes them from bytes, TDirectoryServices acts on them. Texts are Windows-1251 bytes; UINs are
// decimal text.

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

// The seven full-information replies carry the echoed request sequence, by which the
// directory services find the UIN asked about.
struct TGeneralInfoRecord : TGeneralProfile<std::string> {
    uint16_t Seq = 0;
};
struct TWorkInfoRecord {
    uint16_t Seq = 0;
    std::string WCity, WState, WPhone, WFax, WAddress, WZip, WCountry, WCompany, WDepartment, WPosition, WOccupation,
        WHomePage;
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

// std::monostate: a reply that raises no event.
using TDirectoryRecord =
    std::variant<std::monostate, TGeneralInfoRecord, TWorkInfoRecord, TMoreInfoRecord, TAboutInfoRecord,
                 TMoreEmailsRecord, TInterestsRecord, TBackgroundRecord, TShortInfoRecord, TUserFoundRecord,
                 TUserNotFoundRecord, TSmsRefusedRecord, TSmsAckRecord, TInfoChangedRecord, TAuthorizationChangedRecord,
                 TUnregisterRecord, TServerListRecord, TAuthRequestRecord, TAuthResponseRecord, TListChangeRecord,
                 TNewUinRefusedRecord, TNewUinRecord>;

// One decoded reply: its record, or, for a reply that is ignored as a whole (malformed, unknown),
// none and the reason why.
struct TDirectoryReply {
    TDirectoryRecord Record;
    const char* DropReason = nullptr;
};
