#pragma once

#include "icq/UserProfile.h"
#include "wire/PacketBuffer.h"

#include <QDateTime>

#include <cstdint>
#include <string>
#include <string_view>

// Builders of the requests to the service's other services: user information, searches, profile
// changes, SMS, unregistration (server-side information requests, SNAC (15, 02)), and the
// server-stored contact list and authorisation (family 13). Each leaves one complete FLAP frame in
// `buffer` and advances the FLAP counter once; the information requests also advance `metaSeq`
// and go out with its value before the call, which the server echoes in its reply. Texts are
// Windows-1251 bytes as the service's information requests carry them, except where a builder
// says UTF-8.

// The own profile's two parts as SetGeneralInfo and SetMoreInfo send them: the country and the
// languages as codes of the user-information tables.
using TGeneralInfo = TGeneralProfile<uint16_t>;
using TMoreInfo = TMoreProfile<uint8_t>;

void BuildFullInfoRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                          uint32_t uin);
void BuildShortInfoRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                           uint32_t uin);
void BuildSearchByUin(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq, uint32_t uin);
void BuildSearchByEmail(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                        std::string_view email);
void BuildSearchByName(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                       std::string_view nick, std::string_view first, std::string_view last);
void BuildSetGeneralInfo(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                         const TGeneralInfo& info);
void BuildSetMoreInfo(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                      const TMoreInfo& info);
void BuildSetAboutInfo(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                       std::string_view about);
void BuildChangePassword(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                         std::string_view password);
// Whether others need this UIN's permission to add it to their lists.
void BuildSetAuthorization(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                           bool required);
void BuildUnregister(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                     std::string_view password);
// The message goes as UTF-8 inside the service's XML request, with the sending time in GMT.
void BuildSendSms(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t ownUin, uint16_t& metaSeq,
                  std::string_view destination, std::string_view text, const QDateTime& sentUtc);

// SNAC (13, 04): asks for the whole server-stored contact list.
void BuildServerListRequest(TPacketBuffer& buffer, uint16_t& flapSeq);
// SNAC (13, 18): asks `uin` for permission to add it; the reason goes as UTF-8.
void BuildAuthRequest(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view uin, std::string_view reason);
// SNAC (13, 1A): grants or refuses `uin` the permission it asked for.
void BuildAuthResponse(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view uin, bool grant,
                       std::string_view reason);
