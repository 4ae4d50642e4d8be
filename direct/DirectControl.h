#pragma once

#include "common/ICQTypes.h"
#include "direct/PeerRecord.h"
#include "direct/PeerTable.h"

#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TicqBaseDC;
class TicqDCnormal;
class TMySocket;
class TSrvSocket;
class TTHreadTimer;
struct TPacketBuffer;

// The direct-connection manager: listens on a port of its own, keeps the contacts whose
// direct-connection data the service announced, binds each accepted connection to its contact once
// the peer has identified itself, hands the packets that the connections do not consume to the
// client, sends packets to a contact, and closes idle connections. It never connects out.
//
// The listening port is open to anyone who reaches it, so strangers are bounded: at most
// MaxUnidentified connections that have not identified themselves are held (a new one closes the
// oldest of them, so that a stranger who keeps reconnecting cannot shut a genuine peer out), and
// each is closed when it has not done so within IdentifyLimit. The service may announce any number
// of contacts: the MaxPeers announced last are kept.
//
// Reports of the same text within RepeatWindow of the first are counted, not raised: the first is
// raised at once, and when the window ends with repeats, one report "TEXT repeated N times" (N the
// repeats) stands for them and a new window opens; a window without repeats closes. A window of 0
// raises every report.
//
// A manager made not to listen (the client behind a proxy, where no peer could reach the port it
// would announce) opens no port at all: it only keeps the announced contacts.
//
// Everything runs on the main thread. Dropped connections are deleted once the event in progress
// has returned, so a connection may be dropped from inside its own event.
class TicqDCM {
public:
    static constexpr std::size_t MaxUnidentified = 32;
    static constexpr std::size_t MaxPeers = 10000;
    static constexpr std::chrono::milliseconds IdleLimit{324000};

    explicit TicqDCM(uint32_t OwnUIN, bool Listening = true);
    virtual ~TicqDCM();
    TicqDCM(const TicqDCM&) = delete;
    TicqDCM& operator=(const TicqDCM&) = delete;

    virtual void ReportError(TicqBaseDC* Sender, TErrorType ErrorType, const std::string& ErrorMsg);

    // A contact announced again keeps its one record: the values are replaced and its connection
    // closed. A new contact beyond MaxPeers makes the one announced longest ago forgotten, with
    // its connection.
    void AddPeer(uint32_t PeerUIN, uint32_t PeerCookie, uint32_t ExternalIP, uint32_t InternalIP, uint16_t Port);
    void DeletePeer(uint32_t PeerUIN);
    TPeerRecord* FindPeer(uint32_t PeerUIN);
    // Sends only to a contact whose connection has finished its handshake.
    bool SendPacket(uint32_t PeerUIN, const TPacketBuffer& Packet);
    // Closes the connection at once, takes it out of every record and deletes it later.
    void DropConnection(TicqBaseDC* Connection);

    // The port actually listened on (the system's choice when ListenPort is 0); 0 when not listening.
    uint16_t BoundPort() const;
    // Connections held and not dropped, and those of them whose peer has not identified itself.
    std::size_t ConnectionCount() const;
    std::size_t UnidentifiedCount() const;

    const uint32_t UIN;
    uint16_t ListenPort = 0;  // announced in the status packet; 0 when no port of the range was free or not listening
    TPeerRecord OwnInfo;
    std::chrono::milliseconds IdentifyLimit{30000};
    std::chrono::milliseconds RepeatWindow{5000};

    std::function<void(TicqDCM* Sender, TErrorType ErrorType, std::string ErrorMsg)> OnDCError;
    std::function<void(TicqDCM* Sender, const void* Buffer, uint32_t BufLen, bool Incoming, uint32_t UIN)>
        OnPacketDump;
    // Packet holds the framed bytes (length field first), valid only during the call.
    std::function<void(TMySocket* Sender, uint32_t UIN, uint32_t Length, uint8_t* Packet)> OnPeerPacket;

private:
    struct Repeats {
        TErrorType Type = ERR_INTERNAL;
        std::size_t Count = 0;
    };

    void AcceptConnection(std::unique_ptr<TMySocket> Socket);
    // Makes room for a new stranger by closing the one that has waited longest.
    void CloseOldestStranger();
    void Forget(TPeerRecord& Peer);
    void CheckIdle();
    void RaiseError(TErrorType ErrorType, const std::string& ErrorMsg);
    void EndRepeatWindow();

    std::unique_ptr<TSrvSocket> Server;  // none when not listening
    std::vector<std::unique_ptr<TicqDCnormal>> Connections;  // in the order they were accepted
    TPeerTable Peers{MaxPeers};
    std::unique_ptr<TTHreadTimer> IdleTimer;
    std::map<std::string, Repeats> RepeatedReports;  // the texts raised within the open window
    QTimer RepeatTimer;
    std::vector<std::unique_ptr<TicqDCnormal>> Dropped;
    QTimer Burial;
};

// The manager the client creates.
class TDirectControl : public TicqDCM {
public:
    using TicqDCM::TicqDCM;
};
