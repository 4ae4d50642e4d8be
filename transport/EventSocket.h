#pragma once

#include "common/ICQTypes.h"
#include "transport/ProxySocket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The socket that reports to its owner through events, all on the main thread; an event without
// a handler is skipped. Used as is for plain connections (Established set before connecting);
// the proxy handshakes derive from it. A handler may destroy the socket that called it.
class TEventSocket : public TProxySocket {
public:
    std::function<void(TEventSocket* Sender)> OnConnect;
    // ErrorType is always ERR_SOCKET; ErrorMsg is a copy of ErrorText.
    std::function<void(TEventSocket* Sender, TErrorType ErrorType, std::string ErrorMsg)> OnError;
    std::function<void(TEventSocket* Sender)> OnDisconnect;
    // The reason stays in ErrorText.
    std::function<void(TEventSocket* Sender)> OnConnectError;
    // Buffer is valid only during the call.
    std::function<void(TEventSocket* Sender, const uint8_t* Buffer, uint32_t BufLen)> OnReceive;
    // The send queue has been written out (also once right after connecting).
    std::function<void(TEventSocket* Sender)> OnDataSent;

protected:
    // Expires with the socket, so that a reaction that raised an event can tell whether its
    // handler destroyed the socket.
    std::weak_ptr<bool> Alive() const { return alive; }

    // A socket that reports the bare connection at once, before any handshake (the tunnel's
    // request socket, whose owner writes the request).
    bool ConnectReportedAtOnce = false;

    void DoError() override;
    void DoConnect() override;
    void DoConnectError() override;
    void DoDisconnect() override;
    void DoReceive() override;
    void DoDataSent() override;

private:
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
