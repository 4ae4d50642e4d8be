#pragma once

#include <cstdint>

// The numbers of the server-side information service (SNAC family 0x15: user information,
// searches, profile changes, SMS, unregistration, stored messages) and of the server-stored
// contact list (family 0x13). Each is named once, here.

// The TLV that carries an information request, its reply, and a registration request.
constexpr uint16_t TlvMetaData = 0x0001;

// The request types of an information request.
constexpr uint16_t InfoRequestStoredMessages = 0x003C;
constexpr uint16_t InfoRequestDeleteOffline = 0x003E;
constexpr uint16_t InfoRequestMeta = 0x07D0;
// A request with this counter goes out with this request id: the stored-messages delete does.
constexpr uint16_t DeleteOfflineMetaSeq = 2;
constexpr uint32_t DeleteOfflineRequestId = 0x00010002;

// Reply types of the information reply, read big-endian from their little-endian bytes.
constexpr uint16_t InfoReplyStoredMessage = 0x4100;
constexpr uint16_t InfoReplyStoredMessagesEnd = 0x4200;
constexpr uint16_t InfoReplyMeta = 0xDA07;

// The subtypes that name each meta request.
constexpr uint16_t MetaSetGeneralInfo = 0x03EA;
constexpr uint16_t MetaSetMoreInfo = 0x03FD;
constexpr uint16_t MetaSetAboutInfo = 0x0406;
constexpr uint16_t MetaSetPermissions = 0x0424;
constexpr uint16_t MetaSetPassword = 0x042E;
constexpr uint16_t MetaFullInfo = 0x04B2;
constexpr uint16_t MetaShortInfo = 0x04BA;
constexpr uint16_t MetaUnregister = 0x04C4;
constexpr uint16_t MetaSearchByName = 0x0515;
constexpr uint16_t MetaSearchByUin = 0x0569;
constexpr uint16_t MetaSearchByEmail = 0x0573;
constexpr uint16_t MetaSendSms = 0x1482;

// The subtypes of the meta replies, by their little-endian value.
constexpr uint16_t MetaReplySmsRefused = 0x0001;
constexpr uint16_t MetaReplyGeneralInfoSet = 0x0064;
constexpr uint16_t MetaReplyMoreInfoSet = 0x0078;
constexpr uint16_t MetaReplyAboutInfoSet = 0x0082;
constexpr uint16_t MetaReplySmsAck = 0x0096;
constexpr uint16_t MetaReplyPermissionsSet = 0x00A0;
constexpr uint16_t MetaReplyPasswordSet = 0x00AA;
constexpr uint16_t MetaReplyUnregister = 0x00B4;
constexpr uint16_t MetaReplyGeneralInfo = 0x00C8;
constexpr uint16_t MetaReplyWorkInfo = 0x00D2;
constexpr uint16_t MetaReplyMoreInfo = 0x00DC;
constexpr uint16_t MetaReplyAboutInfo = 0x00E6;
constexpr uint16_t MetaReplyMoreEmails = 0x00EB;
constexpr uint16_t MetaReplyInterests = 0x00F0;
constexpr uint16_t MetaReplyBackground = 0x00FA;
constexpr uint16_t MetaReplyShortInfo = 0x0104;
constexpr uint16_t MetaReplyUserFound = 0x01A4;
constexpr uint16_t MetaReplyLastUserFound = 0x01AE;
constexpr uint16_t MetaReplyRandomUserFound = 0x0366;

// The result byte that opens a meta reply.
constexpr uint8_t MetaSuccess = 0x0A;
constexpr uint8_t MetaUnregisterBadPassword = 0x14;

// The fields of a permissions change.
constexpr uint8_t AuthorizationNeeded = 0;
constexpr uint8_t AuthorizationFree = 1;
constexpr uint8_t DirectConnectionsFromAnyone = 1;

// The words 0001 and 0016 that open an SMS request, before its XML.
constexpr uint32_t SmsRequestHead = 0x00010016;

// The new-number registration request's fixed words around the password.
constexpr uint32_t RegistrationFlags = 0x28000300;
constexpr uint32_t RegistrationCookie = 0x9E270000;
constexpr uint16_t RegistrationTail = 0x0302;

// Item types and TLVs of the server-stored contact list.
constexpr uint16_t ServerListContact = 0;
constexpr uint16_t ServerListGroup = 1;
constexpr uint16_t ServerListPermit = 2;
constexpr uint16_t ServerListDeny = 3;
constexpr uint16_t ServerListIgnore = 14;
constexpr uint16_t ServerListAwaitingAuthorization = 0x0066;
constexpr uint16_t ServerListNickname = 0x0131;
constexpr uint16_t ServerListPhone = 0x013A;
