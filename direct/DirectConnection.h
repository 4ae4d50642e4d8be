#pragma once

#include "common/ICQTypes.h"
#include "direct/PeerRecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TMySocket;
class TicqDCM;
struct TPacketBuffer;
struct TPeerInit;

// One peer connection (protocol version 8) that another client opened to our listening port. It
// cuts the byte stream into packets (16-bit little-endian length, at most 8192 bytes), answers the
// peer's init once it names a contact the service announced with the right cookie, and binds itself
// to that contact's record; message packets go on to the unconsumed-packet target. Everything runs
// on the main thread inside the socket's events.
//
// A connection never destroys itself: it asks the manager to drop it, and the manager deletes it
// once the event in progress has returned. After a drop, or after the manager went away inside a
// callback, the rest of the bytes in hand are left alone.
class TicqBaseDC {
public:
    using PacketDump = std::function<void(TicqBaseDC* Sender, const void* Buffer, uint32_t BufLen, bool Incoming,
                                          uint32_t UIN)>;
    // Packet holds the framed bytes (length field first) and stays valid only during the call.
    using UnconsumedPacket = std::function<void(TMySocket* Sender, uint32_t UIN, uint32_t Length, uint8_t* Packet)>;

    TicqBaseDC(uint32_t OwnNumber, bool IsIncoming, std::unique_ptr<TMySocket> PeerSocket);
    virtual ~TicqBaseDC();
    TicqBaseDC(const TicqBaseDC&) = delete;
    TicqBaseDC& operator=(const TicqBaseDC&) = delete;

    virtual void ReportError(TErrorType ErrorType, const std::string& ErrorMsg);
    // Sends one packet (Pos bytes) with its length in front; drops the connection and gives false
    // when the socket is no longer connected.
    virtual bool SendPacket(const TPacketBuffer& Packet);
    // Handles one framed packet; true when it was consumed here.
    virtual bool HandlePacket(uint8_t* Packet, uint32_t Length);

    // Bound to a contact's record by a valid peer init.
    bool Identified() const { return Record != &Provisional; }
    bool IsDropped() const { return Dropped; }
    // The manager's part of a drop: no further packet is handled, and the socket is closed.
    void MarkDropped();
    // The contact's record is going away: the connection no longer refers to it.
    void LeaveRecord() { Record = &Provisional; }

    TicqDCM* Manager = nullptr;
    uint32_t PeerUIN = 0;
    const bool Incoming;
    TPeerRecord* Record;
    uint32_t OwnUIN;
    std::unique_ptr<TMySocket> Socket;
    const std::chrono::steady_clock::time_point Accepted;
    PacketDump OnPacketDump;
    UnconsumedPacket OnUnconsumed;

private:
    void Receive(const uint8_t* Bytes, uint32_t Count);
    bool HandleFrame(uint32_t Length);
    bool HandlePeerInit(const uint8_t* Packet, uint32_t Length);
    bool Refused(const TPeerInit& Init, const TPeerRecord& Peer);
    void WarnIfUnhandled(uint32_t Length) const;
    void Bind(TPeerRecord& Peer);
    bool Send(const TPacketBuffer& Packet);
    void Drop();

    TPeerRecord Provisional;
    // One framed packet: the two length bytes and at most 8192 packet bytes.
    std::array<uint8_t, 2 + 8192> received{};
    uint32_t count = 0;
    uint32_t expected = 0;
    bool Dropped = false;
    // Expires with the object, so a loop that raised a callback can tell that it is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The connection kind the manager creates; the base carries all of its behaviour.
class TicqDCnormal : public TicqBaseDC {
public:
    using TicqBaseDC::TicqBaseDC;
};
