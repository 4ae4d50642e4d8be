/*
 * Builds each outgoing login and set-up packet as one FLAP frame in a TPacketBuffer, through the
 * shared BeginFlap/BeginSnac/EndFlap writers. Nested values, such as the capability list, the
 * direct-connection block and the information or registration request, are first built in a
 * separate buffer, so their exact length is known when the enclosing TLV header is written.
 * Sign-on frames share one head holding the protocol version. Information requests also advance
 * the caller's metaSeq counter, which selects a special request id for the delete-offline sequence
 * number.
 */
#include "icq/LoginPackets.h"

#include "wire/InfoServiceNumbers.h"
#include "wire/PeerNumbers.h"
#include "wire/ProtocolConstants.h"
#include "wire/TextNumbers.h"

#include <algorithm>

namespace {

// FLAP 6, SNAC 10, TLV 4 and the request's own 10 bytes of header come before its data.
constexpr std::size_t InfoRequestOverhead = FlapHeaderSize + SnacHeaderSize + 4 + 10;
// The registration block holds 40 bytes before the password, 3 around it and 8 after it.
constexpr std::size_t RegistrationOverhead = FlapHeaderSize + SnacHeaderSize + 4 + 40 + 3 + 8;

// Every sign-on frame except BuildEmptySignOnFrame's starts with the 4-byte protocol version; the
// hello frame is this head alone.
void BeginSignOnFrame(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginFlap(buffer, FlapChannelSignOn, flapSeq);
    WriteIntBE(buffer, SignOnProtocolVersion, 4);
}

void WriteTlvBuffer(TPacketBuffer& buffer, uint16_t type, const TPacketBuffer& value)
{
    // Only the filled part of value (its Pos bytes) becomes the TLV's value, so its length is
    // exactly what was written into it.
    WriteTlvRaw(buffer, type, value.Pos, value.Data);
}

void BuildUinList(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t snac, const std::vector<std::string>& uins)
{
    // The UINs follow one another as byte texts with no count; an empty list gives a frame holding
    // the SNAC header alone.
    BeginSnac(buffer, flapSeq, snac);
    for (const std::string& uin : uins) {
        WriteByteText(buffer, uin);
    }
    EndFlap(buffer);
}

// Peers must learn how (or whether) they can reach us. Behind an HTTP proxy they cannot, so we
// say "firewalled" rather than leave the byte out and shift the rest of the block.
uint8_t DirectConnectionType(TProxyType proxyType)
{
    switch (proxyType) {
    case P_NONE:
        return DirectConnectionTypeDirect;
    case P_SOCKS4:
    case P_SOCKS5:
        return DirectConnectionTypeSocks;
    case P_HTTPS:
    case P_HTTP:
        break;
    }
    // Both proxy kinds that break out of the switch, and any value outside the enum, end up as
    // firewalled.
    return DirectConnectionTypeFirewalled;
}

}  // namespace

void ProtectPassword(std::string& password)
{
    // Each byte is XORed with the table byte at i modulo the table size, so applying this twice
    // gives back the plain password.
    for (std::size_t i = 0; i < password.size(); ++i) {
        const uint8_t key = PasswordTable[i % PasswordTable.size()];
        password[i] = static_cast<char>(static_cast<uint8_t>(password[i]) ^ key);
    }
}

void BuildLoginPacket(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t uin, std::string_view password)
{
    // The caller's password stays untouched; only the copy in the frame is protected.
    std::string protectedPassword(password);
    ProtectPassword(protectedPassword);

    BeginSignOnFrame(buffer, flapSeq);
    // The UIN goes out as text, not as a number.
    WriteTlvText(buffer, TlvUin, Int64ToText(uin));
    WriteTlvText(buffer, TlvPassword, protectedPassword);
    WriteTlvText(buffer, TlvClientIdText, ClientIdText);
    WriteTlvInt(buffer, TlvClientIdNumber, 2, ClientIdNumber);
    WriteTlvInt(buffer, TlvClientMajorVersion, 2, ClientMajorVersion);
    WriteTlvInt(buffer, TlvClientMinorVersion, 2, ClientMinorVersion);
    WriteTlvInt(buffer, TlvClientLesserVersion, 2, ClientLesserVersion);
    WriteTlvInt(buffer, TlvClientBuild, 2, ClientBuild);
    WriteTlvInt(buffer, TlvClientDistribution, 4, ClientDistribution);
    WriteTlvText(buffer, TlvClientLanguage, ClientLanguage);
    WriteTlvText(buffer, TlvClientCountry, ClientCountry);
    EndFlap(buffer);
}

void BuildCookiePacket(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view cookie)
{
    BeginSignOnFrame(buffer, flapSeq);
    WriteTlvText(buffer, TlvCookie, cookie);
    EndFlap(buffer);
}

void BuildHelloPacket(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSignOnFrame(buffer, flapSeq);
    EndFlap(buffer);
}

void BuildEmptySignOnFrame(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginFlap(buffer, FlapChannelSignOn, flapSeq);
    EndFlap(buffer);
}

void BuildSignOffFrame(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginFlap(buffer, FlapChannelSignOff, flapSeq);
    EndFlap(buffer);
}

void BuildKeepAliveFrame(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginFlap(buffer, FlapChannelKeepAlive, flapSeq);
    EndFlap(buffer);
}

void BuildFamilyVersions(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSnac(buffer, flapSeq, SnacFamilyVersions);
    for (const TFamilyVersion& family : ClientFamilies) {
        WriteIntBE(buffer, family.Family, 2);
        WriteIntBE(buffer, family.Version, 2);
    }
    EndFlap(buffer);
}

void BuildRateAck(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSnac(buffer, flapSeq, SnacRateAck);
    for (uint16_t rateClass : AcknowledgedRateClasses) {
        WriteIntBE(buffer, rateClass, 2);
    }
    EndFlap(buffer);
}

void BuildSetMessageParams(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSnac(buffer, flapSeq, SnacSetMessageParams);
    WriteIntBE(buffer, MessageParamsChannel, 4);
    WriteIntBE(buffer, MessageParamsFlags, 2);
    WriteIntBE(buffer, MaxMessageSize, 2);
    WriteIntBE(buffer, MaxSenderWarning, 2);
    WriteIntBE(buffer, MaxReceiverWarning, 2);
    WriteIntBE(buffer, MinMessageInterval, 4);
    EndFlap(buffer);
}

void BuildSetUserInfo(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    // Four capability blocks are concatenated here first, so the TLV length below covers all of
    // them.
    TPacketBuffer capabilities;
    for (TCapability capability : {CAP_AIM_ISICQ, CAP_AIM_SERVERRELAY, CAP_RTFMSGS, CAP_IS_2001}) {
        const auto bytes = CapabilityBytes(capability);
        WriteRaw(capabilities, bytes.data(), bytes.size());
    }
    BeginSnac(buffer, flapSeq, SnacSetUserInfo);
    WriteTlvBuffer(buffer, TlvCapabilities, capabilities);
    EndFlap(buffer);
}

void BuildAddContact(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view uin)
{
    BeginSnac(buffer, flapSeq, SnacAddContact);
    WriteByteText(buffer, uin);
    EndFlap(buffer);
}

void BuildVisibleList(TPacketBuffer& buffer, uint16_t& flapSeq, const std::vector<std::string>& uins)
{
    BuildUinList(buffer, flapSeq, SnacVisibleList, uins);
}

void BuildInvisibleList(TPacketBuffer& buffer, uint16_t& flapSeq, const std::vector<std::string>& uins)
{
    BuildUinList(buffer, flapSeq, SnacInvisibleList, uins);
}

void BuildSetIdle(TPacketBuffer& buffer, uint16_t& flapSeq, bool idle)
{
    BeginSnac(buffer, flapSeq, SnacSetIdle);
    // Idle sends AwayIdleSeconds; leaving idle sends zero.
    WriteIntBE(buffer, idle ? AwayIdleSeconds : 0, 4);
    EndFlap(buffer);
}

void BuildSetStatus(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t status, uint32_t localAddress,
                    TProxyType proxyType, uint32_t dcCookie, uint16_t port)
{
    // The direct-connection block: the local address byte for byte, the port widened to 4 bytes,
    // the connection type, the peer protocol version, the cookie, the web port, the feature word,
    // then three zero words and a zero half-word.
    TPacketBuffer block;
    WriteRaw(block, &localAddress, 4);
    WriteIntBE(block, port, 4);
    WriteIntBE(block, DirectConnectionType(proxyType), 1);
    WriteIntBE(block, PeerProtocolVersion, 2);
    WriteIntBE(block, dcCookie, 4);
    WriteIntBE(block, DirectConnectionWebPort, 4);
    WriteIntBE(block, DirectConnectionFeatures, 4);
    WriteIntBE(block, 0, 4);
    WriteIntBE(block, 0, 4);
    WriteIntBE(block, 0, 4);
    WriteIntBE(block, 0, 2);

    BeginSnac(buffer, flapSeq, SnacSetStatus);
    WriteTlvInt(buffer, TlvStatus, 4, status);
    WriteTlvInt(buffer, TlvStatusErrorCode, 2, 0);
    WriteTlvBuffer(buffer, TlvDirectConnection, block);
    EndFlap(buffer);
}

void BuildClientReady(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSnac(buffer, flapSeq, SnacClientReady);
    for (const TFamilyVersion& family : ClientFamilies) {
        WriteIntBE(buffer, family.Family, 2);
        WriteIntBE(buffer, family.Version, 2);
        // Each family takes 8 bytes: family, version, tool id and tool version; the location
        // family alone gets ToolIdLocation.
        WriteIntBE(buffer, family.Family == FamilyLocation ? ToolIdLocation : ToolId, 2);
        WriteIntBE(buffer, ToolVersion, 2);
    }
    EndFlap(buffer);
}

void BuildInfoRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t uin, uint16_t requestType,
                      uint16_t& metaSeq, const void* data, std::size_t count)
{
    // Cut the data to what the frame can carry, so the inner length stays true.
    count = std::min(count, PacketCapacity - InfoRequestOverhead);
    TPacketBuffer request;
    // The little-endian inner length counts the UIN, type and sequence (8 bytes) plus the data,
    // but not itself: an empty request gives 8 and a 10-byte TLV value.
    WriteIntLE(request, static_cast<uint32_t>(8 + count), 2);
    WriteIntLE(request, uin, 4);
    WriteIntLE(request, requestType, 2);
    WriteIntLE(request, metaSeq, 2);
    WriteRaw(request, data, count);

    // Only the request whose metaSeq equals DeleteOfflineMetaSeq carries DeleteOfflineRequestId;
    // every other request uses 0.
    BeginSnac(buffer, flapSeq, SnacInfoRequest, metaSeq == DeleteOfflineMetaSeq ? DeleteOfflineRequestId : 0);
    WriteTlvBuffer(buffer, TlvMetaData, request);
    EndFlap(buffer);
    // The counter advances after the frame is written, so this frame carries the old value; at
    // 65535 it wraps to 0.
    ++metaSeq;
}

void BuildStoredMessagesRequest(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t uin, uint16_t& metaSeq)
{
    BuildInfoRequest(buffer, flapSeq, uin, InfoRequestStoredMessages, metaSeq, nullptr, 0);
}

void BuildDeleteOfflineMessages(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t uin, uint16_t& metaSeq)
{
    BuildInfoRequest(buffer, flapSeq, uin, InfoRequestDeleteOffline, metaSeq, nullptr, 0);
}

void BuildRegistrationRequest(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view password)
{
    // Cut the password to what the frame can carry, so the block's own lengths stay true.
    password = password.substr(0, PacketCapacity - RegistrationOverhead);
    TPacketBuffer request;
    // The 40 bytes before the password are six 4-byte words (three holding the flags and cookie)
    // followed by four zero words.
    WriteIntBE(request, 0, 4);
    WriteIntBE(request, RegistrationFlags, 4);
    WriteIntBE(request, 0, 4);
    WriteIntBE(request, 0, 4);
    WriteIntBE(request, RegistrationCookie, 4);
    WriteIntBE(request, RegistrationCookie, 4);
    for (int i = 0; i < 4; ++i) {
        WriteIntBE(request, 0, 4);
    }
    WriteZText(request, password);
    // The 8 bytes after the password: the cookie again, a zero half-word and the tail word.
    WriteIntBE(request, RegistrationCookie, 4);
    WriteIntBE(request, 0, 2);
    WriteIntBE(request, RegistrationTail, 2);

    BeginSnac(buffer, flapSeq, SnacRegistrationRequest);
    WriteTlvBuffer(buffer, TlvMetaData, request);
    EndFlap(buffer);
}
