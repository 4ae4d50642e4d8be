#include "direct/DirectControl.h"

#include "direct/DirectConnection.h"
#include "transport/ListenPorts.h"
#include "transport/MySocket.h"
#include "transport/SrvSocket.h"
#include "transport/ThreadTimer.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int32_t IdleCheckInterval = 1000;

}  // namespace

TicqDCM::TicqDCM(uint32_t OwnUIN)
    : UIN(OwnUIN), Server(std::make_unique<TSrvSocket>()), IdleTimer(std::make_unique<TTHreadTimer>())
{
    ListenPort = FindFreePort();
    OwnInfo.UIN = UIN;
    OwnInfo.Port = ListenPort;
    OwnInfo.ExternalIP = OwnInfo.InternalIP = LocalAddress();
    OwnInfo.LastActivity = std::chrono::steady_clock::now();
    Burial.setSingleShot(true);
    QObject::connect(&Burial, &QTimer::timeout, [this] { Dropped.clear(); });
    IdleTimer->SetInterval(IdleCheckInterval);
    IdleTimer->SetOnTimer([this](TTHreadTimer*) { CheckIdle(); });
    IdleTimer->SetEnabled(true);
    Server->OnAccept = [this](TSrvSocket*, std::unique_ptr<TMySocket> Socket) { AcceptConnection(std::move(Socket)); };
    Server->Listen(ListenPort);
}

// The timer and the server go first, so nothing new arrives while the connections are closed.
TicqDCM::~TicqDCM()
{
    IdleTimer.reset();
    Server.reset();
    for (const auto& connection : Connections)
        connection->MarkDropped();
    Connections.clear();
    Dropped.clear();
}

void TicqDCM::ReportError(TicqBaseDC*, TErrorType ErrorType, const std::string& ErrorMsg)
{
    if (!OnDCError)
        return;
    const auto handler = OnDCError;
    handler(this, ErrorType, ErrorMsg);
}

void TicqDCM::AddPeer(uint32_t PeerUIN, uint32_t PeerCookie, uint32_t ExternalIP, uint32_t InternalIP, uint16_t Port)
{
    TPeerRecord* peer = FindPeer(PeerUIN);
    if (peer == nullptr) {
        peer = Peers.emplace_back(std::make_unique<TPeerRecord>()).get();
        peer->UIN = PeerUIN;
    }
    peer->PeerCookie = PeerCookie;
    peer->ExternalIP = ExternalIP;
    peer->InternalIP = InternalIP;
    peer->Port = Port;
    peer->Connected = false;
    if (peer->Connection != nullptr)
        DropConnection(peer->Connection);
}

void TicqDCM::DeletePeer(uint32_t PeerUIN)
{
    const auto found = std::find_if(Peers.begin(), Peers.end(), [&](const auto& peer) { return peer->UIN == PeerUIN; });
    if (found == Peers.end())
        return;
    if ((*found)->Connection != nullptr)
        DropConnection((*found)->Connection);
    Peers.erase(found);
}

TPeerRecord* TicqDCM::FindPeer(uint32_t PeerUIN)
{
    const auto found = std::find_if(Peers.begin(), Peers.end(), [&](const auto& peer) { return peer->UIN == PeerUIN; });
    return found == Peers.end() ? nullptr : found->get();
}

bool TicqDCM::SendPacket(uint32_t PeerUIN, const TPacketBuffer& Packet)
{
    const TPeerRecord* peer = FindPeer(PeerUIN);
    if (peer == nullptr || !peer->Connected || peer->Connection == nullptr)
        return false;
    return peer->Connection->SendPacket(Packet);
}

void TicqDCM::DropConnection(TicqBaseDC* Connection)
{
    const auto found = std::find_if(Connections.begin(), Connections.end(),
                                    [&](const auto& held) { return held.get() == Connection; });
    if (found == Connections.end())
        return;
    Connection->MarkDropped();
    for (const auto& peer : Peers) {
        if (peer->Connection == Connection) {
            peer->Connection = nullptr;
            peer->Connected = false;
        }
    }
    Dropped.push_back(std::move(*found));
    Connections.erase(found);
    Burial.start(0);
}

uint16_t TicqDCM::BoundPort() const
{
    return Server->BoundPort();
}

std::size_t TicqDCM::ConnectionCount() const
{
    return Connections.size();
}

std::size_t TicqDCM::UnidentifiedCount() const
{
    return std::count_if(Connections.begin(), Connections.end(),
                         [](const auto& connection) { return !connection->Identified(); });
}

// A connection beyond the bound is closed right here, by letting its socket go.
void TicqDCM::AcceptConnection(std::unique_ptr<TMySocket> Socket)
{
    if (UnidentifiedCount() >= MaxUnidentified)
        return;
    auto connection = std::make_unique<TicqDCnormal>(UIN, true, std::move(Socket));
    connection->Manager = this;
    connection->OnPacketDump = [this](TicqBaseDC*, const void* Buffer, uint32_t Length, bool Incoming, uint32_t Peer) {
        if (!OnPacketDump)
            return;
        const auto dump = OnPacketDump;
        dump(this, Buffer, Length, Incoming, Peer);
    };
    connection->OnUnconsumed = [this](TMySocket* Sender, uint32_t Peer, uint32_t Length, uint8_t* Packet) {
        if (!OnPeerPacket)
            return;
        const auto pass = OnPeerPacket;
        pass(Sender, Peer, Length, Packet);
    };
    Connections.push_back(std::move(connection));
}

void TicqDCM::CheckIdle()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<TicqBaseDC*> expired;
    for (const auto& connection : Connections) {
        if (!connection->Identified() && now - connection->Accepted >= IdentifyLimit)
            expired.push_back(connection.get());
    }
    for (const auto& peer : Peers) {
        if (peer->Connection != nullptr && now - peer->LastActivity > IdleLimit)
            expired.push_back(peer->Connection);
    }
    for (TicqBaseDC* connection : expired)
        DropConnection(connection);
}
