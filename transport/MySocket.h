#pragma once

#include "common/ICQTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TEventSocket;

// A thin wrapper around one plain connection socket (no proxy, no handshake): an accepted handle
// to serve, or Host:Port to connect to. Its events carry this object as Sender, run on the main
// thread and are skipped when unassigned; a handler may destroy the wrapper.
class TMySocket {
public:
    TMySocket();
    // Stops the inner socket's thread; nothing is delivered afterwards.
    ~TMySocket();
    TMySocket(const TMySocket&) = delete;
    TMySocket& operator=(const TMySocket&) = delete;

    // Connects to Host:Port unless already connected.
    void Connect();
    // Serves an accepted connection, which reports OnConnect at once.
    void Attach(int NewHandle);
    bool Connected() const;
    void Disconnect();
    void Send(const void* Buffer, std::size_t Length);

    std::string Host;
    uint16_t Port = 0;
    int Handle = -1;  // the attached handle; -1 for a socket that connects out

    std::function<void(TMySocket* Sender)> OnConnectError;
    std::function<void(TMySocket* Sender)> OnDisconnect;
    std::function<void(TMySocket* Sender)> OnConnect;
    std::function<void(TMySocket* Sender)> OnDataSent;
    std::function<void(TMySocket* Sender, TErrorType ErrorType, std::string ErrorMsg)> OnError;
    // Buffer is valid only during the call; Socket is Handle, or the inner socket's handle.
    std::function<void(TMySocket* Sender, int Socket, const uint8_t* Buffer, uint32_t BufLen)> OnReceive;

private:
    std::unique_ptr<TEventSocket> inner;
};
