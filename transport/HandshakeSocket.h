#pragma once

#include "transport/EventSocket.h"

#include <cstdint>
#include <string>

// A socket that reaches its destination through a proxy's handshake: once the connection to the
// proxy stands it starts the handshake and feeds it every received block until the handshake has
// ended. Only then does the owner see the connection (OnConnect) and, from then on, the byte
// stream unchanged. A refused handshake ends the connection with its text in ErrorText.
class THandshakeSocket : public TEventSocket {
protected:
    // How a refusal reaches the owner: as a failed connect (the SOCKS handshakes) or as an error
    // (the CONNECT method).
    enum class Refusal { ConnectError, Error };

    void DoConnect() override;
    void DoReceive() override;

    // Sends the first request (the connection to the proxy stands).
    virtual void StartHandshake() = 0;
    // Feeds one block; stops at the end of the handshake, whether it succeeded or failed.
    virtual void FeedHandshake(const uint8_t* Bytes, uint32_t Count) = 0;
    // The proxy's kind as the log names it.
    virtual const char* ProxyKind() const = 0;
    std::string LogName() const override;

    // The handshake is done: Established is set, the connect reaction reaches the owner, and the
    // bytes that followed the proxy's last answer in the same block (Count may be 0) reach it
    // once as received data, unless the owner destroyed the socket on connect.
    void FinishHandshake(const uint8_t* Rest, uint32_t Count);
    // ErrorCode 0 and Text in ErrorText, and the connection ends as How says.
    void RefuseHandshake(const std::string& Text, Refusal How);
};
