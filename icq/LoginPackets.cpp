#include "icq/LoginPackets.h"

#include "wire/ProtocolConstants.h"
#include "wire/TextNumbers.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint8_t, 16> PasswordTable = {0xF3, 0x26, 0x81, 0xC4, 0x39, 0x86, 0xDB, 0x92,
                                                   0x71, 0xA3, 0xB9, 0xE6, 0x53, 0x7A, 0x95, 0x7C};

struct FamilyVersion {
    uint16_t Family;
    uint16_t Version;
};

// The families this client speaks, in the order it announces them and declares itself ready.
constexpr std::array<FamilyVersion, 10> Families = {{{0x0001, 3}, {0x0013, 2}, {0x0002, 1}, {0x0003, 1},
                                                     {0x0015, 1}, {0x0004, 1}, {0x0006, 1}, {0x0009, 1},
                                                     {0x000A, 1}, {0x000B, 1}}};

constexpr uint16_t TlvUin = 0x0001;
constexpr uint16_t TlvPassword = 0x0002;
constexpr uint16_t TlvClientIdText = 0x0003;
constexpr uint16_t TlvCookie = 0x0006;
constexpr uint16_t TlvStatus = 0x0006;
constexpr uint16_t TlvStatusErrorCode = 0x0008;
constexpr uint16_t TlvDirectConnection = 0x000C;
constexpr uint16_t TlvMetaData = 0x0001;
constexpr uint32_t DeleteOfflineRequestId = 0x00010002;
constexpr uint16_t DeleteOfflineMetaSeq = 2;

// FLAP 6, SNAC 10, TLV 4 and the request's own 10 bytes of header come before its data.
constexpr std::size_t InfoRequestOverhead = FlapHeaderSize + SnacHeaderSize + 4 + 10;
// The registration block holds 40 bytes before the password, 3 around it and 8 after it.
constexpr std::size_t RegistrationOverhead = FlapHeaderSize + SnacHeaderSize + 4 + 40 + 3 + 8;

void BeginSignOnFrame(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginFlap(buffer, FlapChannelSignOn, flapSeq);
    WriteIntBE(buffer, SignOnProtocolVersion, 4);
}

void BeginSnac(TPacketBuffer& buffer, uint16_t& flapSeq, uint16_t family, uint16_t subType,
               uint32_t requestId = 0)
{
    BeginFlap(buffer, FlapChannelSnac, flapSeq);
    WriteSnacHeader(buffer, family, subType, 0, requestId);
}

void BuildBareSnac(TPacketBuffer& buffer, uint16_t& flapSeq, uint16_t family, uint16_t subType)
{
    BeginSnac(buffer, flapSeq, family, subType);
    EndFlap(buffer);
}

void WriteTlvBuffer(TPacketBuffer& buffer, uint16_t type, const TPacketBuffer& value)
{
    WriteTlvRaw(buffer, type, value.Pos, value.Data);
}

void BuildUinList(TPacketBuffer& buffer, uint16_t& flapSeq, uint16_t subType,
                  const std::vector<std::string>& uins)
{
    BeginSnac(buffer, flapSeq, 0x0009, subType);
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
    return DirectConnectionTypeFirewalled;
}

}  // namespace

void ProtectPassword(std::string& password)
{
    for (std::size_t i = 0; i < password.size(); ++i) {
        const uint8_t key = PasswordTable[i % PasswordTable.size()];
        password[i] = static_cast<char>(static_cast<uint8_t>(password[i]) ^ key);
    }
}

void BuildLoginPacket(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t uin, std::string_view password)
{
    std::string protectedPassword(password);
    ProtectPassword(protectedPassword);

    BeginSignOnFrame(buffer, flapSeq);
    WriteTlvText(buffer, TlvUin, Int64ToText(uin));
    WriteTlvText(buffer, TlvPassword, protectedPassword);
    WriteTlvText(buffer, TlvClientIdText, ClientIdText);
    WriteTlvInt(buffer, 0x0016, 2, ClientIdNumber);
    WriteTlvInt(buffer, 0x0017, 2, ClientMajorVersion);
    WriteTlvInt(buffer, 0x0018, 2, ClientMinorVersion);
    WriteTlvInt(buffer, 0x0019, 2, ClientLesserVersion);
    WriteTlvInt(buffer, 0x001A, 2, ClientBuild);
    WriteTlvInt(buffer, 0x0014, 4, ClientDistribution);
    WriteTlvText(buffer, 0x000F, ClientLanguage);
    WriteTlvText(buffer, 0x000E, ClientCountry);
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

void BuildFamilyVersions(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSnac(buffer, flapSeq, 0x0001, 0x0017);
    for (const FamilyVersion& family : Families) {
        WriteIntBE(buffer, family.Family, 2);
        WriteIntBE(buffer, family.Version, 2);
    }
    EndFlap(buffer);
}

void BuildRateRequest(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BuildBareSnac(buffer, flapSeq, 0x0001, 0x0006);
}

void BuildRateAck(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSnac(buffer, flapSeq, 0x0001, 0x0008);
    for (uint16_t rateClass : AcknowledgedRateClasses) {
        WriteIntBE(buffer, rateClass, 2);
    }
    EndFlap(buffer);
}

void BuildOwnInfoRequest(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BuildBareSnac(buffer, flapSeq, 0x0001, 0x000E);
}

void BuildLocationRightsRequest(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BuildBareSnac(buffer, flapSeq, 0x0002, 0x0002);
}

void BuildBuddyRightsRequest(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BuildBareSnac(buffer, flapSeq, 0x0003, 0x0002);
}

void BuildMessageParamsRequest(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BuildBareSnac(buffer, flapSeq, 0x0004, 0x0004);
}

void BuildPrivacyRightsRequest(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BuildBareSnac(buffer, flapSeq, 0x0009, 0x0002);
}

void BuildSetMessageParams(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSnac(buffer, flapSeq, 0x0004, 0x0002);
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
    TPacketBuffer capabilities;
    for (TCapability capability : {CAP_AIM_ISICQ, CAP_AIM_SERVERRELAY, CAP_RTFMSGS, CAP_IS_2001}) {
        const auto bytes = CapabilityBytes(capability);
        WriteRaw(capabilities, bytes.data(), bytes.size());
    }
    BeginSnac(buffer, flapSeq, 0x0002, 0x0004);
    WriteTlvBuffer(buffer, TlvCapabilities, capabilities);
    EndFlap(buffer);
}

void BuildAddContact(TPacketBuffer& buffer, uint16_t& flapSeq, std::string_view uin)
{
    BeginSnac(buffer, flapSeq, 0x0003, 0x0004);
    WriteByteText(buffer, uin);
    EndFlap(buffer);
}

void BuildVisibleList(TPacketBuffer& buffer, uint16_t& flapSeq, const std::vector<std::string>& uins)
{
    BuildUinList(buffer, flapSeq, 0x0005, uins);
}

void BuildInvisibleList(TPacketBuffer& buffer, uint16_t& flapSeq, const std::vector<std::string>& uins)
{
    BuildUinList(buffer, flapSeq, 0x0007, uins);
}

void BuildSetIdle(TPacketBuffer& buffer, uint16_t& flapSeq, bool idle)
{
    BeginSnac(buffer, flapSeq, 0x0001, 0x0011);
    WriteIntBE(buffer, idle ? AwayIdleSeconds : 0, 4);
    EndFlap(buffer);
}

void BuildSetStatus(TPacketBuffer& buffer, uint16_t& flapSeq, uint32_t status, uint32_t localAddress,
                    TProxyType proxyType, uint32_t dcCookie, uint16_t port)
{
    TPacketBuffer block;
    WriteRaw(block, &localAddress, 4);
    WriteIntBE(block, port, 4);
    WriteIntBE(block, DirectConnectionType(proxyType), 1);
    WriteIntBE(block, PeerProtocolVersion, 2);
    WriteIntBE(block, dcCookie, 4);
    WriteIntBE(block, 0, 2);
    WriteIntBE(block, 0x50, 2);
    WriteIntBE(block, 0, 2);
    WriteIntBE(block, 3, 2);
    WriteIntBE(block, 0, 4);
    WriteIntBE(block, 0, 4);
    WriteIntBE(block, 0, 4);
    WriteIntBE(block, 0, 2);

    BeginSnac(buffer, flapSeq, 0x0001, 0x001E);
    WriteTlvInt(buffer, TlvStatus, 4, status);
    WriteTlvInt(buffer, TlvStatusErrorCode, 2, 0);
    WriteTlvBuffer(buffer, TlvDirectConnection, block);
    EndFlap(buffer);
}

void BuildClientReady(TPacketBuffer& buffer, uint16_t& flapSeq)
{
    BeginSnac(buffer, flapSeq, 0x0001, 0x0002);
    for (const FamilyVersion& family : Families) {
        WriteIntBE(buffer, family.Family, 2);
        WriteIntBE(buffer, family.Version, 2);
        WriteIntBE(buffer, family.Family == 0x0002 ? ToolIdLocation : ToolId, 2);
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
    WriteIntLE(request, static_cast<uint32_t>(8 + count), 2);
    WriteIntLE(request, uin, 4);
    WriteIntLE(request, requestType, 2);
    WriteIntLE(request, metaSeq, 2);
    WriteRaw(request, data, count);

    BeginSnac(buffer, flapSeq, 0x0015, 0x0002, metaSeq == DeleteOfflineMetaSeq ? DeleteOfflineRequestId : 0);
    WriteTlvBuffer(buffer, TlvMetaData, request);
    EndFlap(buffer);
    ++metaSeq;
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
    WriteIntBE(request, 0x00000000, 4);
    WriteIntBE(request, 0x28000300, 4);
    WriteIntBE(request, 0x00000000, 4);
    WriteIntBE(request, 0x00000000, 4);
    WriteIntBE(request, 0x9E270000, 4);
    WriteIntBE(request, 0x9E270000, 4);
    for (int i = 0; i < 4; ++i) {
        WriteIntBE(request, 0, 4);
    }
    WriteZText(request, password);
    WriteIntBE(request, 0x9E270000, 4);
    WriteIntBE(request, 0x0000, 2);
    WriteIntBE(request, 0x0302, 2);

    BeginSnac(buffer, flapSeq, 0x0017, 0x0004);
    WriteTlvBuffer(buffer, TlvMetaData, request);
    EndFlap(buffer);
}
