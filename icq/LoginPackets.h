#pragma once

#include "common/ICQTypes.h"
#include "wire/PacketBuffer.h"
#include "wire/ProtocolConstants.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builders of the packets from a closed connection to the online state, and the few session
// packets after it. Each leaves one complete FLAP frame in `buffer` (its length in Pos) and
// advances the session's FLAP counter `flapSeq` once.

// Combines the password with the service's fixed table; longer passwords cycle through it.
void ProtectPassword(std::string& password);

void BuildLoginPacket(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t uin, std::string_view password);
void BuildCookiePacket(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view cookie);
void BuildHelloPacket(TPacketBuffer& buffer, uint16_t& flapSeq);
void BuildEmptySignOnFrame(TPacketBuffer& buffer, uint16_t& flapSeq);
void BuildSignOffFrame(TPacketBuffer& buffer, uint16_t& flapSeq);
// An empty frame on the keep-alive channel: the server takes it and answers nothing.
void BuildKeepAliveFrame(TPacketBuffer& buffer, uint16_t& flapSeq);

// The set-up requests that carry nothing but their SNAC: one frame holding the header alone.
template <uint32_t Snac>
void BuildBareRequest(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSnac(buffer, flapSeq, Snac);
    EndFlap(buffer);
}

// Each bare request by name, in the order the set-up sends them.
inline constexpr auto& BuildRateRequest = BuildBareRequest<SnacRateRequest>;
inline constexpr auto& BuildOwnInfoRequest = BuildBareRequest<SnacOwnInfoRequest>;
inline constexpr auto& BuildLocationRightsRequest = BuildBareRequest<SnacLocationRightsRequest>;
inline constexpr auto& BuildBuddyRightsRequest = BuildBareRequest<SnacBuddyRightsRequest>;
inline constexpr auto& BuildMessageParamsRequest = BuildBareRequest<SnacMessageParamsRequest>;
inline constexpr auto& BuildPrivacyRightsRequest = BuildBareRequest<SnacPrivacyRightsRequest>;

void BuildFamilyVersions(TPacketBuffer& buffer, uint16_t& flapSeq);
void BuildRateAck(TPacketBuffer& buffer, uint16_t& flapSeq);
void BuildSetMessageParams(TPacketBuffer& buffer, uint16_t& flapSeq);
void BuildSetUserInfo(TPacketBuffer& buffer, uint16_t& flapSeq);
void BuildAddContact(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view uin);
void BuildVisibleList(TPacketBuffer& buffer, uint16_t& flapSeq, const std::vector<std::string>& uins);
void BuildInvisibleList(TPacketBuffer& buffer, uint16_t& flapSeq, const std::vector<std::string>& uins);
void BuildSetIdle(TPacketBuffer& buffer, uint16_t& flapSeq, bool idle);

// `localAddress` is in network byte order (as in in_addr.s_addr) and goes out byte for byte.
void BuildSetStatus(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t status, uint32_t localAddress,
                    TProxyType proxyType, uint32_t dcCookie, uint16_t port);
void BuildClientReady(TPacketBuffer& buffer, uint16_t& flapSeq);

// Also advances the information-request counter `metaSeq` once.
void BuildInfoRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t uin, uint16_t requestType,
                      uint16_t& metaSeq, const void* data, std::size_t count);
// Asks for the messages the server stored while `uin` was offline.
void BuildStoredMessagesRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t uin, uint16_t& metaSeq);
void BuildDeleteOfflineMessages(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t uin, uint16_t& metaSeq);
void BuildRegistrationRequest(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view password);
