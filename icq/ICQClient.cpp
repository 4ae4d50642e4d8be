/*
 * Runs one ICQ session from sign-on to its end. SignOn resets the session state, arms the
 * time-outs and opens the connection, and HandleFrame then sorts incoming frames by FLAP channel.
 * The login server's reply sends the client to a service address with a cookie. There the SNAC
 * handshake runs (families, MOTD, rates, session parameters, privacy rights) and ends in
 * FinishSetup, which announces the contact list and status and sets LoggedIn. Every outgoing frame
 * goes through SendPacket and so through the rate limiter, and each one sent restarts the
 * keep-alive. Every way a session ends leads into HandleConnectFailed.
 */
#include "icq/ICQClient.h"

#include "common/ICQLang.h"
#include "direct/DirectControl.h"
#include "direct/PeerPackets.h"
#include "icq/DirectPacketHandler.h"
#include "icq/DirectoryReplies.h"
#include "icq/DirectoryServices.h"
#include "icq/ICQNet.h"
#include "icq/IcqLog.h"
#include "icq/LoginPackets.h"
#include "icq/MessagePackets.h"
#include "icq/MyTimer.h"
#include "icq/RateInfo.h"
#include "icq/RateLimiter.h"
#include "icq/ServerMessageParser.h"
#include "transport/ListenPorts.h"
#include "wire/PacketBuffer.h"
#include "wire/PeerNumbers.h"
#include "wire/ProtocolConstants.h"
#include "wire/TextNumbers.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>

namespace {

std::string DottedAddress(uint32_t WireOrder)
{
    return std::to_string(WireOrder & 0xFF) + "." + std::to_string(WireOrder >> 8 & 0xFF) + "." +
           std::to_string(WireOrder >> 16 & 0xFF) + "." + std::to_string(WireOrder >> 24 & 0xFF);
}

// Draws uniformly from 0 to Limit - 1 with one generator, seeded once from random_device and
// shared by every client in the process.
uint32_t RandomBelow(uint32_t Limit)
{
    static std::mt19937 Generator{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(0, Limit - 1)(Generator);
}

}  // namespace

TICQClient::TICQClient()
    : Net(std::make_unique<TICQNet>()),
      Directory(std::make_unique<TDirectoryServices>(*this)),
      Rates(std::make_unique<TRateLimiter>()),
      Timer(std::make_unique<TMyTimer>()),
      SignOnTimer(std::make_unique<TMyTimer>())
{
    // The default range applies to the global port range, which the PortRange accessors below also
    // read and change.
    SetPortRange(3000, 50000);
    // A protocol error is remembered so that the connect error that follows reports END_PROTOCOL.
    // The exchange in OnNetConnectError puts it back to END_CONNECTION_LOST for the next failure.
    Net->OnNetError = [this](TICQNet*, TErrorType Type, std::string Text, int Number) {
        NetFailure = Type == ERR_PROTOCOL ? END_PROTOCOL : END_CONNECTION_LOST;
        RelayError(Type, Text, Number);
    };
    Net->OnFrame = [this](const TFlapHeader& Header, const uint8_t* Data) { HandleFrame(Header, Data); };
    Net->OnNetDisconnect = [this](TICQNet*) { HandleNetDisconnect(); };
    Net->OnNetConnectError = [this](TICQNet*) { HandleConnectFailed(std::exchange(NetFailure, END_CONNECTION_LOST)); };
    // Only outgoing frames restart the countdown, so a keep-alive goes out only after
    // KeepAliveSeconds with nothing sent.
    Net->OnFrameDump = [this](TICQNet*, const void* Buffer, uint32_t Length, bool Incoming) {
        if (!Incoming)
            RestartKeepAlive();
        HandleFrameDump(Buffer, Length, Incoming);
    };
    // A frame the limiter held back gets the current sequence number only now, when it really goes
    // out; it matches the number SendPacket handed back.
    Rates->OnRelease = [this](std::string& Frame) {
        RenumberFlap(std::span(reinterpret_cast<uint8_t*>(Frame.data()), Frame.size()), FlapSeq);
        Net->SendFrame(Frame.data(), Frame.size());
    };
    // Single shot, because RestartKeepAlive starts it again after each frame sent instead of
    // letting it tick.
    KeepAliveTimer.setSingleShot(true);
    QObject::connect(&KeepAliveTimer, &QTimer::timeout, [this] { SendKeepAlive(); });
    // The connection time-out and the sign-on limit end the attempt the same way, through
    // HandleTimeout.
    Timer->SetOnTimer([this](TMyTimer*) { HandleTimeout(); });
    Timer->SetEnabled(false);
    SignOnTimer->SetOnTimer([this](TMyTimer*) { HandleTimeout(); });
    SignOnTimer->SetEnabled(false);
    // The first FLAP sequence number of the client is random below this bound; the builders
    // advance it from there.
    FlapSeq = static_cast<uint16_t>(RandomBelow(43690));
}

// The direct-connection manager goes first. The connection's callbacks are cleared before it is
// destroyed, so tearing it down cannot call back into this client.
TICQClient::~TICQClient()
{
    DirectControl.reset();
    Net->OnNetConnectError = nullptr;
    Net->OnNetDisconnect = nullptr;
    Net->OnNetError = nullptr;
    Net.reset();
    Timer->SetOnTimer(nullptr);
    SignOnTimer->SetOnTimer(nullptr);
}

// These accessors read and write the global range; setting one end keeps the other as it is.
uint16_t TICQClient::PortRangeFirst()
{
    return ::PortRangeFirst();
}

void TICQClient::SetPortRangeFirst(uint16_t Port)
{
    SetPortRange(Port, ::PortRangeLast());
}

uint16_t TICQClient::PortRangeLast()
{
    return ::PortRangeLast();
}

void TICQClient::SetPortRangeLast(uint16_t Port)
{
    SetPortRange(::PortRangeFirst(), Port);
}

// Set on the connection at once as well, so errors it reports before the next CopySettings use the
// new language too.
void TICQClient::SetErrorLanguage(TICQLangType Language)
{
    FErrorLanguage = Language;
    Net->ErrorLanguage = Language;
}

uint64_t TICQClient::RateLimitDrops() const
{
    return Rates->Dropped();
}

void TICQClient::SignOn(uint32_t NewStatus, bool Birthday)
{
    // Frames the limiter still holds from the previous session are not sent on the new one.
    Rates->Stop();
    MetaSeq = 2;
    // With no cookie and FirstConnection set, the first hello is answered with UIN and password.
    Cookie.clear();
    FirstConnection = true;
    Status = Birthday ? (NewStatus | StatusFlagBirthday) : NewStatus;
    LoggedIn = false;
    Directory->CancelRegistration();
    // The manager is built before the connection opens, so FinishSetup can announce its port and
    // address.
    RenewDirectControl();
    CopySettings();
    // A new login gets its whole allowance, even while the previous login's time-out still runs.
    Timer->SetEnabled(false);
    // Seconds become milliseconds: a ConnectionTimeout of 30 gives 30000. A zero leaves the timer
    // off.
    Timer->SetInterval(uint32_t{ConnectionTimeout} * 1000);
    Timer->SetEnabled(ConnectionTimeout != 0);
    SignOnTimer->SetEnabled(false);
    SignOnTimer->SetInterval(uint32_t{SignOnLimit} * 1000);
    SignOnTimer->SetEnabled(SignOnLimit != 0);
    // The keep-alive only starts again once FinishSetup has set LoggedIn.
    KeepAliveTimer.stop();
    Net->OpenConnection();
}

void TICQClient::SendText(uint32_t ToUIN, const std::string& Msg)
{
    // Outside a session the message is only logged; no error event is raised.
    if (!LoggedIn) {
        qCWarning(lcIcq, "a message to %u dropped: not signed on", ToUIN);
        return;
    }
    TPacketBuffer Packet;
    BuildTextMessage(Packet, 0, NewMessageCookieLow(), FlapSeq, Msg, ToUIN);
    // The contact goes with the frame to the rate limiter.
    SendPacket(Packet, ToUIN);
}

void TICQClient::RequestStoredMessages()
{
    if (!LoggedIn) {
        qCWarning(lcIcq, "the request for stored messages dropped: not signed on");
        return;
    }
    TPacketBuffer Request;
    // The reply's end record leads to DeleteStoredMessages, which asks the server to drop them.
    BuildStoredMessagesRequest(Request, FlapSeq, UIN, MetaSeq);
    SendPacket(Request);
}

// This and the directory calls below only forward. TDirectoryServices checks the login itself and
// keeps the bookkeeping for the replies.
void TICQClient::RequestInfo(uint32_t ToUIN)
{
    Directory->RequestInfo(ToUIN);
}

void TICQClient::RequestInfoShort(uint32_t ToUIN)
{
    Directory->RequestInfoShort(ToUIN);
}

void TICQClient::SearchByUIN(uint32_t ToUIN)
{
    Directory->SearchByUIN(ToUIN);
}

void TICQClient::SearchByEmail(const std::string& Email)
{
    Directory->SearchByEmail(Email);
}

void TICQClient::SearchByName(const std::string& Nick, const std::string& First, const std::string& Last)
{
    Directory->SearchByName(Nick, First, Last);
}

void TICQClient::RequestContactList()
{
    Directory->RequestContactList();
}

void TICQClient::SendAuthRequest(uint32_t ToUIN, const std::string& Reason)
{
    Directory->SendAuthRequest(ToUIN, Reason);
}

void TICQClient::SendAuthResponse(uint32_t ToUIN, bool Grant, const std::string& Reason)
{
    Directory->SendAuthResponse(ToUIN, Grant, Reason);
}

void TICQClient::SendSMS(const std::string& Destination, const std::string& Text)
{
    Directory->SendSMS(Destination, Text);
}

void TICQClient::SetGeneralInfo(const TGeneralInfo& Info)
{
    Directory->SetGeneralInfo(Info);
}

void TICQClient::SetMoreInfo(const TMoreInfo& Info)
{
    Directory->SetMoreInfo(Info);
}

void TICQClient::SetAboutInfo(const std::string& About)
{
    Directory->SetAboutInfo(About);
}

void TICQClient::ChangePassword(const std::string& NewPassword)
{
    Directory->ChangePassword(NewPassword);
}

void TICQClient::SetAuthorizationRequired(bool Required)
{
    Directory->SetAuthorizationRequired(Required);
}

void TICQClient::Unregister(const std::string& OwnPassword)
{
    Directory->Unregister(OwnPassword);
}

void TICQClient::RegisterNewUIN(const std::string& NewPassword)
{
    Directory->RegisterNewUIN(NewPassword);
}

// Runs on each SignOn and again in Redirect, so the service connection starts from the same proxy
// settings before Host and Port are replaced.
void TICQClient::CopySettings()
{
    Net->Host = ICQServer;
    Net->GatewayHost = ICQServerViaHTTP;
    Net->Port = ICQPort;
    Net->ProxyType = ProxyType;
    Net->ProxyHost = ProxyHost;
    Net->ProxyPort = ProxyPort;
    Net->ProxyUserID = ProxyUserID;
    Net->ProxyAuth = ProxyAuth;
    Net->ProxyPass = ProxyPass;
    Net->ProxyResolve = ProxyResolve;
    Net->ErrorLanguage = FErrorLanguage;
    Net->DeadPeerLimit = std::chrono::seconds(DeadPeerSeconds);
}

void TICQClient::SendPacket(const TPacketBuffer& Packet, uint32_t Contact)
{
    // A frame counts as SNAC only if it holds both headers and its channel byte (the second byte)
    // names the SNAC channel. Frames on other channels, and every frame while the limiter is
    // inactive, go straight out.
    const bool IsSnac = Packet.Pos >= FlapHeaderSize + SnacHeaderSize && Packet.Data[1] == FlapChannelSnac;
    if (!Rates->Active() || !IsSnac) {
        Net->SendFrame(Packet.Data, Packet.Pos);
        return;
    }
    // The frame gives its sequence number back and takes the next one when it goes out, so the
    // numbers stay in order on the wire however long it waits.
    FlapSeq = FlapSequence(std::span(Packet.Data, Packet.Pos));
    // The contact is handed on with the frame; 0 is the default for frames that belong to no
    // contact.
    Rates->Send(std::string(reinterpret_cast<const char*>(Packet.Data), Packet.Pos), Contact);
}

void TICQClient::StartRateLimits(const uint8_t* Data, uint16_t Length)
{
    const TRateInfo Info = DecodeRateInfo(Data, Length);
    // The limiter is started even when decoding failed; as the log line says, nothing is limited
    // then.
    if (Info.DropReason)
        qCWarning(lcIcq, "rate information not understood, nothing is limited: %s", Info.DropReason);
    Rates->Start(Info);
}

void TICQClient::ChangeRateLimits(const uint8_t* Data, uint16_t Length)
{
    const TRateChange Change = DecodeRateChange(Data, Length);
    // An undecodable change leaves the limiter's classes as they were.
    if (Change.DropReason) {
        qCDebug(lcIcq, "rate change ignored: %s", Change.DropReason);
        return;
    }
    qCDebug(lcIcq, "rate change %u of class %u: level %u", unsigned{Change.Code}, unsigned{Change.Class.Id},
            Change.Class.CurrentLevel);
    Rates->Change(Change.Class);
}

void TICQClient::ReportError(TErrorType ErrorType, int TextNumber)
{
    // Turns a text number into the message in the chosen error language and reports it under that
    // number.
    RelayError(ErrorType, ErrorText(FErrorLanguage, TextNumber), TextNumber);
}

void TICQClient::HandleFrame(const TFlapHeader& Header, const uint8_t* Data)
{
    switch (Header.Channel) {
    case FlapChannelSignOn:
        HandleHello(Header.Length);
        break;
    case FlapChannelSnac:
        HandleSnac(Data, Header.Length);
        break;
    case FlapChannelSignOff:
        // Outside a session and outside a registration, a sign-off frame is the login server's
        // reply with the cookie. Otherwise the server is ending the session.
        if (LoggedIn || Directory->Registering())
            HandleServerDisconnect(Data, Header.Length);
        else
            HandleLoginReply(Data, Header.Length);
        break;
    default:
        qCWarning(lcIcq, "a frame of %u bytes on FLAP channel %u ignored", unsigned{Header.Length},
                  unsigned{Header.Channel});
        break;
    }
}

void TICQClient::HandleHello(uint16_t Length)
{
    // A sign-on frame of another length is no hello. FirstConnection is still cleared, so a later
    // hello on this sign-on is answered with the cookie packet.
    if (Length != HelloLength) {
        qCWarning(lcIcq, "a sign-on frame of %u bytes, which is no hello, ignored", unsigned{Length});
        FirstConnection = false;
        return;
    }
    // During a registration the hello is answered with the registration request and no login
    // follows.
    if (Directory->Registering())
        return Directory->SendRegistrationRequest();
    TPacketBuffer Packet;
    // The first hello of a sign-on is answered with UIN and password. The hello of the redirected
    // connection is answered with the cookie from the login reply.
    if (FirstConnection)
        BuildLoginPacket(Packet, FlapSeq, UIN, Password);
    else
        BuildCookiePacket(Packet, FlapSeq, Cookie);
    FirstConnection = false;
    SendPacket(Packet);
}

void TICQClient::HandleLoginReply(const uint8_t* Data, uint16_t Length)
{
    // The TLVs must come in this order: UIN, then one of error URL, error code or service address,
    // then the cookie. Any other order is treated as a malformed reply.
    TPacketBuffer Packet(Data, Length);
    uint16_t Type = 0;
    ReadTlvText(Packet, Type);
    if (Type != TlvUin)
        return FailMalformedLogin();
    const std::string Address = ReadTlvText(Packet, Type);
    // An error URL with no code is taken as a wrong password.
    if (Type == TlvErrorUrl)
        return FailLogin(ErrorTextNumber::BadPassword, END_LOGIN_REFUSED);
    if (Type == TlvLoginErrorCode)
        return FailLogin(LoginRefusalText(Address), LoginRefusalEnd(Address));
    if (Type != TlvServiceAddress)
        return FailMalformedLogin();
    Cookie = ReadTlvText(Packet, Type);
    if (Type != TlvCookie)
        return FailMalformedLogin();
    // For example "server:5190" followed by a cookie leads to the service connection on port 5190.
    Redirect(Address);
}

// Today's servers refuse a wrong password with TLV 8 carrying an error code; only the rate-limit
// codes mean that logins came too often.
int TICQClient::LoginRefusalText(const std::string& CodeBytes)
{
    // The code is big-endian in the first two bytes: 0x01 0x02 gives 0x0102. Fewer bytes count as
    // a wrong password.
    if (CodeBytes.size() < 2)
        return ErrorTextNumber::BadPassword;
    const uint16_t Code = static_cast<uint16_t>(static_cast<uint8_t>(CodeBytes[0]) << 8 |
                                                static_cast<uint8_t>(CodeBytes[1]));
    return Code == LoginErrorRateLimit || Code == LoginErrorRateLimitReconnect ? ErrorTextNumber::TooOftenLogins
                                                                                : ErrorTextNumber::BadPassword;
}

TSessionEnd TICQClient::LoginRefusalEnd(const std::string& CodeBytes)
{
    // Derived from the text number, so the reported message and the session end always agree.
    return LoginRefusalText(CodeBytes) == ErrorTextNumber::TooOftenLogins ? END_RATE_LIMITED : END_LOGIN_REFUSED;
}

void TICQClient::FailLogin(int TextNumber, TSessionEnd Reason)
{
    // The same order as in FailMalformedLogin: the connection is released before the events.
    Net->ReleaseSockets();
    ReportError(ERR_LOGIN, TextNumber);
    HandleConnectFailed(Reason);
}

// The connection goes before the events, so that a handler that signs on again keeps its new one.
void TICQClient::FailMalformedLogin()
{
    Net->ReleaseSockets();
    ReportError(ERR_PROTOCOL, ErrorTextNumber::MalformedLogin);
    HandleConnectFailed(END_PROTOCOL);
}

void TICQClient::Redirect(const std::string& Address)
{
    TPacketBuffer Packet;
    // The login server is told goodbye before its socket goes.
    BuildSignOffFrame(Packet, FlapSeq);
    SendPacket(Packet);
    // Leaving the login server is no loss of the session: no event, but the time-out ends here.
    Net->ReleaseSockets();
    // SignOnTimer keeps running, so the whole sign-on, both connections included, stays bounded by
    // SignOnLimit.
    Timer->SetEnabled(false);
    CopySettings();
    // The host and port are split at the first colon. "server:5190" gives host "server" and port
    // 5190, and "server:70000" keeps the low 16 bits, 4464.
    const size_t Colon = Address.find(':');
    Net->Host = Address.substr(0, Colon);
    const std::string PortText = Colon == std::string::npos ? std::string() : Address.substr(Colon + 1);
    Net->Port = static_cast<uint16_t>(TextToInt64(PortText) & 0xFFFF);
    // No colon, or port text that gives 0, ends the attempt as a protocol failure. The sockets are
    // already released at this point.
    if (Net->Port == 0) {
        ReportError(ERR_PROTOCOL, ErrorTextNumber::MalformedLogin);
        HandleConnectFailed(END_PROTOCOL);
        return;
    }
    Net->OpenConnection();
}

void TICQClient::HandleSnac(const uint8_t* Data, uint16_t Length)
{
    TPacketBuffer Packet(Data, Length);
    const TSnacHeader Snac = ReadSnacHeader(Packet);
    // The handshake is driven step by step: the families are answered with versions, the MOTD with
    // the rate request, and the rates start the limiter and send the session parameters.
    switch (SnacId(Snac.Family, Snac.SubType)) {
    case SnacServerFamilies:
        BuildFamilyVersions(Packet, FlapSeq);
        SendPacket(Packet);
        break;
    case SnacServerMotd:
        BuildRateRequest(Packet, FlapSeq);
        SendPacket(Packet);
        break;
    case SnacServerRates:
        StartRateLimits(Data, Length);
        RequestSessionParameters();
        break;
    case SnacRateChange:
        ChangeRateLimits(Data, Length);
        break;
    // The privacy rights answer the last request of RequestSessionParameters and complete the
    // setup.
    case SnacPrivacyRights:
        FinishSetup();
        break;
    default:
        // Directory replies are decoded by TDirectoryServices; all other SNACs go through
        // DecodeServerSnac.
        if (IsDirectoryReply(Snac, Packet)) {
            Directory->HandleReply(Snac, Packet, Length);
            break;
        }
        TServerSnac Decoded = DecodeServerSnac(Snac, Packet, Length, ConvertToPlaintext);
        if (Decoded.DropReason)
            qCDebug(lcIcq, "SNAC (0x%02X, 0x%02X) ignored: %s", Snac.Family, Snac.SubType, Decoded.DropReason);
        // ActOn runs even when DropReason is set.
        ActOn(Decoded);
        break;
    }
}

void TICQClient::ActOn(TServerSnac& Snac)
{
    // AckFirst decides whether the peer's acknowledgement goes out before or after the record's
    // event is raised.
    if (Snac.Ack && Snac.AckFirst)
        SendPeerAck(*Snac.Ack);
    ActOn(Snac.Record);
    if (Snac.Ack && !Snac.AckFirst)
        SendPeerAck(*Snac.Ack);
}

void TICQClient::ActOn(TServerRecord& Record)
{
    // One operator for each record alternative. std::monostate, which stands for no record, raises
    // nothing.
    struct Actions {
        TICQClient& Client;
        void operator()(std::monostate) {}
        void operator()(TMessageRecord& R) { Client.Raise(Client.OnMessageRecv, R.Msg, R.UIN); }
        void operator()(TUrlRecord& R) { Client.Raise(Client.OnURLRecv, R.Description, R.URL, R.UIN); }
        void operator()(TWebPagerRecord& R) { Client.Raise(Client.OnWPagerRecv, R.PSender, R.PEmail, R.PSenderIP, R.Msg); }
        void operator()(TAutoMsgRecord& R) { Client.Raise(Client.OnAutoMsgResponse, R.UIN, R.ID, R.RespStatus, R.Msg); }
        void operator()(TFileRequestRecord& R) { Client.Raise(Client.OnFTRequest, R.Request); }
        void operator()(TContactListRequestRecord& R) { Client.Raise(Client.OnContactListRequest, R.UIN, R.Reason); }
        void operator()(TContactsRecord& R) { Client.Raise(Client.OnContactListRecv, R.UIN, std::move(R.Contacts)); }
        void operator()(TSmsReplyRecord& R) { Client.Raise(Client.OnSMSReply, R.Source, R.SmsSender, R.Time, R.Text); }
        void operator()(TPeerAckRecord& R) { Client.Raise(Client.OnAdvancedMsgAck, R.UIN, R.ID, R.AcceptType, R.AcceptMsg); }
        void operator()(TServerAckRecord& R) { Client.Raise(Client.OnMsgAck, R.UIN, R.ID); }
        void operator()(TOnlineNoticeRecord& R)
        {
            // Handed over once the whole notice is read, so the connection kind is known whichever
            // of its two TLVs comes first.
            if (R.ExternalIPSeen)
                Client.AddDirectPeer(static_cast<uint32_t>(TextToInt64(R.UIN)), R.ConnectionKind, R.DCCookie,
                                     R.ExternalIP, R.InternalIP, R.Port);
            Client.Raise(Client.OnStatusChange, R.UIN, R.Status);
            Client.Raise(Client.OnOnlineInfo, R.UIN, R.Port, DottedAddress(R.InternalIP), DottedAddress(R.ExternalIP),
                         R.OnlineTime, R.IdleTime, R.ICQVersion, R.MirandaVersion, R.ProtoVer, R.UserCaps);
        }
        void operator()(TOfflineNoticeRecord& R) { Client.Raise(Client.OnUserOffline, R.UIN); }
        void operator()(TMessageErrorRecord& R) { Client.Raise(Client.OnICBMError, R.ErrorCode); }
        void operator()(TAddedYouRecord& R) { Client.Raise(Client.OnAddedYou, R.UIN); }
        void operator()(TStoredMessageRecord& R) { Client.Raise(Client.OnOfflineMsgRecv, R.DateTime, R.Msg, R.UIN); }
        void operator()(TStoredUrlRecord& R)
        {
            Client.Raise(Client.OnOfflineURLRecv, R.DateTime, R.Description, R.URL, R.UIN);
        }
        // The end of the stored messages makes the client delete them on the server.
        void operator()(TStoredMessagesEndRecord&) { Client.DeleteStoredMessages(); }
    };
    std::visit(Actions{*this}, Record);
}

void TICQClient::SendPeerAck(const TPeerAckRequest& Ack)
{
    TPacketBuffer Packet;
    // The own auto-away text is sent back as the reply text of the acknowledgement.
    BuildPeerAck(Packet, FlapSeq, Ack.CookieAndChannel, Ack.UIN, Ack.ExtensionHead, Ack.Type, AutoAwayMessage);
    SendPacket(Packet, static_cast<uint32_t>(TextToInt64(Ack.UIN)));
}

void TICQClient::DeleteStoredMessages()
{
    // The meta sequence restarts at 2 here, as on SignOn.
    MetaSeq = 2;
    TPacketBuffer Request;
    BuildDeleteOfflineMessages(Request, FlapSeq, UIN, MetaSeq);
    SendPacket(Request);
}

void TICQClient::RequestSessionParameters()
{
    using Builder = void (*)(TPacketBuffer&, uint16_t&);
    // Seven requests go out in this order, each as its own frame, and each builder advances
    // FlapSeq through its reference.
    for (Builder Build : {&BuildRateAck, &BuildSetMessageParams, &BuildOwnInfoRequest, &BuildLocationRightsRequest,
                          &BuildBuddyRightsRequest, &BuildMessageParamsRequest, &BuildPrivacyRightsRequest}) {
        TPacketBuffer Packet;
        Build(Packet, FlapSeq);
        SendPacket(Packet);
    }
}

void TICQClient::FinishSetup()
{
    TPacketBuffer Packet;
    BuildSetUserInfo(Packet, FlapSeq);
    SendPacket(Packet);
    // One add-contact frame for each contact in ContactList.
    for (const std::string& Contact : ContactList) {
        BuildAddContact(Packet, FlapSeq, Contact);
        SendPacket(Packet);
    }
    const uint32_t Normalized = NormalizeStatus(Status);
    // An invisible status announces the visible list; every other status announces the invisible
    // list.
    if (Normalized == StatusInvisible)
        BuildVisibleList(Packet, FlapSeq, VisibleList);
    else
        BuildInvisibleList(Packet, FlapSeq, InvisibleList);
    SendPacket(Packet);
    // Away and not-available are reported as idle.
    BuildSetIdle(Packet, FlapSeq, Normalized == StatusAway || Normalized == StatusNotAvailable);
    SendPacket(Packet);
    // Each login gets a new cookie for direct connections.
    DCCookie = RandomBelow(2147483647);
    // Without a direct-connection manager the block names no address, port or cookie; peers cannot
    // reach a listening port behind a proxy, so none is announced then.
    if (DirectControl)
        BuildSetStatus(Packet, FlapSeq, Status, DirectControl->OwnInfo.InternalIP, ProxyType, DCCookie,
                       ProxyType == P_NONE ? DirectControl->ListenPort : 0);
    else
        BuildSetStatus(Packet, FlapSeq, Status, 0, ProxyType, 0, 0);
    SendPacket(Packet);
    BuildClientReady(Packet, FlapSeq);
    SendPacket(Packet);
    // LoggedIn is set only after the client-ready frame. The time-outs stop, the keep-alive
    // starts, old directory requests are forgotten, and OnLogin comes last, so its handler sees
    // the finished session.
    LoggedIn = true;
    StopSignOnTimers();
    RestartKeepAlive();
    Directory->ForgetRequests();
    if (OnLogin)
        OnLogin(this);
}

void TICQClient::HandleServerDisconnect(const uint8_t* Data, uint16_t Length)
{
    Net->ReleaseSockets();
    TSessionEnd End = END_SERVER_NOTICE;
    // The reason and description TLVs are read only in a session. A sign-off during a registration
    // ends with END_SERVER_NOTICE and raises no OnServerDisconnect.
    if (LoggedIn) {
        TPacketBuffer Packet(Data, Length);
        uint16_t Type = 0;
        const uint32_t Reason = ReadTlvInt(Packet, Type);
        const std::string Description = ReadTlvText(Packet, Type);
        if (OnServerDisconnect)
            OnServerDisconnect(this, static_cast<int>(Reason), Description);
        if (Reason == DisconnectOtherLogin)
            End = END_SIGNED_ON_ELSEWHERE;
    }
    HandleConnectFailed(End);
}

void TICQClient::RelayError(TErrorType ErrorType, const std::string& ErrorMsg, int ErrorNumber)
{
    // LastError is kept even when no handler is set.
    LastError = ErrorMsg;
    if (OnError)
        OnError(this, ErrorType, ErrorMsg, ErrorNumber);
}

void TICQClient::HandleConnectFailed(TSessionEnd Reason)
{
    // The state is cleared before OnConnectionFailed, so its handler sees a client that is not
    // logged in and can sign on again.
    LoggedIn = false;
    Rates->Stop();
    StopSignOnTimers();
    KeepAliveTimer.stop();
    if (OnConnectionFailed)
        OnConnectionFailed(this, Reason);
}

// The client releases the connection itself wherever it ends a session, so a disconnect that
// arrives is always the server's or the network's doing, in the login phase as well as later.
void TICQClient::HandleNetDisconnect()
{
    Net->ReleaseSockets();
    HandleConnectFailed(END_CONNECTION_LOST);
}

void TICQClient::HandleTimeout()
{
    // Both timers stop, so whichever fired first cannot be followed by the other.
    StopSignOnTimers();
    Net->ReleaseSockets();
    ReportError(ERR_CONNTIMEOUT, ErrorTextNumber::ConnectionTimedOut);
    HandleConnectFailed(END_TIMEOUT);
}

void TICQClient::StopSignOnTimers()
{
    Timer->SetEnabled(false);
    SignOnTimer->SetEnabled(false);
}

// Every frame handed to the connection counts, whoever built it.
void TICQClient::RestartKeepAlive()
{
    // No keep-alive before login, with KeepAliveSeconds at 0, or over an HTTP proxy. With 60 the
    // keep-alive goes out 60 s after the last frame sent.
    if (LoggedIn && KeepAliveSeconds != 0 && Net->ProxyType != P_HTTP)
        KeepAliveTimer.start(std::chrono::seconds(KeepAliveSeconds));
}

void TICQClient::SendKeepAlive()
{
    // Ignores a firing after the session has ended.
    if (!LoggedIn)
        return;
    TPacketBuffer Packet;
    BuildKeepAliveFrame(Packet, FlapSeq);
    SendPacket(Packet);
}

void TICQClient::HandleFrameDump(const void* Buffer, uint32_t BufLen, bool Incoming)
{
    // Each frame is logged first and then handed to OnPktParse.
    qCDebug(lcIcq, "%s", LoggedFrame(static_cast<const uint8_t*>(Buffer), BufLen, Incoming).c_str());
    Raise(OnPktParse, Buffer, BufLen, Incoming);
}

void TICQClient::RenewDirectControl()
{
    // Each sign-on gets a new manager. With direct connections disabled none exists, and
    // FinishSetup then announces no address, port or cookie.
    DirectControl.reset();
    if (DisableDirectConnections)
        return;
    // Behind a proxy no peer can reach a port of ours, and none is announced: nothing listens.
    DirectControl = std::make_unique<TDirectControl>(UIN, ProxyType == P_NONE);
    DirectControl->OnPacketDump = [this](TicqDCM*, const void* Buffer, uint32_t Length, bool Incoming, uint32_t Peer) {
        HandleDirectFrameDump(Buffer, Length, Incoming, Peer);
    };
    DirectControl->OnPeerPacket = [this](TMySocket*, uint32_t Peer, uint32_t Length, uint8_t* Packet) {
        HandleDirectPacket(Peer, Length, Packet);
    };
    DirectControl->OnDCError = [this](TicqDCM*, TErrorType Type, std::string Text) { RelayError(Type, Text, 0); };
}

void TICQClient::AddDirectPeer(uint32_t Contact, uint8_t Kind, uint32_t PeerCookie, uint32_t ExternalIP,
                               uint32_t InternalIP, uint16_t PeerPort)
{
    if (!DirectControl)
        return;
    // Only SOCKS and direct connection kinds are added. Any other kind gives a warning, always in
    // English whatever the error language.
    if (Kind == DirectConnectionTypeSocks || Kind == DirectConnectionTypeDirect)
        DirectControl->AddPeer(Contact, PeerCookie, ExternalIP, InternalIP, PeerPort);
    else
        RelayError(ERR_WARNING, ErrorText(LANG_EN, ErrorTextNumber::UnknownPeerProxy), ErrorTextNumber::UnknownPeerProxy);
}

// Packet holds the framed bytes; anything that is not a verified message packet is ignored (the
// connection has logged the packets of other commands already).
void TICQClient::HandleDirectPacket(uint32_t PeerUIN, uint32_t Length, const uint8_t* Packet)
{
    constexpr uint32_t LengthSize = 2;
    TPeerMessage Message;
    // The first two bytes are the length field. A Length of 10 leaves 8 bytes, read from Packet +
    // 2, and 2 or less leaves nothing to read.
    if (Length <= LengthSize)
        return;
    if (ReadPeerMessage(Packet + LengthSize, Length - LengthSize, Message))
        TDirectPacketHandler(*this, PeerUIN).Handle(Message);
    else if (Packet[LengthSize] == PeerCommand::Message)
        qCWarning(lcIcq, "a message packet of %u bytes from contact %u that does not verify dropped", Length, PeerUIN);
}

void TICQClient::HandleDirectFrameDump(const void* Buffer, uint32_t BufLen, bool Incoming, uint32_t PeerUIN)
{
    // Forwards the direct connection's frames, with the peer's UIN, to OnPktDirectParse.
    Raise(OnPktDirectParse, Buffer, BufLen, Incoming, PeerUIN);
}
