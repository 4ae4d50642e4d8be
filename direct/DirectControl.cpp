/*
 * Implements the manager, which owns every accepted connection and the table of announced
 * contacts. Every close goes through DropConnection: it unbinds the record, moves the connection
 * into Dropped, and a zero-length single-shot timer deletes it after the current event. A
 * one-second timer sweeps for strangers past IdentifyLimit and for bound connections idle past
 * IdleLimit. Error reports are counted per text in a map under one shared window timer before they
 * reach OnDCError.
 */
#include "direct/DirectControl.h"

#include "direct/DirectConnection.h"
#include "direct/DirectLog.h"
#include "transport/ListenPorts.h"
#include "transport/MySocket.h"
#include "transport/SrvSocket.h"
#include "transport/ThreadTimer.h"

#include <algorithm>
#include <utility>

namespace {

// The sweep runs every second, so a stranger is closed between IdentifyLimit and about one second
// after it.
constexpr int32_t IdleCheckInterval = 1000;

}  // namespace

TicqDCM::TicqDCM(uint32_t OwnUIN, bool Listening) : UIN(OwnUIN)
{
    OwnInfo.UIN = UIN;
    OwnInfo.ExternalIP = OwnInfo.InternalIP = LocalAddress();
    OwnInfo.LastActivity = std::chrono::steady_clock::now();
    Burial.setSingleShot(true);
    // Clearing Dropped deletes the connections dropped since the last run; started with 0 ms, the
    // timer fires once control is back in the event loop.
    QObject::connect(&Burial, &QTimer::timeout, [this] { Dropped.clear(); });
    RepeatTimer.setSingleShot(true);
    QObject::connect(&RepeatTimer, &QTimer::timeout, [this] { EndRepeatWindow(); });
    if (!Listening)
        return;
    // Without a listening port there is no server and no sweep, and ListenPort stays 0.
    ListenPort = FindFreePort();
    OwnInfo.Port = ListenPort;
    Server = std::make_unique<TSrvSocket>();
    IdleTimer = std::make_unique<TTHreadTimer>();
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
    // Each connection is marked dropped so its socket closes before the connection is deleted.
    for (const auto& connection : Connections)
        connection->MarkDropped();
    Connections.clear();
    Dropped.clear();
}

// Garbage from many peers would otherwise write one line each: the window's bookkeeping is done
// before the handler runs, as the handler may destroy the manager.
void TicqDCM::ReportError(TicqBaseDC*, TErrorType ErrorType, const std::string& ErrorMsg)
{
    // A window of zero or less turns the counting off.
    if (RepeatWindow <= std::chrono::milliseconds::zero()) {
        RaiseError(ErrorType, ErrorMsg);
        return;
    }
    // try_emplace tells a new text from one already raised in this window; a repeat is only
    // counted.
    const auto [entry, first] = RepeatedReports.try_emplace(ErrorMsg, Repeats{ErrorType, 0});
    if (!first) {
        ++entry->second.Count;
        return;
    }
    // One timer serves all texts, so a text first raised late in a window gets only the rest of
    // it. Example with 5000 ms: the same text four times within the window is raised once, and the
    // window's end raises "TEXT repeated 3 times".
    if (!RepeatTimer.isActive())
        RepeatTimer.start(RepeatWindow);
    RaiseError(ErrorType, ErrorMsg);
}

void TicqDCM::RaiseError(TErrorType ErrorType, const std::string& ErrorMsg)
{
    if (!OnDCError)
        return;
    // The copy keeps the handler alive during the call, even if the handler reassigns OnDCError.
    const auto handler = OnDCError;
    handler(this, ErrorType, ErrorMsg);
}

// A text that was repeated keeps its window open, so that a flood that goes on costs one line
// per window.
void TicqDCM::EndRepeatWindow()
{
    // The summaries are built and the map and timer updated before any handler runs, because a
    // handler may destroy the manager.
    std::vector<std::pair<TErrorType, std::string>> summaries;
    for (auto entry = RepeatedReports.begin(); entry != RepeatedReports.end();) {
        // A text that was not repeated in the window that just ended is forgotten, so its next
        // report is raised at once.
        if (entry->second.Count == 0) {
            entry = RepeatedReports.erase(entry);
            continue;
        }
        summaries.emplace_back(entry->second.Type,
                               entry->first + " repeated " + std::to_string(entry->second.Count) + " times");
        entry->second.Count = 0;
        ++entry;
    }
    if (!RepeatedReports.empty())
        RepeatTimer.start(RepeatWindow);
    if (!OnDCError)
        return;
    const auto handler = OnDCError;
    for (const auto& [type, text] : summaries)
        handler(this, type, text);
}

void TicqDCM::AddPeer(uint32_t PeerUIN, uint32_t PeerCookie, uint32_t ExternalIP, uint32_t InternalIP, uint16_t Port)
{
    // Announce gives the existing record for a known number or a new one, and calls Forget on the
    // record it pushes out when the table is full.
    TPeerRecord& peer = Peers.Announce(PeerUIN, [this](TPeerRecord& oldest) { Forget(oldest); });
    peer.PeerCookie = PeerCookie;
    peer.ExternalIP = ExternalIP;
    peer.InternalIP = InternalIP;
    peer.Port = Port;
    peer.Connected = false;
    // The values just changed, so a bound connection is closed and the peer must handshake again
    // against them.
    if (peer.Connection != nullptr) {
        qCDebug(lcDirect, "contact %u announced again: its connection is closed", PeerUIN);
        DropConnection(peer.Connection);
    }
}

void TicqDCM::DeletePeer(uint32_t PeerUIN)
{
    TPeerRecord* peer = FindPeer(PeerUIN);
    if (peer == nullptr)
        return;
    // The connection is dropped while the record still exists, so DropConnection can clear the
    // record's link before Erase removes it.
    if (peer->Connection != nullptr)
        DropConnection(peer->Connection);
    Peers.Erase(PeerUIN);
}

TPeerRecord* TicqDCM::FindPeer(uint32_t PeerUIN)
{
    return Peers.Find(PeerUIN);
}

// The record goes: a connection bound to it is closed and no longer refers to it.
void TicqDCM::Forget(TPeerRecord& Peer)
{
    qCWarning(lcDirect, "more than %zu contacts announced: contact %u, announced longest ago, is forgotten", MaxPeers,
              Peer.UIN);
    TicqBaseDC* connection = Peer.Connection;
    if (connection == nullptr)
        return;
    DropConnection(connection);
    // The dropped connection lives on until the zero-length timer fires, so it must stop pointing
    // at a record the table is about to remove.
    connection->LeaveRecord();
}

bool TicqDCM::SendPacket(uint32_t PeerUIN, const TPacketBuffer& Packet)
{
    const TPeerRecord* peer = FindPeer(PeerUIN);
    // Connected is set only by an Init2 on the bound connection, and cleared on binding, on a drop
    // and on a new announcement.
    if (peer == nullptr || !peer->Connected || peer->Connection == nullptr)
        return false;
    return peer->Connection->SendPacket(Packet);
}

void TicqDCM::DropConnection(TicqBaseDC* Connection)
{
    const auto found = std::find_if(Connections.begin(), Connections.end(),
                                    [&](const auto& held) { return held.get() == Connection; });
    // A connection that was already dropped is no longer in Connections, so dropping it again does
    // nothing.
    if (found == Connections.end())
        return;
    Connection->MarkDropped();
    // A connection is bound to one record at most: its own.
    if (Connection->Identified() && Connection->Record->Connection == Connection) {
        Connection->Record->Connection = nullptr;
        Connection->Record->Connected = false;
    }
    Dropped.push_back(std::move(*found));
    Connections.erase(found);
    // The 0 ms timer defers every deletion until after the current event, so the caller may still
    // be running inside the dropped connection.
    Burial.start(0);
}

uint16_t TicqDCM::BoundPort() const
{
    return Server ? Server->BoundPort() : 0;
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

void TicqDCM::AcceptConnection(std::unique_ptr<TMySocket> Socket)
{
    // Connections are kept in accept order, so once MaxUnidentified strangers are held, the first
    // stranger found is the oldest, and it is the one closed.
    if (UnidentifiedCount() >= MaxUnidentified)
        CloseOldestStranger();
    auto connection = std::make_unique<TicqDCnormal>(UIN, true, std::move(Socket));
    connection->Manager = this;
    // These forwarders read the manager's handlers at call time, so handlers set after the accept
    // still apply.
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

void TicqDCM::CloseOldestStranger()
{
    const auto oldest = std::find_if(Connections.begin(), Connections.end(),
                                     [](const auto& connection) { return !connection->Identified(); });
    if (oldest == Connections.end())
        return;
    qCWarning(lcDirect, "%zu connections have not identified themselves: the oldest is closed for a new one",
              MaxUnidentified);
    DropConnection(oldest->get());
}

void TicqDCM::CheckIdle()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<TicqBaseDC*> strangers;
    std::vector<TicqBaseDC*> idle;
    // Candidates are collected first, because DropConnection erases from Connections and would
    // break this loop.
    for (const auto& connection : Connections) {
        // A stranger is timed from its accept, a bound connection from its record's last activity
        // in either direction; IdleLimit's 324000 ms is 5.4 minutes.
        if (!connection->Identified() && now - connection->Accepted >= IdentifyLimit)
            strangers.push_back(connection.get());
        else if (connection->Identified() && now - connection->Record->LastActivity > IdleLimit)
            idle.push_back(connection.get());
    }
    for (TicqBaseDC* connection : strangers) {
        qCWarning(lcDirect, "a connection that did not identify itself within %lld ms is closed",
                  static_cast<long long>(IdentifyLimit.count()));
        DropConnection(connection);
    }
    for (TicqBaseDC* connection : idle) {
        qCDebug(lcDirect, "the connection of contact %u is closed after being idle", connection->PeerUIN);
        DropConnection(connection);
    }
}
