#pragma once

#include <cstdint>

class TICQClient;
struct TPeerMessage;

// Acts on one message packet that a contact sent over a direct connection: raises the client's
// events for it and answers over the same connection (an acknowledgement, or the auto-message).
// Texts from a direct connection reach the bot exactly like those through the server.
class TDirectPacketHandler {
public:
    TDirectPacketHandler(TICQClient& Owner, uint32_t PeerUIN) : Client(Owner), UIN(PeerUIN) {}

    void Handle(const TPeerMessage& Message);

private:
    void HandleMessage(const TPeerMessage& Message);
    // Returns whether the extended message is acknowledged.
    bool HandleExtended(const TPeerMessage& Message);
    void Acknowledge(uint16_t Sequence);

    TICQClient& Client;
    const uint32_t UIN;
};
