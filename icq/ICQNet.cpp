#include "icq/ICQNet.h"

#include "common/ICQLang.h"
#include "transport/EventSocket.h"

TICQNet::TICQNet() = default;

TICQNet::~TICQNet()
{
    ReleaseSockets();
}

void TICQNet::OpenConnection()
{
    RecvCount = 0;
    HeaderParsed = false;
    ReleaseSockets();
    if (ProxyType != P_NONE)
        return;
    MainSocket = std::make_unique<TEventSocket>();
    MainSocket->Host = Host;
    MainSocket->Port = Port;
    MainSocket->Established = true;
    MainSocket->ProxyUserID = ProxyUserID;
    MainSocket->ProxyPass = ProxyPass;
    MainSocket->ProxyAuth = ProxyAuth;
    MainSocket->ProxyResolve = ProxyResolve;
    BindSocketEvents(*MainSocket);
    MainSocket->Connect();
}

void TICQNet::SendFrame(const void* Buffer, size_t Length)
{
    if (!MainSocket)
        return;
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
    // A socket stops its thread when destroyed, from inside its own event as well.
    MainSocket.reset();
}

void TICQNet::BindSocketEvents(TEventSocket& Socket)
{
    Socket.OnError = [this](TEventSocket*, TErrorType ErrorType, std::string ErrorMsg) {
        HandleSocketError(ErrorType, ErrorMsg);
    };
    Socket.OnConnectError = [this](TEventSocket*) { HandleSocketConnectError(); };
    Socket.OnDisconnect = [this](TEventSocket*) { HandleSocketDisconnect(); };
    Socket.OnReceive = [this](TEventSocket*, const uint8_t* Data, uint32_t Length) { Reassemble(Data, Length); };
}

// The failed socket has closed itself and stays referenced until the next release; only the
// tunnelling mode has another socket to release here.
void TICQNet::HandleSocketError(TErrorType ErrorType, const std::string& ErrorMsg)
{
    if (OnNetError)
        OnNetError(this, ErrorType, ErrorMsg);
    if (OnNetConnectError)
        OnNetConnectError(this);
}

void TICQNet::HandleSocketConnectError()
{
    if (OnNetConnectError)
        OnNetConnectError(this);
}

void TICQNet::HandleSocketDisconnect()
{
    if (OnNetDisconnect)
        OnNetDisconnect(this);
}

void TICQNet::Reassemble(const uint8_t* Bytes, size_t Count)
{
    const uint32_t Generation = SocketGeneration;
    for (size_t i = 0; i < Count; ++i) {
        // RecvCount never passes the end: a frame is cut off as soon as it is complete, and a
        // header declaring more than the area holds is refused before its data are stored.
        RecvBuffer[RecvCount++] = Bytes[i];
        if (RecvCount >= FlapHeaderSize && !HeaderParsed) {
            HeaderParsed = true;
            RecvHeader.Ident = RecvBuffer[0];
            RecvHeader.Channel = RecvBuffer[1];
            RecvHeader.Sequence = static_cast<uint16_t>(RecvBuffer[2] << 8 | RecvBuffer[3]);
            RecvHeader.Length = static_cast<uint16_t>(RecvBuffer[4] << 8 | RecvBuffer[5]);
            if (RecvHeader.Length > PacketCapacity) {
                ReportProtocolError(1);
                return;
            }
        }
        if (!HeaderParsed || RecvCount != FlapHeaderSize + RecvHeader.Length)
            continue;
        if (RecvBuffer[0] != 0x2A) {
            ReportProtocolError(3);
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

// The stream cannot be followed past a broken frame, so the connection ends as a failed one; a
// handler of the error that already connected again keeps its new connection.
void TICQNet::ReportProtocolError(int TextNumber)
{
    ReleaseSockets();
    const uint32_t Generation = SocketGeneration;
    if (OnNetError)
        OnNetError(this, ERR_PROTOCOL, ErrorText(ErrorLanguage, TextNumber));
    if (Generation == SocketGeneration && OnNetConnectError)
        OnNetConnectError(this);
}
