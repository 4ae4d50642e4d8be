#include "icq/ICQNet.h"

#include "common/ICQLang.h"
#include "icq/IcqLog.h"
#include "transport/EventSocket.h"
#include "transport/HTTPSSocket.h"
#include "transport/HTTPSocket.h"
#include "transport/SOCKS4Socket.h"
#include "transport/SOCKS5Socket.h"

#include <algorithm>
#include <cstring>
#include <vector>

TICQNet::TICQNet()
{
    MonitorPause.setSingleShot(true);
    QObject::connect(&MonitorPause, &QTimer::timeout, [this] { RequestMonitor(); });
}

TICQNet::~TICQNet()
{
    ReleaseSockets();
}

namespace {

// The port on which an HTTP proxy is asked to reach the tunnel's gateway.
constexpr uint16_t GatewayPort = 80;
// A record's length field counts 12 bytes besides the payload.
constexpr std::size_t LongestPostedPayload = 0xFFFF - 12;

}  // namespace

void TICQNet::OpenConnection()
{
    RecvCount = 0;
    HeaderParsed = false;
    ReleaseSockets();
    HelloSent = false;
    DataSocketReady = false;
    LoginRecordPending = false;
    SessionId.clear();
    MainSocket = NewMainSocket();
    if (!MainSocket)
        return;
    if (ProxyType == P_HTTP) {
        TNetBuffer::Guard Lock(TunnelQueue);
        TunnelQueue.Clear();
    }
    MainSocket->ProxyUserID = ProxyUserID;
    MainSocket->ProxyPass = ProxyPass;
    MainSocket->ProxyAuth = ProxyAuth;
    MainSocket->ProxyResolve = ProxyResolve;
    BindSocketEvents(*MainSocket);
    MainSocket->Connect();
}

void TICQNet::SendFrame(const void* Buffer, size_t Length)
{
    if (ProxyType == P_HTTP) {
        if (OnFrameDump)
            OnFrameDump(this, Buffer, static_cast<uint32_t>(Length), false);
        bool Overflowed = false;
        {
            TNetBuffer::Guard Lock(TunnelQueue);
            Overflowed = TunnelQueue.Overfull();
            if (!Overflowed)
                TunnelQueue.Append(Buffer, Length);
        }
        // A gateway that takes no more data must not make the queue grow without bound: the
        // session ends as a connection whose peer stops reading does.
        if (Overflowed)
            FailConnection(ERR_SOCKET, ErrorTextNumber::SendFailed);
        else
            FlushTunnelQueue();
        return;
    }
    if (!MainSocket) {
        qCWarning(lcIcq, "a frame of %zu bytes dropped: there is no connection", Length);
        return;
    }
    if (OnFrameDump)
        OnFrameDump(this, Buffer, static_cast<uint32_t>(Length), false);
    MainSocket->Send(Buffer, Length);
}

void TICQNet::CloseConnection()
{
    ReleaseSockets();
    if (OnNetDisconnect)
        OnNetDisconnect(this);
}

void TICQNet::ReleaseSockets()
{
    ++SocketGeneration;
    MonitorPause.stop();
    // A socket stops its thread when destroyed, from inside its own event as well.
    MainSocket.reset();
    DataSocket.reset();
    DataSocketReady = false;
}

std::unique_ptr<TEventSocket> TICQNet::NewMainSocket() const
{
    std::unique_ptr<TEventSocket> Socket;
    switch (ProxyType) {
    case P_NONE:
        Socket = std::make_unique<TEventSocket>();
        Socket->Host = Host;
        Socket->Port = Port;
        Socket->Established = true;
        Socket->DeadPeerLimit = DeadPeerLimit;
        Socket->ErrorLanguage = ErrorLanguage;
        return Socket;
    case P_SOCKS4:
        Socket = std::make_unique<TSOCKS4Socket>();
        break;
    case P_SOCKS5:
        Socket = std::make_unique<TSOCKS5Socket>();
        break;
    case P_HTTPS:
        Socket = std::make_unique<THTTPSSocket>();
        break;
    case P_HTTP:
        Socket = std::make_unique<THTTPSocket>();
        break;
    default:
        return nullptr;
    }
    Socket->Host = ProxyHost;
    Socket->Port = ProxyPort;
    Socket->DeadPeerLimit = ProxyType == P_HTTP ? std::chrono::seconds::zero() : DeadPeerLimit;
    Socket->DestHost = ProxyType == P_HTTP ? GatewayHost : Host;
    Socket->DestPort = ProxyType == P_HTTP ? GatewayPort : Port;
    Socket->ErrorLanguage = ErrorLanguage;
    return Socket;
}

std::unique_ptr<TEventSocket> TICQNet::NewTunnelSocket()
{
    auto Socket = std::make_unique<THTTPSocket>();
    Socket->Host = ProxyHost;
    Socket->Port = ProxyPort;
    Socket->DestHost = SessionHost;
    Socket->DestPort = SessionPort;
    Socket->ProxyUserID = ProxyUserID;
    Socket->ProxyPass = ProxyPass;
    Socket->ProxyAuth = ProxyAuth;
    Socket->ProxyResolve = ProxyResolve;
    Socket->ErrorLanguage = ErrorLanguage;
    BindSocketEvents(*Socket);
    return Socket;
}

void TICQNet::BindSocketEvents(TEventSocket& Socket)
{
    Socket.OnConnect = [this](TEventSocket* Sender) { HandleSocketConnect(Sender); };
    Socket.OnError = [this](TEventSocket* Sender, TErrorType ErrorType, std::string ErrorMsg) {
        HandleSocketError(Sender, ErrorType, ErrorMsg);
    };
    Socket.OnConnectError = [this](TEventSocket* Sender) { HandleSocketConnectError(Sender); };
    Socket.OnDisconnect = [this](TEventSocket* Sender) { HandleSocketDisconnect(Sender); };
    Socket.OnReceive = [this](TEventSocket* Sender, const uint8_t* Data, uint32_t Length) {
        HandleSocketReceive(Sender, Data, Length);
    };
}

TunnelProxyCredentials TICQNet::Credentials() const
{
    return {ProxyAuth, ProxyUserID, ProxyPass};
}

void TICQNet::ReleaseOtherSocket(const TEventSocket* Sender)
{
    if (Sender == MainSocket.get())
        DataSocket.reset();
    else if (Sender == DataSocket.get())
        MainSocket.reset();
    DataSocketReady = false;
}

void TICQNet::HandleSocketConnect(const TEventSocket* Sender)
{
    if (ProxyType != P_HTTP)
        return;
    if (Sender == DataSocket.get()) {
        DataSocketReady = true;
        FlushTunnelQueue();
        return;
    }
    if (!HelloSent) {
        HelloSent = true;
        MainSocket->SendString(BuildHelloRequest(GatewayHost, Credentials()));
    } else {
        MainSocket->SendString(BuildMonitorRequest(SessionHost, SessionId, Credentials()));
    }
}

// The failed socket has closed itself and stays referenced until the next release.
void TICQNet::HandleSocketError(const TEventSocket* Sender, TErrorType ErrorType, const std::string& ErrorMsg)
{
    ReleaseOtherSocket(Sender);
    if (OnNetError)
        OnNetError(this, ErrorType, ErrorMsg, Sender->ErrorNumber);
    if (OnNetConnectError)
        OnNetConnectError(this);
}

// A connection that stood before it failed was refused by the proxy's handshake, whose text
// goes into the log like any other error's.
void TICQNet::HandleSocketConnectError(const TEventSocket* Sender)
{
    const bool HandshakeFailed = Sender->Connected && !Sender->ErrorText.empty();
    const std::string Text = Sender->ErrorText;
    const int Number = Sender->ErrorNumber;
    ReleaseOtherSocket(Sender);
    if (HandshakeFailed && OnNetError)
        OnNetError(this, ERR_PROXY, Text, Number);
    if (OnNetConnectError)
        OnNetConnectError(this);
}

void TICQNet::HandleSocketDisconnect(const TEventSocket* Sender)
{
    ReleaseOtherSocket(Sender);
    if (OnNetDisconnect)
        OnNetDisconnect(this);
}

// Each tunnel socket carries one exchange and is replaced as soon as its reply is in; the
// replaced one raises nothing more.
void TICQNet::HandleSocketReceive(const TEventSocket* Sender, const uint8_t* Data, uint32_t Length)
{
    if (ProxyType != P_HTTP) {
        Reassemble(Data, Length);
        return;
    }
    if (Sender == DataSocket.get()) {
        DataSocketReady = false;
        DataSocket = NewTunnelSocket();
        DataSocket->Connect();
        return;
    }
    ReadTunnelBody(Data, Length);
}

// The body lives in the socket, which the client may release while it handles a frame: it is
// read from a copy, and the parse ends as soon as the connection has been dropped or replaced.
void TICQNet::ReadTunnelBody(const uint8_t* Data, uint32_t Length)
{
    const std::vector<uint8_t> Body(Data, Data + Length);
    const uint32_t Generation = SocketGeneration;
    size_t Pos = 0;
    TunnelRecord Record;
    bool BroughtSomething = false;
    while (NextTunnelRecord(Body.data(), Body.size(), Pos, Record)) {
        if (Record.Type == TunnelSessionStart) {
            if (!StartTunnelSession(Record)) {
                qCDebug(lcIcq, "tunnel session start without a readable session or host: the attempt ends");
                EndTunnelSession();
                return;
            }
            BroughtSomething = true;
        } else if (Record.Type == TunnelData) {
            BroughtSomething = true;
            Reassemble(Record.Payload(), Record.PayloadLength());
        } else if (Record.Type == TunnelClosed) {
            EndTunnelSession();
            return;
        } else {
            qCDebug(lcIcq, "tunnel record of type %u ignored", unsigned{Record.Type});
        }
        if (Generation != SocketGeneration)
            return;
    }
    if (Pos < Body.size())
        qCDebug(lcIcq, "the last %zu bytes of a tunnel answer ignored: no record of 12 to 8192 bytes", Body.size() - Pos);
    if (SessionId.empty()) {
        qCDebug(lcIcq, "the gateway's answer opened no tunnel session: the attempt ends");
        EndTunnelSession();
        return;
    }
    if (BroughtSomething) {
        RequestMonitor();
    } else {
        // The spent socket goes now, so that the gateway's closing of it is never reported.
        MainSocket.reset();
        PaceMonitor();
    }
}

void TICQNet::RequestMonitor()
{
    LastMonitorRequest = std::chrono::steady_clock::now();
    MainSocket = NewTunnelSocket();
    MainSocket->Connect();
}

// A gateway that answers at once with nothing would otherwise be asked again at once, for ever.
void TICQNet::PaceMonitor()
{
    const auto wait = LastMonitorRequest + EmptyAnswerPause - std::chrono::steady_clock::now();
    if (wait <= std::chrono::steady_clock::duration::zero()) {
        RequestMonitor();
        return;
    }
    qCDebug(lcIcq, "the gateway answered with nothing: the next monitor request waits");
    MonitorPause.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

bool TICQNet::StartTunnelSession(const TunnelRecord& Record)
{
    TunnelSession Session;
    if (!ReadTunnelSession(Record, Session))
        return false;
    TunnelSeq = 0;
    SessionId = Session.Id;
    SessionHost = Session.Host;
    SessionPort = Session.Port;
    LoginRecordPending = true;
    DataSocketReady = false;
    DataSocket = NewTunnelSocket();
    DataSocket->Connect();
    return true;
}

// The gateway has ended the session for good, or cannot hold one: no monitor request follows.
void TICQNet::EndTunnelSession()
{
    ReleaseSockets();
    if (OnNetError)
        OnNetError(this, ERR_PROXY, ErrorText(ErrorLanguage, ErrorTextNumber::HttpProxyInitFailed),
                   ErrorTextNumber::HttpProxyInitFailed);
    if (OnNetConnectError)
        OnNetConnectError(this);
}

// One request per connection: the data socket is busy from the request until its reply has
// replaced it, the login record's request included. A record takes what its 16-bit length can
// count; the rest waits for the next request.
void TICQNet::FlushTunnelQueue()
{
    if (!DataSocketReady || !DataSocket)
        return;
    if (LoginRecordPending) {
        const std::string Payload = BuildTunnelLoginPayload(Host, Port);
        ++TunnelSeq;
        DataSocket->SendString(BuildDataRequest(SessionHost, SessionId, TunnelSeq, Payload.size(), Credentials()));
        DataSocket->SendString(BuildTunnelRecordHeader(TunnelLogin, Payload.size()) + Payload);
        LoginRecordPending = false;
        DataSocketReady = false;
        TNetBuffer::Guard Lock(TunnelQueue);
        TunnelQueue.Clear();
        return;
    }
    std::string Payload;
    {
        TNetBuffer::Guard Lock(TunnelQueue);
        std::vector<uint8_t> Chunk(LongestPostedPayload);
        while (const size_t Count = TunnelQueue.Peek(Chunk.data(), LongestPostedPayload - Payload.size())) {
            Payload.append(reinterpret_cast<const char*>(Chunk.data()), Count);
            if (TunnelQueue.Advance(Count))
                TunnelQueue.RemoveFirst();
        }
    }
    if (Payload.empty())
        return;
    ++TunnelSeq;
    DataSocket->SendString(BuildDataRequest(SessionHost, SessionId, TunnelSeq, Payload.size(), Credentials()));
    DataSocket->SendString(BuildTunnelRecordHeader(TunnelData, Payload.size()) + Payload);
    DataSocketReady = false;
}

void TICQNet::Receive(const uint8_t* Data, size_t Length)
{
    Reassemble(Data, Length);
}

void TICQNet::Reassemble(const uint8_t* Bytes, size_t Count)
{
    const uint32_t Generation = SocketGeneration;
    for (size_t i = 0; i < Count;) {
        // RecvCount never passes the end: each copy stops where the header or the frame it
        // declares ends, and a header declaring more than the area holds is refused before its
        // data are stored.
        const size_t Wanted = HeaderParsed ? FlapHeaderSize + RecvHeader.Length : FlapHeaderSize;
        const size_t Taken = std::min(Count - i, Wanted - RecvCount);
        std::memcpy(RecvBuffer + RecvCount, Bytes + i, Taken);
        RecvCount = static_cast<uint16_t>(RecvCount + Taken);
        i += Taken;
        if (RecvCount >= FlapHeaderSize && !HeaderParsed) {
            HeaderParsed = true;
            RecvHeader.Ident = RecvBuffer[0];
            RecvHeader.Channel = RecvBuffer[1];
            RecvHeader.Sequence = static_cast<uint16_t>(RecvBuffer[2] << 8 | RecvBuffer[3]);
            RecvHeader.Length = static_cast<uint16_t>(RecvBuffer[4] << 8 | RecvBuffer[5]);
            if (RecvHeader.Length > PacketCapacity) {
                ReportProtocolError(ErrorTextNumber::PacketTooLong);
                return;
            }
        }
        if (!HeaderParsed || RecvCount != FlapHeaderSize + RecvHeader.Length)
            continue;
        if (RecvBuffer[0] != FlapStartByte) {
            ReportProtocolError(ErrorTextNumber::MalformedPacket);
            return;
        }
        const TFlapHeader Header = RecvHeader;
        RecvHeader.Length = 0;
        RecvCount = 0;
        HeaderParsed = false;
        if (OnFrameDump)
            OnFrameDump(this, RecvBuffer, FlapHeaderSize + Header.Length, true);
        if (OnFrame)
            OnFrame(Header, RecvBuffer + FlapHeaderSize);
        // A frame handler that dropped or replaced the connection ends this block: the rest
        // belongs to a connection that no longer exists.
        if (Generation != SocketGeneration)
            return;
    }
}

// The stream cannot be followed past a broken frame, so the connection ends as a failed one.
void TICQNet::ReportProtocolError(int TextNumber)
{
    // The half-read frame goes with the stream: bytes that still arrive start a frame afresh.
    RecvCount = 0;
    HeaderParsed = false;
    RecvHeader.Length = 0;
    FailConnection(ERR_PROTOCOL, TextNumber);
}

// A handler of the error that already connected again keeps its new connection.
void TICQNet::FailConnection(TErrorType Type, int TextNumber)
{
    ReleaseSockets();
    const uint32_t Generation = SocketGeneration;
    if (OnNetError)
        OnNetError(this, Type, ErrorText(ErrorLanguage, TextNumber), TextNumber);
    if (Generation == SocketGeneration && OnNetConnectError)
        OnNetConnectError(this);
}
