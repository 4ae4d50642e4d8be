#pragma once

#include "common/ICQTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TMySocket;
class TServerSocket;
class TTCPServer;

// The listening socket as its users see it: every accepted connection arrives on the main thread
// as a running TMySocket that the OnAccept handler takes over. Without a handler the connection is
// closed at once. Destroying the wrapper stops the server; nothing is delivered afterwards.
class TSrvSocket {
public:
    TSrvSocket();
    ~TSrvSocket();
    TSrvSocket(const TSrvSocket&) = delete;
    TSrvSocket& operator=(const TSrvSocket&) = delete;

    // Port 0 lets the system choose; Port still reads 0 then (see BoundPort).
    void Listen(uint16_t NewPort);
    void Stop();
    uint16_t BoundPort() const;

    uint16_t Port = 0;
    bool Listening = false;
    std::function<void(TSrvSocket* Sender, std::unique_ptr<TMySocket> Socket)> OnAccept;
    // Sender is the server object.
    std::function<void(TTCPServer* Sender, TErrorType ErrorType, std::string ErrorMsg)> OnError;

private:
    void Accept(int Handle);

    std::unique_ptr<TServerSocket> server;
};
