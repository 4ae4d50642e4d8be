/*
 * Implements one accepted peer connection. Socket events feed Receive, which reassembles
 * length-prefixed frames in a fixed buffer and passes each complete frame through HandleFrame to
 * HandlePacket. An init packet is checked against the announced contact by HandlePeerInit and
 * Refused; Bind then moves the connection from its provisional record onto that contact's record,
 * and an Init2 marks the handshake finished. Any callback into the manager or the client may drop
 * or destroy the connection, so each such call is followed by a check of the weak guard and the
 * Dropped flag before a member is touched again.
 */
#include "direct/DirectConnection.h"

#include "direct/DirectControl.h"
#include "direct/DirectLog.h"
#include "direct/PeerPackets.h"
#include "transport/MySocket.h"
#include "wire/PeerNumbers.h"
#include "wire/ProtocolConstants.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Largest packet length a peer may announce; it matches the receive buffer's size after the length
// field.
constexpr uint32_t MaxPacketLength = 8192;
// The two little-endian bytes in front of every packet; the Length arguments below count them.
constexpr uint32_t LengthSize = 2;

const std::string OverrunText = "Buffer Overrun Error";
const std::string VersionText =
    "Can not estabilish direct connection due to client using an unsupported protocol version.";
const std::string SecurityText = "Can not estabilish direct connection due to security issues.";
const std::string ProxyTypeText = "Can not estabilish direct connection due to client using an unsupported proxy type.";
const std::string PacketErrorText = "Can not estabilish direct connection due to Packet Error.";

bool KnownConnectionType(uint8_t Type)
{
    return Type == DirectConnectionTypeFirewalled || Type == DirectConnectionTypeSocks ||
           Type == DirectConnectionTypeDirect;
}

}  // namespace

TicqBaseDC::TicqBaseDC(uint32_t OwnNumber, bool IsIncoming, std::unique_ptr<TMySocket> PeerSocket)
    : Incoming(IsIncoming), Record(&Provisional), OwnUIN(OwnNumber), Socket(std::move(PeerSocket)),
      Accepted(std::chrono::steady_clock::now())
{
    // Until the peer identifies itself, activity is recorded on the provisional record, starting
    // at the accept time.
    Provisional.LastActivity = Accepted;
    // Received bytes go to the framer; a disconnect and a connect error both become a drop through
    // the manager.
    Socket->OnReceive = [this](TMySocket*, int, const uint8_t* Bytes, uint32_t Count) { Receive(Bytes, Count); };
    Socket->OnDisconnect = [this](TMySocket*) { Drop(); };
    Socket->OnConnectError = [this](TMySocket*) { Drop(); };
}

TicqBaseDC::~TicqBaseDC() = default;

void TicqBaseDC::ReportError(TErrorType ErrorType, const std::string& ErrorMsg)
{
    Manager->ReportError(this, ErrorType, ErrorMsg);
}

bool TicqBaseDC::SendPacket(const TPacketBuffer& Packet)
{
    // A socket that is gone is dropped here, so false also means the manager will delete this
    // connection.
    if (!Socket->Connected()) {
        Drop();
        return false;
    }
    Send(Packet);
    return true;
}

bool TicqBaseDC::HandlePacket(uint8_t* Packet, uint32_t Length)
{
    // The dump target may drop the connection or destroy the manager; the packet then counts as
    // consumed, so nothing more is done with it.
    const std::weak_ptr<bool> guard = alive;
    if (OnPacketDump) {
        const auto dump = OnPacketDump;
        dump(this, Packet, Length, true, Record->UIN);
        if (guard.expired() || Dropped)
            return true;
    }
    // Length includes the two length bytes, so a frame needs at least three bytes to carry the
    // command byte that follows them.
    if (Length <= LengthSize)
        return false;
    switch (Packet[LengthSize]) {
    case PeerCommand::Init2:
        // An incoming connection answers the peer's Init2 with its own before the handshake counts
        // as finished.
        if (Incoming) {
            TPacketBuffer answer;
            BuildPeerInit2(answer, true);
            if (!Send(answer))
                return true;
        }
        // Connected is what TicqDCM::SendPacket requires before it sends to this contact.
        Record->Connected = true;
        return true;
    case PeerCommand::Init:
        // The init is parsed without the length field.
        return HandlePeerInit(Packet + LengthSize, Length - LengthSize);
    default:
        return false;
    }
}

void TicqBaseDC::MarkDropped()
{
    Dropped = true;
    Socket->Disconnect();
}

// Main thread, inside the socket's receive event. The length is checked as soon as it is complete,
// so no peer can make us hold more than one packet.
void TicqBaseDC::Receive(const uint8_t* Bytes, uint32_t Count)
{
    const std::weak_ptr<bool> guard = alive;
    Record->LastActivity = std::chrono::steady_clock::now();
    uint32_t at = 0;
    while (at < Count && !Dropped) {
        // The length bytes are taken one at a time, because they may be split across receive
        // events; the frame length is known only once both are in.
        if (count < LengthSize) {
            received[count++] = Bytes[at++];
            if (count < LengthSize)
                continue;
            // Example: length bytes 0x10 0x01 give 0x0110 = 272, so the frame is complete when
            // count reaches 274.
            expected = uint32_t{received[0]} | uint32_t{received[1]} << 8;
            if (expected > MaxPacketLength) {
                ReportError(ERR_INTERNAL, OverrunText);
                if (!guard.expired())
                    Drop();
                return;
            }
        }
        // Copies no more than the current frame still lacks, so the next frame's bytes wait for
        // the next pass of the loop; a zero-length packet completes at once with take 0.
        const uint32_t take = std::min(expected + LengthSize - count, Count - at);
        std::memcpy(received.data() + count, Bytes + at, take);
        count += take;
        at += take;
        if (count == expected + LengthSize && !HandleFrame(count))
            return;
    }
}

// Returns false when the connection is gone or dropped, so the caller stops.
bool TicqBaseDC::HandleFrame(uint32_t Length)
{
    const std::weak_ptr<bool> guard = alive;
    // The frame state is cleared before the packet is handled, so the next bytes start a new frame
    // whatever the handler does.
    count = 0;
    expected = 0;
    const bool consumed = HandlePacket(received.data(), Length);
    if (guard.expired() || Dropped)
        return false;
    if (!consumed)
        WarnIfUnhandled(Length);
    // Only a peer that has identified itself may reach the client.
    if (!consumed && Identified() && OnUnconsumed) {
        // The copy keeps the target alive while it runs, even if it replaces OnUnconsumed.
        const auto pass = OnUnconsumed;
        pass(Socket.get(), Record->UIN, Length, received.data());
    }
    return !guard.expired() && !Dropped;
}

// The claims are checked against the contact's record before the connection takes its place, so
// a stranger who knows a contact's number cannot push that contact's connection out.
bool TicqBaseDC::HandlePeerInit(const uint8_t* Packet, uint32_t Length)
{
    TPeerInit init;
    if (!ReadPeerInit(Packet, Length, init)) {
        ReportError(ERR_INTERNAL, PacketErrorText);
        return false;
    }
    // A bound or outgoing connection checks against its own record; an unbound incoming one looks
    // up the contact the sender claims to be.
    TPeerRecord* peer = Identified() || !Incoming ? Record : Manager->FindPeer(init.SenderUIN);
    if (peer == nullptr) {
        qCWarning(lcDirect, "a peer init from %u, who is no announced contact, closes its connection", init.SenderUIN);
        Drop();
        return true;
    }
    const std::weak_ptr<bool> guard = alive;
    // An old version is only reported; the handshake goes on unless the report dropped the
    // connection.
    if (init.Version < OldestPeerVersion) {
        ReportError(ERR_INTERNAL, VersionText);
        if (guard.expired() || Dropped)
            return true;
    }
    if (Refused(init, *peer))
        return false;
    // Binding comes only after Refused accepted the claims, so a failed init never touches the
    // contact's record.
    if (!Identified()) {
        PeerUIN = init.SenderUIN;
        Bind(*peer);
    }
    TPacketBuffer answer;
    BuildPeerInitAck(answer);
    // The acknowledgement goes first; if sending it ended the connection, nothing more is sent.
    if (!Send(answer))
        return true;
    // An incoming connection answers with its own init, which carries our number, listening port,
    // addresses and the contact's cookie; an outgoing one sends Init2.
    if (Incoming) {
        const TPeerRecord& own = Manager->OwnInfo;
        BuildPeerInit(answer, PeerUIN, OwnUIN, Manager->ListenPort, own.ExternalIP, own.InternalIP, Record->PeerCookie);
    } else {
        BuildPeerInit2(answer, false);
    }
    Send(answer);
    return true;
}

// Reports and drops a peer init that does not match what the service announced.
bool TicqBaseDC::Refused(const TPeerInit& Init, const TPeerRecord& Peer)
{
    // Once bound, the sender must keep the number it gave before; otherwise it must be the contact
    // whose record was found.
    const uint32_t claimed = Identified() ? PeerUIN : Peer.UIN;
    // Genuine means addressed to us, from the expected sender, with both port fields equal and the
    // cookie announced for that contact; only a genuine init with an unknown connection type gets
    // the proxy-type text, and every other refusal gets the security text.
    const bool genuine = Init.ReceiverUIN == OwnUIN && Init.SenderUIN == claimed && Init.Port == Init.SecondPort &&
                         Init.Cookie == Peer.PeerCookie;
    if (genuine && KnownConnectionType(Init.ConnectionType))
        return false;
    const std::weak_ptr<bool> guard = alive;
    ReportError(ERR_INTERNAL, genuine ? ProxyTypeText : SecurityText);
    if (!guard.expired())
        Drop();
    return true;
}

// Packets that nothing will act on: those of a peer that has not identified itself, and those
// of a contact that are neither messages nor the acknowledgement of our init.
void TicqBaseDC::WarnIfUnhandled(uint32_t Length) const
{
    // -1 stands for a frame too short to carry a command.
    const int command = Length > LengthSize ? received[LengthSize] : -1;
    if (!Identified())
        qCWarning(lcDirect, "a packet (command %d, %u bytes) of a peer that has not identified itself is dropped",
                  command, Length);
    else if (command != PeerCommand::Message && command != PeerCommand::InitAck)
        qCWarning(lcDirect, "a packet (command %d, %u bytes) of contact %u is not a message", command, Length,
                  PeerUIN);
}

void TicqBaseDC::Bind(TPeerRecord& Peer)
{
    qCDebug(lcDirect, "contact %u identified itself on a connection", Peer.UIN);
    // A contact has at most one connection: an earlier one is dropped before this one takes the
    // record.
    if (Peer.Connection != nullptr && Peer.Connection != this)
        Manager->DropConnection(Peer.Connection);
    Peer.Connection = this;
    // The handshake restarts on the new connection, so sending waits for its Init2.
    Peer.Connected = false;
    Peer.LastActivity = std::chrono::steady_clock::now();
    Record = &Peer;
}

// Returns whether the connection is still in use once the packet-dump target has seen the packet.
bool TicqBaseDC::Send(const TPacketBuffer& Packet)
{
    // Packets longer than PacketCapacity are cut to it, and the length field carries the cut
    // length.
    const uint32_t length = std::min<uint32_t>(Packet.Pos, PacketCapacity);
    std::array<uint8_t, LengthSize + PacketCapacity> frame;
    // Little-endian length: 300 bytes give 0x2C and then 0x01.
    frame[0] = static_cast<uint8_t>(length);
    frame[1] = static_cast<uint8_t>(length >> 8);
    std::memcpy(frame.data() + LengthSize, Packet.Data, length);
    Socket->Send(frame.data(), length + LengthSize);
    Record->LastActivity = std::chrono::steady_clock::now();
    if (!OnPacketDump)
        return true;
    const std::weak_ptr<bool> guard = alive;
    const auto dump = OnPacketDump;
    // Outgoing dumps name PeerUIN, which stays 0 until the peer has identified itself.
    dump(this, frame.data(), length + LengthSize, false, PeerUIN);
    return !guard.expired() && !Dropped;
}

void TicqBaseDC::Drop()
{
    // The manager does the closing and unbinding and deletes the object later, so a drop may come
    // from within the connection's own events.
    Manager->DropConnection(this);
}
