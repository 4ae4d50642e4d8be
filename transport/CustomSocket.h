#pragma once

#include "common/ICQTypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class SocketWorker;
struct SocketEvent;

// One TCP connection carried by its own worker thread. The worker resolves, connects (or takes
// over an accepted handle), receives and sends the queue; everything it observes reaches this
// object as a reaction run on the main thread while the worker waits. The base reactions only
// disconnect on the terminal ones; subclasses turn them into owner events and handshakes.
// All members are used on the main thread only.
//
// Destroying the object stops its thread at once and delivers nothing more; it may happen at any
// time, from inside one of its own events as well.
class TCustomSocket {
public:
    TCustomSocket();
    virtual ~TCustomSocket();
    TCustomSocket(const TCustomSocket&) = delete;
    TCustomSocket& operator=(const TCustomSocket&) = delete;

    // An object carries one connection: once Connect or Attach has run, later calls do nothing
    // (Attach then closes the handle it was given, which it owns).
    // Resolves Host and connects to Port on the worker thread.
    void Connect();
    // Serves an already accepted connection; reports the connect reaction at once.
    void Attach(int Handle);
    // Stops the worker and closes the connection; nothing further is delivered. Bytes already
    // queued still go out first, as far as the connection takes them without waiting.
    void Disconnect();
    // Queues bytes for the worker to send; a length of 0 does nothing.
    void Send(const void* Buffer, std::size_t Length);
    void SendString(const std::string& Text);

    int Socket = -1;
    uint32_t Address = 0;  // network byte order
    bool Outgoing = false;
    bool Active = false;
    bool Connected = false;
    TICQLangType ErrorLanguage = LANG_EN;
    // How long sent bytes may go unacknowledged, or keep-alive probes of an idle connection
    // unanswered, before the connection fails as timed out (the error reaction). Read by Connect;
    // 0 leaves the system's limits: no probes, and a quarter of an hour for a send.
    std::chrono::seconds DeadPeerLimit{0};
    std::string Host;
    uint16_t Port = 0;
    uint16_t ErrorCode = 0;
    std::string ErrorText;
    int ErrorNumber = 0;  // the number of ErrorText in the error table
    // The bytes of the receive reaction in progress; valid only during that reaction.
    const uint8_t* RecvData = nullptr;
    uint32_t RecvLength = 0;

protected:
    // A host that the worker looks up before connecting (empty: none), and, on the main thread
    // just before the connect reaction, the address it found. The proxy sockets use it for their
    // destination.
    virtual std::string FirstHostToResolve() const;
    virtual void FirstHostResolved(uint32_t FoundAddress);

    // How the log names this connection: the address it connects to, or the peer it accepted.
    virtual std::string LogName() const;

    // Queues bytes of which Bytes[SecretFrom, SecretFrom + SecretCount) never reach the log.
    void SendWithSecret(const std::string& Bytes, std::size_t SecretFrom, std::size_t SecretCount);

    virtual void DoError();
    virtual void DoConnect();
    virtual void DoConnectError();
    virtual void DoDisconnect();
    virtual void DoReceive();
    virtual void DoDataSent();

    // Sets ErrorCode, ErrorNumber and ErrorText (the error table's text Number in ErrorLanguage).
    void SetError(int Code, int Number);

private:
    void StartWorker(int Handle);
    void React(const SocketEvent& Event);
    void LogEvent(const SocketEvent& Event) const;
    void ReleaseWorker();

    std::shared_ptr<SocketWorker> worker;
    std::string peerName;  // of an accepted connection, for the log
    std::thread thread;
    bool started = false;
};
