#pragma once

#include "icq/PacketBuffer.h"

#include <cstdint>
#include <string>

class TICQClient;
struct TFTRequestRec;

// Reads one server SNAC of a running session (messages, acknowledgements, contact notices, stored
// messages) from the client's packet copy, raises the client's events and sends the acknowledgements
// the service expects. A packet that does not match its layout, or whose fields run past the frame's
// data, ends its handling silently: no event and no acknowledgement.
class TServerMessageParser {
public:
    TServerMessageParser(TICQClient& Client, TPacketBuffer& Packet, uint16_t DataLength);
    void Handle(const TSnacHeader& Snac);

private:
    bool Intact() const;
    void Skip(uint32_t Count);
    std::string PeekRun(uint16_t Count) const;

    void HandleOnlineNotice();
    void HandleOfflineNotice();
    void HandleIcbmError();
    void HandleIncomingMessage();
    void HandlePlainMessage();
    void HandleRendezvousMessage(uint32_t Cookie1, uint16_t ID);
    void HandleExtension(const std::string& UIN, uint32_t Cookie1, uint16_t ID, bool AwayRequestTlvSeen);
    void HandlePluginMessage(const std::string& UIN, uint32_t Cookie1, uint16_t ID, uint16_t MsgSeq,
                             const std::string& ExtensionHead, uint8_t Type);
    void HandleRelayedMessage();
    void HandleRelayedPlugin();
    void HandlePeerAck();
    void HandleServerAck();
    void HandleAddedYou();
    void HandleStoredMessages();
    void HandleStoredMessage();
    std::string PlainText(std::string Msg) const;
    void RaiseText(const std::string& Msg, const std::string& UIN);
    // Fills the fields that come from the message header and raises OnFTRequest.
    void RaiseFileRequest(TFTRequestRec& Request, const std::string& UIN, uint32_t Cookie1, uint16_t ID,
                          uint16_t MsgSeq);
    void RaiseUrl(const std::string& Text, const std::string& UIN);
    void RaiseWebPager(const std::string& Text);
    void SendAck(const std::string& UIN, const std::string& ExtensionHead, uint8_t Type);

    TICQClient& Client;
    TPacketBuffer& Packet;
    uint16_t DataLength;
};
